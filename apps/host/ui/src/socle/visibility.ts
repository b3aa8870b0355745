// "Visible" as the kit means it: inside no `hidden` element, a box, not skipped by the engine (a
// closed disclosure's content keeps its boxes but is not drawn), not hidden by visibility, not
// fully transparent.
//
// The `hidden` attribute is read as such: the engine's own sheet hides it, and an element a view
// marked hidden counts as hidden even where a rule of ours would display it anyway. The unit tests'
// DOM (happy-dom) has no such sheet and lays nothing out: it gives every element one empty box and
// skips nothing, so there only the attribute and the styles tell. What depends on the engine's
// rendering (a closed disclosure, `display: contents`) is tested in the shell.

type Checkable = Element & { checkVisibility?: () => boolean };

export function isVisible(element: Element): boolean {
  const view = element.ownerDocument.defaultView;
  if (!view || !element.isConnected || element.closest('[hidden]') || element.getClientRects().length === 0) return false;
  const check = (element as Checkable).checkVisibility;
  if (typeof check === 'function' && !check.call(element)) return false;
  for (let el: Element | null = element; el; el = el.parentElement) {
    const style = view.getComputedStyle(el);
    if (style.display === 'none' || style.visibility === 'hidden' || style.opacity === '0') return false;
  }
  return true;
}
