// Selectors that find an element again after a redraw replaced it.

/** Escapes an identifier for a selector: other than letters, digits, "_" and "-" → "\hex ". */
export function escapeIdent(value: string): string {
  let out = '';
  for (const ch of value) {
    out += /[a-zA-Z0-9_-]/.test(ch) ? ch : `\\${ch.codePointAt(0)!.toString(16)} `;
  }
  // A leading digit (or "-" then digit) is not a valid identifier start even when unescaped.
  return out.replace(/^(-?)([0-9])/, (_m, dash: string, digit: string) => `${dash}\\${digit.charCodeAt(0).toString(16)} `);
}

function quote(value: string): string {
  return `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\a ')}"`;
}

const NAMED = new Set(['data-action', 'data-role', 'data-key', 'data-tab', 'data-pane', 'name', 'role', 'aria-label']);

/** A selector for the element: its id, else its tag and identifying attributes; null when none. */
export function selectorFor(element: Element): string | null {
  if (element.id) return `#${escapeIdent(element.id)}`;
  const names = element.getAttributeNames().filter((n) => NAMED.has(n) || (n.startsWith('data-') && n.endsWith('id'))).sort();
  if (names.length === 0) return null;
  return element.tagName.toLowerCase() + names.map((n) => `[${n}=${quote(element.getAttribute(n) ?? '')}]`).join('');
}

/**
 * `[data-action]` with the element's identifier attributes (data attributes ending in "id"), or
 * null without an action: the control that stands in its place once its label changed.
 */
export function actionSelector(element: Element): string | null {
  const action = element.getAttribute('data-action');
  if (action === null) return null;
  const ids = element.getAttributeNames().filter((n) => n.startsWith('data-') && n.endsWith('id')).sort();
  return `[data-action=${quote(action)}]` + ids.map((n) => `[${n}=${quote(element.getAttribute(n) ?? '')}]`).join('');
}

/** querySelector that answers null for a selector the engine refuses. */
export function safeQuery(root: ParentNode, selector: string): Element | null {
  try {
    return root.querySelector(selector);
  } catch {
    return null;
  }
}

export function safeQueryAll(root: ParentNode, selector: string): Element[] {
  try {
    return [...root.querySelectorAll(selector)];
  } catch {
    return [];
  }
}
