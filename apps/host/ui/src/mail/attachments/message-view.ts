// The attached message under the attachment list: its header fields, the sender checks and its
// body through the safe display (remote content blocked, links not clickable), and its own
// attachments by name. A pure function of the texts and the state.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { frameBody, textBody } from '../display/body';
import { bodyFrameView } from '../display/frame';
import { senderWarningsView } from '../display/views';
import { sizeText } from '../list-view/row';
import { fullDate } from '../reading/dates';
import type { ReadingPaneModel } from '../reading/model';
import type { AttachedMessage } from './controller';

function field(texts: Texts, key: string, role: string, values: readonly string[]): SafeHtml {
  if (values.length === 0) return html``;
  return html`<div class="ql-reading-field" data-role="${role}"><dt>${texts.t(key)}</dt><dd>${values.join(', ')}</dd></div>`;
}

function messageBody(texts: Texts, m: ReadingPaneModel): SafeHtml {
  if (!m.hasHtml) return textBody(texts, m.text).view;
  const body = frameBody(texts, m.safeHtml, { linksClickable: false });
  return bodyFrameView(texts, { body: body.body, remoteContentAllowed: false, dark: false, linksClickable: false });
}

function shownMessage(texts: Texts, m: ReadingPaneModel): SafeHtml {
  const subject = m.subject.trim() === '' ? texts.t('readingPane.noSubject') : m.subject;
  const date = m.date === '' ? '' : html`<div class="ql-reading-field" data-role="message-date"><dt>${texts.t('readingPane.field.date')}</dt><dd><time datetime="${m.date}">${fullDate(texts.locale, m.date)}</time></dd></div>`;
  const attachments = m.attachments.length === 0
    ? ''
    : html`<ul class="ql-attached-message-attachments" data-role="attached-message-attachments" aria-label="${texts.t('readingPane.attachments.title')}">${joinHtml(m.attachments.map((a) => html`<li data-attachment-id="${a.id}">${a.filename || texts.t('readingPane.attachments.unnamed')} <small>${sizeText(texts.locale, a.size)}</small></li>`))}</ul>`;
  return html`<header class="ql-reading-header"><h4 class="ql-reading-subject" data-role="attached-message-subject">${subject}</h4><dl class="ql-reading-fields">${field(texts, 'readingPane.field.from', 'message-from', m.from === '' ? [] : [m.from])}${field(texts, 'readingPane.field.sender', 'message-sender', m.sender === null ? [] : [m.sender])}${field(texts, 'readingPane.field.to', 'message-to', m.to)}${field(texts, 'readingPane.field.cc', 'message-cc', m.cc)}${field(texts, 'readingPane.field.replyTo', 'message-reply-to', m.replyTo)}${date}</dl></header>${senderWarningsView(texts, m.warnings)}<div class="ql-reading-body" data-role="attached-message-body">${messageBody(texts, m)}</div>${attachments}`;
}

export function attachedMessageView(texts: Texts, messageId: string, state: AttachedMessage): SafeHtml {
  let inner: SafeHtml;
  if (state.status === 'loading') inner = html`<p role="status">${texts.t('readingPane.attachedMessage.loading')}</p>`;
  else if (state.status === 'error') inner = html`<p role="alert" data-role="attached-message-error">${texts.t(state.error)}</p>`;
  else inner = shownMessage(texts, state.model);
  return html`<section class="ql-attached-message" data-role="attached-message" data-attachment-id="${state.attachmentId}" aria-label="${texts.t('readingPane.attachedMessage.title')}" tabindex="-1"${state.status === 'loading' ? html` aria-busy="true"` : ''}><header class="ql-attached-message-head"><h3>${texts.t('readingPane.attachedMessage.title')}</h3> <button type="button" data-action="attachment.closeMessage" data-message-id="${messageId}" data-attachment-id="${state.attachmentId}">${texts.t('readingPane.attachedMessage.close')}</button></header><p class="message-warning" role="note" data-role="attached-message-unverified">${texts.t('readingPane.attachedMessage.unverified')}</p>${inner}</section>`;
}
