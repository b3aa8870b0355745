import { parseInlineStyle } from '../html';

// Views pass computed style values through `data-inline-style`; this applies the accepted ones
// through the style object (never as markup) and removes the attribute.

function apply(el: Element): void {
  const text = el.getAttribute('data-inline-style');
  if (text === null) return;
  el.removeAttribute('data-inline-style');
  if (!(el instanceof HTMLElement || el instanceof SVGElement)) return;
  for (const [name, value] of parseInlineStyle(text)) el.style.setProperty(name, value);
}

/**
 * Applies the values waiting under `under` at once: a write that measures right after it (the
 * mail morph restoring a scroll offset over a list's spacers) must not see them unsized.
 */
export function applyInlineStyles(under: Element): void {
  apply(under);
  for (const el of under.querySelectorAll('[data-inline-style]')) apply(el);
}

/** Starts the applier on `root` (the document element at boot). Answers the undo function. */
export function startInlineStyleApplier(root: Element): () => void {
  const applyAll = applyInlineStyles;
  applyAll(root);
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'attributes' && record.target instanceof Element) apply(record.target);
      for (const node of record.addedNodes) if (node instanceof Element) applyAll(node);
    }
  });
  observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-inline-style'] });
  return () => observer.disconnect();
}
