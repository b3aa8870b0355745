// Content-Type and Content-Disposition values, their parameters and RFC 2231 file names.

import { concatBytes } from './bytes.js';
import { decodeCharset } from './charset.js';
import { decodeEncodedWords } from './encoded-words.js';

/** A parsed Content-Type (or Content-Disposition) value. */
export interface ContentType {
  /** Lower-cased and trimmed, e.g. "text/plain". */
  readonly type: string;
  /** Parameter name (lower-cased) to its value, trimmed, one pair of surrounding quotes removed. */
  readonly parameters: Readonly<Record<string, string>>;
}

// Splits at ";" outside double quotes, so that filename="a;b.pdf" stays whole.
function splitParameters(value: string): string[] {
  const parts: string[] = [];
  let start = 0;
  let quoted = false;
  for (let i = 0; i < value.length; i++) {
    const c = value[i];
    if (c === '\\' && quoted) {
      i++;
    } else if (c === '"') {
      quoted = !quoted;
    } else if (c === ';' && !quoted) {
      parts.push(value.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(value.slice(start));
  return parts;
}

/** Parses a Content-Type style value. Never fails; an empty value gives type "". */
export function parseContentType(value: string | null | undefined): ContentType {
  const parts = splitParameters(value ?? '');
  const type = parts[0]!.trim().toLowerCase();
  const parameters: Record<string, string> = Object.create(null) as Record<string, string>;
  for (const part of parts.slice(1)) {
    const eq = part.indexOf('=');
    if (eq <= 0) continue;
    const name = part.slice(0, eq).trim().toLowerCase();
    if (name === '') continue;
    let v = part.slice(eq + 1).trim();
    if (v.length >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.slice(1, -1);
    parameters[name] = v;
  }
  return { type, parameters };
}

function percentBytes(text: string): Uint8Array {
  const out = new Uint8Array(text.length);
  let size = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '%' && /^[0-9a-fA-F]{2}$/.test(text.slice(i + 1, i + 3))) {
      out[size++] = parseInt(text.slice(i + 1, i + 3), 16);
      i += 2;
    } else {
      out[size++] = text.charCodeAt(i) & 0xff;
    }
  }
  return out.slice(0, size);
}

// "charset'language'text": the charset and the text after the second quote.
function splitExtended(value: string): { charset: string; text: string } {
  const first = value.indexOf("'");
  const second = first < 0 ? -1 : value.indexOf("'", first + 1);
  if (second < 0) return { charset: 'us-ascii', text: value };
  return { charset: value.slice(0, first) || 'us-ascii', text: value.slice(second + 1) };
}

/**
 * Reads one parameter with RFC 2231 continuations and charsets, else the plain value with its
 * encoded words decoded. Returns null when absent or empty. Never fails.
 */
export function readExtendedParameter(parameters: Readonly<Record<string, string>>, name: string): string | null {
  const sections: { n: number; encoded: boolean; value: string }[] = [];
  const prefix = `${name}*`;
  for (const key of Object.keys(parameters)) {
    if (!key.startsWith(prefix)) continue;
    const m = /^(\d+)(\*?)$/.exec(key.slice(prefix.length));
    if (m) sections.push({ n: Number(m[1]), encoded: m[2] === '*', value: parameters[key]! });
  }
  if (sections.length > 0) {
    sections.sort((a, b) => a.n - b.n);
    let charset = 'us-ascii';
    let out = '';
    let run: Uint8Array[] = [];
    const flush = (): void => {
      if (run.length > 0) out += decodeCharset(concatBytes(run), charset);
      run = [];
    };
    sections.forEach((s, i) => {
      let v = s.value;
      if (i === 0 && s.encoded) {
        const ext = splitExtended(v);
        charset = ext.charset;
        v = ext.text;
      }
      if (s.encoded) {
        run.push(percentBytes(v));
      } else {
        flush();
        out += v;
      }
    });
    flush();
    return out === '' ? null : out;
  }
  const starred = parameters[prefix];
  if (starred !== undefined) {
    const ext = splitExtended(starred);
    const text = decodeCharset(percentBytes(ext.text), ext.charset);
    return text === '' ? null : text;
  }
  const plain = parameters[name];
  if (plain === undefined || plain === '') return null;
  return decodeEncodedWords(plain);
}

/** File name of a part: Content-Disposition filename, else Content-Type name. */
export function partFileName(disposition: ContentType | null, contentType: ContentType): string | null {
  if (disposition !== null) {
    const fromDisposition = readExtendedParameter(disposition.parameters, 'filename');
    if (fromDisposition !== null) return fromDisposition;
  }
  return readExtendedParameter(contentType.parameters, 'name');
}
