import { brandSafeHtml, renderValue, type HtmlValue, type SafeHtml } from './safe';

/**
 * Tagged template for views: every interpolation is escaped unless it is safe HTML (the result of
 * another `html` template or of the sanitiser). `false`, `null` and `undefined` render nothing, so
 * `${cond && html`...`}` reads naturally. Never fails.
 */
export function html(strings: TemplateStringsArray, ...values: readonly HtmlValue[]): SafeHtml {
  let out = strings[0] ?? '';
  for (let i = 0; i < values.length; i += 1) {
    out += renderValue(values[i]) + (strings[i + 1] ?? '');
  }
  return brandSafeHtml(out);
}

/** Joins safe fragments (rows of a list, for instance). */
export function joinHtml(parts: readonly SafeHtml[], separator = ''): SafeHtml {
  return brandSafeHtml(parts.map((p) => p.html).join(separator));
}

/**
 * Writes ` name="value"` for each entry whose value is a string or a number, ` name` for `true`,
 * nothing for `false`/`null`/`undefined`. Names must be plain attribute names; others are dropped.
 */
export function attrs(record: Readonly<Record<string, string | number | boolean | null | undefined>>): SafeHtml {
  let out = '';
  for (const [name, value] of Object.entries(record)) {
    if (!/^[a-zA-Z_:][-a-zA-Z0-9_:.]*$/.test(name) || name.toLowerCase() === 'style' || /^on/i.test(name)) continue;
    if (value === true) out += ` ${name}`;
    else if (typeof value === 'string' || typeof value === 'number') out += ` ${name}="${renderValue(String(value))}"`;
  }
  return brandSafeHtml(out);
}
