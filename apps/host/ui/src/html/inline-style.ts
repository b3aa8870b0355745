import { brandSafeHtml, renderValue, type SafeHtml } from './safe';

// Computed style values reach the document only through `data-inline-style`, validated here both
// when a view writes it and when the applier reads it, so a value that slipped past one is still
// refused by the other.

export const INLINE_STYLE_PROPERTIES: ReadonlySet<string> = new Set([
  'background-color', 'padding-inline-start', 'inline-size', 'left', 'top', 'font-family',
  '--agenda-event-color', '--agenda-columns', '--agenda-top', '--agenda-height', '--agenda-lane',
  '--agenda-lanes', '--agenda-indent', '--agenda-span', '--agenda-allday-rows', '--agenda-lines',
  '--agenda-calendar-color', '--tasks-list-color', '--notes-list-color',
  '--list-spacer-rows', '--list-spacer-heads',
  '--accounts-badge-hue',
]);

const ALLOWED_FUNCTIONS: ReadonlySet<string> = new Set(['calc', 'max', 'min', 'clamp', 'var', 'rgb', 'rgba', 'hsl', 'hsla']);

/** True when the value is a non-empty string whose every function call is allowed. */
export function isAllowedStyleValue(value: unknown): value is string {
  if (typeof value !== 'string' || value.length === 0) return false;
  // Every "(" is a call; its name is the identifier right before it (empty for a bare parenthesis).
  const calls = value.matchAll(/([-a-zA-Z0-9_]*)\(/g);
  for (const call of calls) {
    if (!ALLOWED_FUNCTIONS.has((call[1] ?? '').toLowerCase())) return false;
  }
  return true;
}

/** Keeps the accepted entries of a style record; answers an empty list when none is left. */
export function acceptedStyleEntries(record: unknown): Array<[string, string]> {
  if (typeof record !== 'object' || record === null || Array.isArray(record)) return [];
  const out: Array<[string, string]> = [];
  for (const [name, value] of Object.entries(record as Record<string, unknown>)) {
    if (INLINE_STYLE_PROPERTIES.has(name) && isAllowedStyleValue(value)) out.push([name, value]);
  }
  return out;
}

/** Parses an attribute value as written by `inlineStyle`; anything but a plain object gives []. */
export function parseInlineStyle(text: string): Array<[string, string]> {
  try {
    return acceptedStyleEntries(JSON.parse(text) as unknown);
  } catch {
    return [];
  }
}

/** The ` data-inline-style="…"` attribute for a view, or nothing when no entry is accepted. */
export function inlineStyle(record: Readonly<Record<string, string>>): SafeHtml {
  const entries = acceptedStyleEntries(record);
  if (entries.length === 0) return brandSafeHtml('');
  return brandSafeHtml(` data-inline-style="${renderValue(JSON.stringify(Object.fromEntries(entries)))}"`);
}
