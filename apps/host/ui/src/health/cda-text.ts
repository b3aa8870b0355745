// Finding elements by name in CDA text. This is not an XML parser: it reads the few shapes of
// a CDA header, decodes the five predefined entities and numeric references, nothing more.

/** An element found in the text. */
export interface FoundElement {
  readonly start: number;
  /** The opening tag, "<" to ">" included. */
  readonly openTag: string;
  /** The content between the tags, or null when the element has no closing tag. */
  readonly content: string | null;
  /** Index just past the element (past the opening tag when there is no closing tag). */
  readonly end: number;
}

const NAME_CHAR = /[A-Za-z0-9_]/;

/** The first element named `name` from `from` on, or null. */
export function findElement(text: string, name: string, from = 0): FoundElement | null {
  const open = `<${name}`;
  let at = text.indexOf(open, from);
  while (at >= 0) {
    const next = text.charAt(at + open.length);
    if (next === '' || !NAME_CHAR.test(next)) break;
    at = text.indexOf(open, at + 1);
  }
  if (at < 0) return null;
  const tagEnd = text.indexOf('>', at);
  if (tagEnd < 0) return { start: at, openTag: text.slice(at), content: null, end: text.length };
  const openTag = text.slice(at, tagEnd + 1);
  if (openTag.endsWith('/>')) return { start: at, openTag, content: '', end: tagEnd + 1 };
  const close = new RegExp(`</${name}\\s*>`, 'g');
  close.lastIndex = tagEnd + 1;
  const m = close.exec(text);
  if (m === null) return { start: at, openTag, content: null, end: tagEnd + 1 };
  return { start: at, openTag, content: text.slice(tagEnd + 1, m.index), end: m.index + m[0].length };
}

/** Every element named `name`, in order, each search going on after the previous element. */
export function findElements(text: string, name: string): FoundElement[] {
  const out: FoundElement[] = [];
  let from = 0;
  for (;;) {
    const e = findElement(text, name, from);
    if (e === null) return out;
    out.push(e);
    from = Math.max(e.end, e.start + 1);
  }
}

/** The content of the first element with a closing tag named `name`, or null. */
export function elementContent(text: string | null | undefined, name: string): string | null {
  if (text === null || text === undefined) return null;
  return findElement(text, name)?.content ?? null;
}

const ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

/** Decodes numeric references (out of range → U+FFFD) and the five predefined entities. */
export function decodeEntities(text: string): string {
  return text.replace(/&(#[0-9]+|#[xX][0-9a-fA-F]+|amp|lt|gt|quot|apos);/g, (whole, ref: string) => {
    if (!ref.startsWith('#')) return ENTITIES[ref] ?? whole;
    const cp = ref[1] === 'x' || ref[1] === 'X' ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
    if (!(cp <= 0x10ffff) || (cp >= 0xd800 && cp <= 0xdfff)) return '\ufffd';
    return String.fromCodePoint(cp);
  });
}

/** A text value cleaned: references decoded, white space runs as one space, trimmed. */
export function cleanText(text: string): string {
  return decodeEntities(text).replace(/\s+/g, ' ').trim();
}

/** An attribute of an opening tag (double quotes only), cleaned; empty counts as absent. */
export function attribute(openTag: string | null | undefined, name: string): string | undefined {
  if (openTag === null || openTag === undefined) return undefined;
  const m = new RegExp(`\\b${name}="([^"]*)"`).exec(openTag);
  if (m === null) return undefined;
  const v = cleanText(m[1]!);
  return v === '' ? undefined : v;
}

/** The text of an element's content: tags as spaces, then cleaned; empty counts as absent. */
export function contentText(content: string | null | undefined): string | undefined {
  if (content === null || content === undefined) return undefined;
  const v = cleanText(content.replace(/<[^>]*>/g, ' '));
  return v === '' ? undefined : v;
}

/** Text of the first element named `name` in `text`. */
export function elementText(text: string | null | undefined, name: string): string | undefined {
  return contentText(elementContent(text, name));
}

/** YYYYMMDD[HHMM]… as YYYY-MM-DD or YYYY-MM-DDTHH:MM; any other value as it is. */
export function cdaDate(value: string | undefined): string | undefined {
  if (value === undefined) return undefined;
  const m = /^(\d{4})(\d{2})(\d{2})(\d{2})?(\d{2})?/.exec(value);
  if (m === null) return value;
  const day = `${m[1]}-${m[2]}-${m[3]}`;
  return m[4] !== undefined && m[5] !== undefined ? `${day}T${m[4]}:${m[5]}` : day;
}

/** A person's name: prefix, given and family texts in order, else the whole text. */
export function personName(nameContent: string | null | undefined): string | undefined {
  if (nameContent === null || nameContent === undefined) return undefined;
  const parts: { at: number; text: string }[] = [];
  for (const n of ['prefix', 'given', 'family']) {
    for (const e of findElements(nameContent, n)) {
      const t = contentText(e.content);
      if (t !== undefined) parts.push({ at: e.start, text: t });
    }
  }
  if (parts.length === 0) return contentText(nameContent);
  return parts
    .sort((a, b) => a.at - b.at)
    .map((p) => p.text)
    .join(' ');
}

/** The text with every element of these names removed. */
export function removeElements(text: string, names: readonly string[]): string {
  let out = text;
  for (const name of names) {
    for (;;) {
      const e = findElement(out, name);
      if (e === null) break;
      out = out.slice(0, e.start) + out.slice(e.end);
    }
  }
  return out;
}
