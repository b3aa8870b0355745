// Conversation clean-up: which messages add nothing because a reply that references them quotes
// their whole own text. The protections (unread, flagged, tagged, pinned) can each be switched
// off; a message with attachments, without a destination or without own text is always kept.
// Pure.

export interface CleanUpMessage {
  id: string;
  messageId?: string | undefined;
  inReplyTo?: string | undefined;
  references?: readonly string[] | undefined;
  text?: string | undefined;
  html?: string | undefined;
  hasAttachments: boolean;
  seen: boolean;
  flagged: boolean;
  tagged: boolean;
  pinned: boolean;
}

export interface CleanUpKeeps {
  unread: boolean;
  flagged: boolean;
  tagged: boolean;
  pinned: boolean;
}

/** `conversations.cleanupKeeps`: each protection holds unless set to false. */
export function readCleanUpKeeps(raw: unknown): CleanUpKeeps {
  const r = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  return { unread: r['unread'] !== false, flagged: r['flagged'] !== false, tagged: r['tagged'] !== false, pinned: r['pinned'] !== false };
}

const SEPARATOR = /^(?:_{20,}|-{5}.{3,40}-{5})\s*$/;
const collapse = (text: string): string => text.replace(/^[ \t]*(?:>[ \t]?)+/gm, '').replace(/\s+/g, ' ').trim();

/** A text body split at the quoted part: the first separator line, or the trailing block of ">" lines with its attribution. */
export function splitTextQuote(text: string): { own: string; quoted: string } {
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  let cut = lines.findIndex((l) => SEPARATOR.test(l.trim()));
  // The trailing block of quoted lines (blank lines inside it belong to it).
  let end = lines.length;
  while (end > 0 && lines[end - 1]!.trim() === '') end--;
  let start = end;
  while (start > 0 && (/^\s*>/.test(lines[start - 1]!) || (lines[start - 1]!.trim() === '' && start - 1 > 0 && /^\s*>/.test(lines[start - 2]!)))) start--;
  if (start < end && /^\s*>/.test(lines[start]!)) {
    if (start > 0 && lines[start - 1]!.trim().endsWith(':')) start--;
    if (cut < 0 || start < cut) cut = start;
  }
  if (cut < 0) return { own: text, quoted: '' };
  return { own: lines.slice(0, cut).join('\n'), quoted: lines.slice(cut).join('\n') };
}

const QUOTE_CONTAINER = '#divRplyFwdMsg, #appendonsend, .gmail_quote, .moz-cite-prefix, blockquote[type="cite"]';

const MARK = '\u0000quillane-quote\u0000';

/**
 * An HTML body split at its first reply, forward or quote container: the quoted part runs from
 * there to the end of the document. Read in an inert document (nothing runs or loads).
 */
export function splitHtmlQuote(html: string, parse: (html: string) => Document): { own: string; quoted: string } {
  const doc = parse(html);
  const body = doc.body;
  if (!body) return { own: '', quoted: '' };
  // Line breaks and blocks end their line, as they show.
  for (const el of body.querySelectorAll('br, p, div, blockquote, li, tr, h1, h2, h3, h4, h5, h6')) el.after(doc.createTextNode('\n'));
  const container = body.querySelector(QUOTE_CONTAINER);
  if (!container) return { own: body.textContent ?? '', quoted: '' };
  container.before(doc.createTextNode(MARK));
  const full = body.textContent ?? '';
  const at = full.indexOf(MARK);
  return { own: full.slice(0, at), quoted: full.slice(at + MARK.length) };
}

function parts(m: CleanUpMessage, parse: (html: string) => Document): { own: string; quoted: string } {
  const split = typeof m.text === 'string' && m.text.trim() !== '' ? splitTextQuote(m.text) : typeof m.html === 'string' ? splitHtmlQuote(m.html, parse) : { own: '', quoted: '' };
  return { own: collapse(split.own), quoted: collapse(split.quoted) };
}

const refersTo = (from: CleanUpMessage, to: CleanUpMessage): boolean =>
  !!to.messageId && (from.inReplyTo === to.messageId || (from.references ?? []).includes(to.messageId));

/** The messages a clean-up moves: redundant, protected by nothing, quoted in full by a reply. */
export function redundantMessages(messages: readonly CleanUpMessage[], keeps: CleanUpKeeps, hasDestination: boolean, parse: (html: string) => Document): CleanUpMessage[] {
  if (!hasDestination) return [];
  const split = new Map(messages.map((m) => [m.id, parts(m, parse)]));
  return messages.filter((m) => {
    if (m.hasAttachments || (keeps.unread && !m.seen) || (keeps.flagged && m.flagged) || (keeps.tagged && m.tagged) || (keeps.pinned && m.pinned)) return false;
    const own = split.get(m.id)!.own;
    if (own === '') return false;
    return messages.some((other) => other !== m && refersTo(other, m) && !refersTo(m, other) && split.get(other.id)!.quoted.includes(own));
  });
}
