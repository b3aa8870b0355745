import { escapeHtml } from './escape';

// Branded safe HTML: the only kind of value that the tagged template inserts without escaping.
// A SafeHtml can be made only by this layer's template and by the sanitiser (through brand.ts).

const BRAND: unique symbol = Symbol('safe-html');

export interface SafeHtml {
  readonly [BRAND]: true;
  readonly html: string;
}

/** Wraps markup that is known to be safe. Callers outside html/ and the sanitiser must not use it. */
export function brandSafeHtml(markup: string): SafeHtml {
  return Object.freeze({ [BRAND]: true as const, html: markup, toString: () => markup }) as SafeHtml;
}

export function isSafeHtml(value: unknown): value is SafeHtml {
  return typeof value === 'object' && value !== null && (value as { [BRAND]?: unknown })[BRAND] === true;
}

/** A value the template accepts: text and numbers are escaped, safe HTML is kept, lists are joined. */
export type HtmlValue = SafeHtml | string | number | boolean | null | undefined | readonly HtmlValue[];

/** Renders one interpolated value: escaped text, or the markup of a safe value. */
export function renderValue(value: HtmlValue): string {
  if (value === null || value === undefined || value === false) return '';
  if (Array.isArray(value)) return (value as readonly HtmlValue[]).map(renderValue).join('');
  if (isSafeHtml(value)) return value.html;
  return escapeHtml(String(value));
}
