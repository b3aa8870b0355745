// The print-out of a message or of a conversation: a standalone document under the page's print
// policy (no script, nothing remote), printed through the page's one print facility.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { printDocumentShell } from '../../calendar/print';
import { sizeText } from '../list-view/row';
import { fullDate } from './dates';

export interface PrintedMessage {
  readonly subject: string;
  readonly from: string;
  readonly to: readonly string[];
  readonly date: string;
  /** The safe HTML in HTML mode, else null (the text is printed). */
  readonly html: string | null;
  readonly text: string;
  readonly attachments: readonly { readonly filename: string; readonly size: number }[];
}

const PRINT_STYLE = `@page { margin: 16mm 18mm; }
body { font: 11pt/1.4 system-ui, sans-serif; color: #111; margin: 0; }
h1 { font-size: 15pt; margin: 0 0 3mm; }
.conversation { color: #444; margin: 0 0 5mm; }
table.fields { border-collapse: collapse; margin: 0 0 4mm; }
table.fields th { text-align: start; padding: 0 3mm 0 0; color: #444; font-weight: normal; vertical-align: top; }
pre.text { white-space: pre-wrap; font: inherit; margin: 0; }
article + article { break-before: page; }
.attachments { margin-top: 5mm; border-top: 0.3mm solid #bbb; padding-top: 2mm; }
img { max-width: 100%; height: auto; }`;

// Where a message's own markup goes once the page's markup is built: it is not page markup, and
// nothing in it can run or load, whatever it holds, under the document's policy and sandbox.
const BODY_SLOT = (i: number): string => `<!--quillane-print-body-${i}-->`;

/** The body markup printed: the safe HTML without its meta elements. */
export function printableHtml(safeHtml: string): string {
  return safeHtml.replace(/<meta\b[^>]*>/gi, '');
}

function article(texts: Texts, m: PrintedMessage, index: number, withTitle: boolean): SafeHtml {
  const subject = m.subject.trim() === '' ? texts.t('readingPane.noSubject') : m.subject;
  const row = (key: string, value: string): SafeHtml => (value === '' ? html`` : html`<tr><th>${texts.t(key)}</th><td>${value}</td></tr>`);
  const body = m.html === null ? html`<pre class="text">${m.text}</pre>` : html`<div class="body"><!--quillane-print-body-${index}--></div>`;
  const attachments = m.attachments.length === 0
    ? ''
    : html`<section class="attachments"><h2>${texts.t('readingPane.attachments.title')}</h2><ul>${joinHtml(m.attachments.map((a) => html`<li>${a.filename || texts.t('readingPane.attachments.unnamed')} (${sizeText(texts.locale, a.size)})</li>`))}</ul></section>`;
  return html`<article>${withTitle ? html`<h1>${subject}</h1>` : html`<h2>${subject}</h2>`}<table class="fields">${row('readingPane.field.from', m.from)}${row('readingPane.field.to', m.to.join(', '))}${row('readingPane.field.date', m.date === '' ? '' : fullDate(texts.locale, m.date))}</table>${body}${attachments}</article>`;
}

// From the last member back: a slot's text inside an earlier body then always comes after the real
// slot, which is the one replaced.
function fill(doc: string, messages: readonly PrintedMessage[]): string {
  return messages.reduceRight((out, m, i) => (m.html === null ? out : out.replace(BODY_SLOT(i), () => printableHtml(m.html!))), doc);
}

/** The print document of one message. */
export function messagePrintDocument(texts: Texts, m: PrintedMessage): string {
  const doc = printDocumentShell({ lang: texts.locale, title: m.subject, landscape: false, style: PRINT_STYLE, body: article(texts, m, 0, true) });
  return fill(doc, [m]);
}

/** The print document of a conversation: its members one after the other under its subject. */
export function conversationPrintDocument(texts: Texts, subject: string, members: readonly PrintedMessage[]): string {
  const head = html`<h1>${subject.trim() === '' ? texts.t('readingPane.noSubject') : subject}</h1><p class="conversation">${texts.t('readingPane.conversation.title')} · ${members.length}</p>`;
  const body = html`${head}${joinHtml(members.map((m, i) => article(texts, m, i, false)))}`;
  return fill(printDocumentShell({ lang: texts.locale, title: subject, landscape: false, style: PRINT_STYLE, body }), members);
}
