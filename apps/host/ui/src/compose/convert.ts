// The two conversions of the format toggle (rich body to plain text and back), the text of an
// HTML body, and escaped text with line breaks. Pure string work: no document.
import { escapeHtml } from '../html';

const ENTITIES: Readonly<Record<string, string>> = { '&nbsp;': ' ', '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"' };
const decode = (s: string): string => s.replace(/&(?:nbsp|amp|lt|gt|quot);/g, (e) => ENTITIES[e] ?? e);
// Two alternatives rather than one with a back-reference: the engine runs a pattern with a
// back-reference without its compiler, many times slower over a long body.
const SCRIPTS = /<script\b[^>]*>[\s\S]*?<\/script\s*>|<style\b[^>]*>[\s\S]*?<\/style\s*>/gi;
const dropScripts = (s: string): string => s.replace(SCRIPTS, '');
const finish = (s: string): string => decode(s).replace(/\n{3,}/g, '\n\n').trim();
const TAG = /<(\/?)([a-zA-Z][a-zA-Z0-9]*)\b[^>]*>/g;
const ENDS_LINE = /^(p|div|li|tr|h[1-6])$/;

/** Text escaped for HTML, line feeds (any convention) written as "<br>". */
export function escapeWithBreaks(text: string): string {
  return escapeHtml(text).replace(/\r\n|\r|\n/g, '<br>');
}

/** The text of an HTML body: scripts and styles dropped, breaks and block ends as line feeds. */
export function htmlToText(html: string): string {
  return finish(
    dropScripts(html).replace(TAG, (_, close: string, name: string) => {
      const tag = name.toLowerCase();
      return tag === 'br' || (close && ENDS_LINE.test(tag)) ? '\n' : '';
    }),
  );
}

/** Rich body to plain text, keeping lists, headings, rules and emphasis as light marks. */
export function richToPlain(html: string): string {
  const lists: { ordered: boolean; n: number }[] = [];
  const out = dropScripts(html).replace(TAG, (_, close: string, name: string) => {
    const tag = name.toLowerCase();
    if (tag === 'ol' || tag === 'ul') {
      if (close) lists.pop();
      else lists.push({ ordered: tag === 'ol', n: 0 });
      return close ? '\n' : '';
    }
    if (tag === 'li' && !close) {
      const list = lists[lists.length - 1];
      return list?.ordered ? `${++list.n}. ` : '- ';
    }
    const heading = /^h([1-6])$/.exec(tag);
    if (heading && !close) return `${'#'.repeat(Number(heading[1]))} `;
    if (tag === 'hr') return '\n---\n';
    if (tag === 'b' || tag === 'strong') return '**';
    if (tag === 'em' || tag === 'i') return '*';
    if (tag === 'code') return '`';
    if (tag === 'br' || (close && ENDS_LINE.test(tag))) return '\n';
    return '';
  });
  return finish(out);
}

function inline(line: string): string {
  return escapeHtml(line)
    .replace(/`([^`]+)`/g, '<code>$1</code>')
    .replace(/\*\*([^*]+)\*\*/g, '<strong>$1</strong>')
    .replace(/\*([^*]+)\*/g, '<em>$1</em>')
    .replace(/_([^_]+)_/g, '<em>$1</em>');
}

/** Plain text to a rich body: paragraphs, bulleted and numbered lists, headings, rules. */
export function plainToRich(text: string): string {
  const out: string[] = [];
  let paragraph: string[] = [];
  let list: { tag: 'ul' | 'ol'; items: string[] } | null = null;
  const flush = (): void => {
    if (paragraph.length > 0) out.push(`<p>${paragraph.join('<br>')}</p>`);
    paragraph = [];
    if (list) out.push(`<${list.tag}>${list.items.map((i) => `<li>${i}</li>`).join('')}</${list.tag}>`);
    list = null;
  };
  const item = (tag: 'ul' | 'ol', content: string): void => {
    if (paragraph.length > 0 || (list && list.tag !== tag)) flush();
    list ??= { tag, items: [] };
    list.items.push(inline(content));
  };
  for (const line of text.replace(/\r\n|\r/g, '\n').split('\n')) {
    let m: RegExpExecArray | null;
    if (line.trim() === '') flush();
    else if (/^\s*(?:-{3,}|\*{3,}|_{3,})\s*$/.test(line)) {
      flush();
      out.push('<hr>');
    } else if ((m = /^[-*•] (.*)$/.exec(line))) item('ul', m[1]!);
    else if ((m = /^\d+[.)] (.*)$/.exec(line))) item('ol', m[1]!);
    else if ((m = /^#{1,6} (.*)$/.exec(line))) {
      flush();
      out.push(`<h4>${inline(m[1]!.trim().replace(/^\*\*(.*)\*\*$/, '$1'))}</h4>`);
    } else {
      if (list) flush();
      paragraph.push(inline(line));
    }
  }
  flush();
  return out.join('');
}
