// Quoted history: where the quoted part of a body starts, and its folding into a details element.
import { html, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { attribute, rewriteTags } from './markup';
import { decodeReferences } from './url';

const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);

function classes(raw: string): string[] {
  return decodeReferences(raw).toLowerCase().split(/\s+/);
}

/**
 * Where the quoted part of an HTML body starts: a reply or forward container (id divRplyFwdMsg or
 * appendonsend), or a quote container (class gmail_quote or moz-cite-prefix, or a blockquote of
 * type cite) that runs to the end of the document. Null when there is none.
 */
export function quotedStartInHtml(source: string): number | null {
  interface Open { name: string; start: number; quote: boolean; prefix: boolean }
  const stack: Open[] = [];
  const closedQuotes: Array<{ start: number; end: number; prefix: boolean }> = [];
  let reply: number | null = null;
  let lastContent = 0;
  let previousEnd = 0;
  rewriteTags(source, (tag) => {
    if (/\S/.test(source.slice(previousEnd, tag.start))) lastContent = previousEnd;
    previousEnd = tag.end;
    if (tag.name === 'body' || tag.name === 'html') return null;
    if (tag.closing) {
      // A stray end tag is searched for near the top only, so the walk stays linear.
      let at = stack.length - 1;
      while (at >= 0 && at >= stack.length - 256 && stack[at]!.name !== tag.name) at -= 1;
      if (at >= 0 && stack[at]!.name === tag.name) {
        for (const open of stack.splice(at)) if (open.quote) closedQuotes.push({ start: open.start, end: tag.end, prefix: open.prefix });
      }
      return null;
    }
    if (tag.name !== 'br') lastContent = tag.start;
    const id = attribute(tag, 'id');
    const idValue = id ? decodeReferences(id.raw).trim().toLowerCase() : '';
    if (reply === null && (idValue === 'divrplyfwdmsg' || idValue === 'appendonsend')) reply = tag.start;
    const cls = attribute(tag, 'class');
    const type = attribute(tag, 'type');
    const names = cls === undefined ? [] : classes(cls.raw);
    const prefix = names.includes('moz-cite-prefix');
    const quote = prefix || names.includes('gmail_quote')
      || (tag.name === 'blockquote' && type !== undefined && decodeReferences(type.raw).trim().toLowerCase() === 'cite');
    if (!VOID.has(tag.name) && !tag.selfClosing) stack.push({ name: tag.name, start: tag.start, quote, prefix });
    return null;
  }, { rawText: true });
  // Text after the last tag also counts as content.
  if (/\S/.test(source.slice(previousEnd))) lastContent = source.length;
  let first: number | null = reply;
  const consider = (start: number): void => {
    if (first === null || start < first) first = start;
  };
  for (const q of closedQuotes) if (q.end > lastContent) consider(q.start);
  for (const open of stack) if (open.quote) consider(open.start);
  // The attribution line ("Le 3 mars, … a écrit :") just before the quote goes with it.
  const found: number | null = first;
  if (found === null) return null;
  const attribution = closedQuotes.find((q) => q.prefix && q.end <= found && found - q.end < 256 && /^\s*$/.test(source.slice(q.end, found)));
  return attribution ? attribution.start : found;
}

function summary(texts: Texts): string {
  return `<summary><span class="quillane-show">${escapeText(texts.t('readingPane.quotedHistory.show'))}</span><span class="quillane-hide">${escapeText(texts.t('readingPane.quotedHistory.hide'))}</span></summary>`;
}

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** Wraps the quoted part of an HTML body, up to its closing body tag, in a details element. */
export function foldQuotedHtml(texts: Texts, source: string, open: boolean, start = quotedStartInHtml(source)): string {
  if (start === null) return source;
  const bodyEnd = /<\/body\b/i.exec(source.slice(start));
  const end = bodyEnd ? start + bodyEnd.index : source.length;
  return `${source.slice(0, start)}<details data-quillane-quote${open ? ' open' : ''}>${summary(texts)}${source.slice(start, end)}</details>${source.slice(end)}`;
}

const SEPARATOR = /^(?:_{20,}|-{5}.{3,40}-{5})\s*$/;

/** Where the quoted part of a text body starts (an offset), or null. */
export function quotedStartInText(text: string): number | null {
  const lines = text.split('\n');
  const offsets: number[] = [];
  let at = 0;
  for (const line of lines) {
    offsets.push(at);
    at += line.length + 1;
  }
  let separator: number | null = null;
  for (let i = 0; i < lines.length; i += 1) {
    if (SEPARATOR.test(lines[i]!.trim())) {
      separator = i;
      break;
    }
  }
  // The trailing block of "> " lines (blank lines inside it allowed), with its attribution line.
  let end = lines.length - 1;
  while (end >= 0 && lines[end]!.trim() === '') end -= 1;
  let first = end;
  while (first >= 0 && (/^\s*>/.test(lines[first]!) || (lines[first]!.trim() === '' && first > 0 && /^\s*>/.test(lines[first - 1]!)))) first -= 1;
  first += 1;
  let quoted: number | null = null;
  if (first <= end && /^\s*>/.test(lines[first] ?? '')) {
    quoted = first;
    if (first > 0 && /:\s*$/.test(lines[first - 1]!)) quoted = first - 1;
  }
  const candidates = [separator, quoted].filter((v): v is number => v !== null);
  return candidates.length === 0 ? null : offsets[Math.min(...candidates)]!;
}

/** A text body with its quoted part in a details element (both parts escaped or highlighted). */
export function foldedTextView(texts: Texts, own: SafeHtml | string, quoted: SafeHtml | string | null, open: boolean): SafeHtml {
  if (quoted === null) return html`${own}`;
  return html`${own}<details data-role="quoted-history"${open ? html` open` : ''}><summary><span class="quillane-show">${texts.t('readingPane.quotedHistory.show')}</span><span class="quillane-hide">${texts.t('readingPane.quotedHistory.hide')}</span></summary>${quoted}</details>`;
}
