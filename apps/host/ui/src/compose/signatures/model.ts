// Signatures of an account identity: the entries in their order, the default of each mode, the
// plain and rich blocks, and how a block is placed, switched and carried over to another account
// in both bodies of a composition. Pure string work on the bodies; signature HTML always passes
// the strict sanitiser.
import { htmlToText, escapeWithBreaks } from '../convert';
import type { ComposeFields, ComposeMode } from '../fields';
import { collapseBlanks } from '../editor/spacing';
import { sanitiseRichText } from '../sanitise';

export interface SignatureEntry {
  id: string;
  name: string;
  text: string;
  html?: string;
}

/** What composition reads of an identity's signatures. */
export interface SignatureSet {
  /** "main" first (empty name) when not empty, then the entries that are not empty. */
  list: SignatureEntry[];
  newMessageSignature?: string;
  replySignature?: string;
}

export const MAIN = 'main';
export const NONE = 'none';

type Rec = Record<string, unknown>;
const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const notEmpty = (e: { text: string; html?: string }): boolean => e.text.trim() !== '' || (e.html ?? '') !== '';

/** The stored entries of `signatures` (own and shared), malformed ones dropped. */
export function storedEntries(identity: Rec): SignatureEntry[] {
  const list = Array.isArray(identity['signatures']) ? identity['signatures'] : [];
  const out: SignatureEntry[] = [];
  for (const x of list) {
    if (typeof x !== 'object' || x === null) continue;
    const r = x as Rec;
    const id = str(r['id']);
    if (id === '' || id === MAIN || id === NONE) continue;
    const html = str(r['html']);
    out.push(html ? { id, name: str(r['name']), text: str(r['text']), html } : { id, name: str(r['name']), text: str(r['text']) });
  }
  return out;
}

export function signatureSetOf(identity: Rec): SignatureSet {
  const main: SignatureEntry = { id: MAIN, name: '', text: str(identity['signature']) };
  const mainHtml = str(identity['signatureHtml']);
  if (mainHtml) main.html = mainHtml;
  const set: SignatureSet = { list: [main, ...storedEntries(identity)].filter(notEmpty) };
  const n = str(identity['newMessageSignature']);
  const r = str(identity['replySignature']);
  if (n) set.newMessageSignature = n;
  if (r) set.replySignature = r;
  return set;
}

const isNewMode = (mode: ComposeMode): boolean => mode === 'new';

/** The default of a mode: "none" when chosen so, else the chosen entry, else "main", else "none". */
export function defaultSignature(set: SignatureSet, mode: ComposeMode): string {
  const chosen = isNewMode(mode) ? set.newMessageSignature : set.replySignature;
  if (chosen === NONE) return NONE;
  if (chosen && set.list.some((e) => e.id === chosen)) return chosen;
  return set.list.some((e) => e.id === MAIN) ? MAIN : NONE;
}

/** The signature a composition uses: its own choice, else the default of its mode. */
export function currentSignature(set: SignatureSet, fields: ComposeFields): string {
  return fields.signature ?? defaultSignature(set, fields.mode);
}

/**
 * The HTML worth keeping for a signature: the sanitised markup when it holds an element other than
 * br, div and p (formatting, links, images); otherwise none, and only the text is stored.
 */
export function keptSignatureHtml(markup: string): string | undefined {
  const clean = sanitiseRichText(markup).html.trim();
  return /<(?!\/?(?:br|div|p)\b)[a-z]/i.test(clean) ? clean : undefined;
}

export interface SignatureBlocks {
  plain: string;
  rich: string;
}

/** The blocks of an entry, or null when it is empty. */
export function blocksOf(entry: SignatureEntry | undefined): SignatureBlocks | null {
  if (!entry || !notEmpty(entry)) return null;
  const rich = entry.html ? sanitiseRichText(entry.html).html : escapeWithBreaks(entry.text);
  return { plain: `\n\n--\n${entry.text}`, rich: `<br><br>--<br>${rich}` };
}

export const blocksOfId = (set: SignatureSet, id: string): SignatureBlocks | null => blocksOf(set.list.find((e) => e.id === id));

// Where the quoted part starts: the first blockquote of the rich body, the first line starting
// with ">" of the plain body; the end when there is none.
function quoteStart(body: string, rich: boolean): number {
  if (rich) {
    const i = body.search(/<blockquote\b/i);
    return i < 0 ? body.length : i;
  }
  const m = /(^|\n)>/.exec(body);
  return m ? m.index + m[1]!.length : body.length;
}

