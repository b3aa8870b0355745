// "Visible" as the kit means it: inside no `hidden` element, a box, not hidden by visibility, not
// fully transparent.
//
// The `hidden` attribute is read as such: the engine's own sheet hides it, and an element a view
// marked hidden counts as hidden even where a rule of ours would display it anyway. The unit tests'
// DOM (happy-dom) has no such sheet and lays nothing out: it gives every element one empty box, so
// there only the attribute and the styles tell. What depends on real boxes (a closed disclosure's
// content, `display: contents`) is answered by the engine alone and tested in the shell.

export function isVisible(element: Element): boolean {
  const view = element.ownerDocument.defaultView;
  if (!view || !element.isConnected || element.closest('[hidden]') || element.getClientRects().length === 0) return false;
  for (let el: Element | null = element; el; el = el.parentElement) {
    const style = view.getComputedStyle(el);
    if (style.display === 'none' || style.visibility === 'hidden' || style.opacity === '0') return false;
  }
  return true;
}
