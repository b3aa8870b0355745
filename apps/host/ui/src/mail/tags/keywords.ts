// Message tags are IMAP keywords: the five built-in labels and the user's own tags. Which keywords
// may be written, the keyword a new tag gets from its name, and a message's tags as a row shows
// them. Pure; nothing here reaches the agent, so a keyword that fails these rules never does.
import type { TagColour } from '../../agent/mail-types';

export const BUILT_IN_LABELS = ['$label1', '$label2', '$label3', '$label4', '$label5'] as const;
export type BuiltInLabel = (typeof BUILT_IN_LABELS)[number];

export type { TagColour };
export const TAG_COLOURS: readonly TagColour[] = ['red', 'orange', 'yellow', 'green', 'teal', 'blue', 'purple', 'pink', 'brown', 'gray'];

/** The default colours of the built-in labels, in label order. */
export const BUILT_IN_COLOURS: Readonly<Record<BuiltInLabel, TagColour>> = {
  $label1: 'red', $label2: 'orange', $label3: 'green', $label4: 'blue', $label5: 'purple',
};

export const KEYWORD_MAX_LENGTH = 200;
const REFUSED_WORDS = new Set(['junk', 'nonjunk', 'notjunk']);
const FORBIDDEN = /[(){%*\\\]"]/;

export function isBuiltInLabel(keyword: string): boolean {
  return (BUILT_IN_LABELS as readonly string[]).includes(keyword.toLowerCase());
}

/**
 * A keyword that may be written on a message: 1 to 200 printable ASCII characters without blanks
 * or ( ) { % * \ ] and the double quote; "$" only for the built-in labels; never a junk marker.
 */
export function isValidKeyword(keyword: unknown): keyword is string {
  if (typeof keyword !== 'string' || keyword.length === 0 || keyword.length > KEYWORD_MAX_LENGTH) return false;
  for (let i = 0; i < keyword.length; i++) {
    const c = keyword.charCodeAt(i);
    if (c < 0x21 || c > 0x7e) return false;
  }
  if (FORBIDDEN.test(keyword)) return false;
  const lower = keyword.toLowerCase();
  if (isBuiltInLabel(lower)) return true;
  return !lower.startsWith('$') && !REFUSED_WORDS.has(lower);
}

/** The key a built-in label's name is translated under ("messageList.tag.label1" …). */
export function builtInNameKey(label: BuiltInLabel): string {
  return `messageList.tag.label${label.slice('$label'.length)}`;
}

/**
 * A message's tags as a row shows them: the valid keywords, the built-in labels first (lower-case,
 * in label order), then the others in their order, each once (keywords compare ignoring case).
 */
export function normalizeTags(tags: unknown): string[] {
  if (!Array.isArray(tags)) return [];
  const seen = new Set<string>();
  const builtIn = new Set<string>();
  const others: string[] = [];
  for (const tag of tags) {
    if (!isValidKeyword(tag)) continue;
    const lower = tag.toLowerCase();
    if (seen.has(lower)) continue;
    seen.add(lower);
    if (isBuiltInLabel(lower)) builtIn.add(lower);
    else others.push(tag);
  }
  return [...BUILT_IN_LABELS.filter((l) => builtIn.has(l)), ...others];
}

// IMAP modified UTF-7: "&" is "&-", each run of other than printable ASCII is "&", the Base64 of
// its UTF-16 code units (big-endian) with "," for "/" and no padding, and "-".
const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,';

function base64Units(units: readonly number[]): string {
  const bytes: number[] = [];
  for (const u of units) bytes.push(u >> 8, u & 0xff);
  let out = '';
  for (let i = 0; i < bytes.length; i += 3) {
    const n = (bytes[i]! << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
    const chars = i + 2 < bytes.length ? 4 : i + 1 < bytes.length ? 3 : 2;
    for (let k = 0; k < chars; k++) out += B64[(n >> (18 - 6 * k)) & 63];
  }
  return out;
}

export function encodeModifiedUtf7(text: string): string {
  let out = '';
  let run: number[] = [];
  const flush = (): void => {
    if (run.length) out += `&${base64Units(run)}-`;
    run = [];
  };
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x20 && c <= 0x7e) {
      flush();
      out += c === 0x26 ? '&-' : text[i];
    } else run.push(c);
  }
  flush();
  return out;
}

function keywordText(name: string): string {
  return encodeModifiedUtf7(
    name
      .toLowerCase()
      .replace(/[\s\u0000-\u001f\u007f(){}/%*<>"\\\]]/gu, '_')
      .replace(/^\$/, '_'),
  );
}

export const KEYWORD_SUFFIX_LAST = 51;

/**
 * The keyword for a new tag named `name`, free among `taken` (ignoring case); then the name with
 * "_2" … "_51" appended. Null when none of these is a valid free keyword.
 */
export function keywordFromName(name: string, taken: Iterable<string>): string | null {
  const used = new Set([...taken].map((k) => k.toLowerCase()));
  for (let n = 1; n <= KEYWORD_SUFFIX_LAST; n++) {
    const keyword = keywordText(n === 1 ? name : `${name}_${n}`);
    if (isValidKeyword(keyword) && !used.has(keyword.toLowerCase()) && !isBuiltInLabel(keyword)) return keyword;
  }
  return null;
}

/**
 * Flag changes as they may be sent: tag keywords that fail the rules are left out (built-in labels
 * written lower-case), so no source (a toggle, a bulk change, settings read back) sends one.
 */
export function writableFlags<F extends { tags?: Record<string, boolean> }>(flags: F): F {
  if (!flags.tags) return flags;
  const tags: Record<string, boolean> = {};
  for (const [keyword, on] of Object.entries(flags.tags)) {
    if (isValidKeyword(keyword)) tags[isBuiltInLabel(keyword) ? keyword.toLowerCase() : keyword] = on;
  }
  return { ...flags, tags };
}