// Where a block goes when none is found in a reply or forward: before the quote header.
function headerStart(body: string, rich: boolean): number {
  const quote = quoteStart(body, rich);
  if (rich) {
    if (quote === body.length) return quote;
    const before = body.slice(0, quote);
    const m = /((?:<br\s*\/?>|\s)*)<p\b[^>]*>(?:(?!<p\b|<\/p>)[\s\S])*<\/p>\s*$/i.exec(before);
    return m ? m.index : quote;
  }
  const lines = body.split('\n');
  let offset = 0;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    const next = lines[i + 1];
    if (/^-{4,}.+-{4,}$/.test(line.trim()) || (next !== undefined && next.startsWith('>') && !line.startsWith('>'))) {
      // The line feeds before that line.
      let start = offset;
      while (start > 0 && body[start - 1] === '\n') start--;
      return start;
    }
    if (line.startsWith('>')) break;
    offset += line.length + 1;
  }
  return quote;
}

// The occurrence of a block in a body: the last one in a new message, the first one ending before
// the quoted part in a reply or forward; null when there is none. A rich body read back from the
// editor has its blanks collapsed: the block is looked for as shown there, then as written.
function findBlock(body: string, block: string, rich: boolean, isNew: boolean): { at: number; length: number } | null {
  const written = block.trim();
  for (const needle of rich ? [collapseBlanks(block).trim(), written] : [written]) {
    if (needle === '') continue;
    const at = isNew ? body.lastIndexOf(needle) : body.indexOf(needle);
    if (at >= 0 && (isNew || at + needle.length <= quoteStart(body, rich))) return { at, length: needle.length };
  }
  return null;
}

function replaceAt(body: string, at: number, length: number, block: string): string {
  return body.slice(0, at).trimEnd() + block + body.slice(at + length);
}

type Body = 'bodyText' | 'bodyHtml';
const BODIES: readonly [Body, keyof SignatureBlocks, boolean][] = [
  ['bodyText', 'plain', false],
  ['bodyHtml', 'rich', true],
];

/** The signature of the mode placed when a composition starts: after a new message, above a quote. */
export function placeSignature(fields: ComposeFields, set: SignatureSet): ComposeFields {
  const blocks = blocksOfId(set, defaultSignature(set, fields.mode));
  if (!blocks) return fields;
  const out = { ...fields };
  for (const [body, kind] of BODIES) out[body] = isNewMode(fields.mode) ? out[body] + blocks[kind] : blocks[kind] + out[body];
  return out;
}

/** The signature select: the current block replaced by the chosen one, removed, or inserted. */
export function switchSignature(fields: ComposeFields, set: SignatureSet, choice: string): ComposeFields {
  const current = currentSignature(set, fields);
  if (choice === current || (choice !== NONE && !set.list.some((e) => e.id === choice))) return fields;
  const old = blocksOfId(set, current);
  const next = choice === NONE ? null : blocksOfId(set, choice);
  const isNew = isNewMode(fields.mode);
  const out = { ...fields };
  for (const [body, kind, rich] of BODIES) {
    const text = out[body];
    const found = old ? findBlock(text, old[kind], rich, isNew) : null;
    if (found) out[body] = replaceAt(text, found.at, found.length, next ? next[kind] : '');
    else if (next) {
      const pos = isNew ? text.length : headerStart(text, rich);
      out[body] = replaceAt(text, pos, 0, next[kind]);
    }
  }
  if (choice === defaultSignature(set, fields.mode)) delete out.signature;
  else out.signature = choice;
  return out;
}

/**
 * Moving a composition to another account: the old identity's block of the current signature is
 * replaced by the new identity's default for the mode. The `signature` choice is dropped.
 */
export function switchAccountSignature(fields: ComposeFields, from: SignatureSet, to: SignatureSet): ComposeFields {
  const old = blocksOfId(from, currentSignature(from, fields));
  const next = blocksOfId(to, defaultSignature(to, fields.mode));
  const isNew = isNewMode(fields.mode);
  const { signature: _dropped, ...out } = fields;
  for (const [body, kind, rich] of BODIES) {
    const text = out[body];
    if (!old) {
      if (isNew && next) out[body] = text + next[kind];
      continue;
    }
    if (isNew) {
      const trimmed = text.trimEnd();
      const block = [...new Set(rich ? [collapseBlanks(old[kind]).trim(), old[kind].trim()] : [old[kind].trim()])].find((b) => trimmed.endsWith(b));
      if (block !== undefined) out[body] = replaceAt(trimmed, trimmed.length - block.length, block.length, next ? next[kind] : '');
      continue;
    }
    const found = findBlock(text, old[kind], rich, false);
    if (found) out[body] = replaceAt(text, found.at, found.length, next ? next[kind] : '');
  }
  return out;
}

/** The text of a signature block's HTML, for the list's subtitle. */
export function signatureText(entry: SignatureEntry): string {
  return entry.text.trim() !== '' ? entry.text : entry.html ? htmlToText(entry.html) : '';
}
