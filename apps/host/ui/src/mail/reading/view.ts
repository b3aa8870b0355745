// The reading pane as escaped markup: the empty, opening and failed states, and the open message
// (toolbar, header, sender warnings, protection panel, body frame or text body, attachments).
// A pure function of the texts and the pane's state.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { bodyFrameView } from '../display/frame';
import { frameBody, textBody } from '../display/body';
import { protectionPanelView, senderWarningsView } from '../display/views';
import { sizeText } from '../list-view/row';
import type { ReadingState } from './controller';
import type { ReadingPaneModel } from './model';

/** The locale's full date and short time, or the raw text when it is not a date. */
export function fullDate(locale: string, date: string): string {
  const ms = Date.parse(date);
  if (!Number.isFinite(ms)) return date;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'full', timeStyle: 'short' }).format(ms);
  } catch {
    return new Date(ms).toISOString();
  }
}

function field(texts: Texts, key: string, role: string, values: readonly string[]): SafeHtml {
  if (values.length === 0) return html``;
  return html`<div class="ql-reading-field" data-role="${role}"><dt>${texts.t(key)}</dt><dd>${values.join(', ')}</dd></div>`;
}

function header(texts: Texts, m: ReadingPaneModel): SafeHtml {
  const subject = m.subject.trim() === '' ? texts.t('readingPane.noSubject') : m.subject;
  const priority = m.priority === 'normal' ? '' : html` <span class="ql-reading-priority" data-role="message-priority" data-priority="${m.priority}">${texts.t(`readingPane.priority.${m.priority}`)}</span>`;
  return html`<header class="ql-reading-header" data-role="message-header"><h2 class="ql-reading-subject" id="ql-reading-subject" data-role="message-subject">${subject}${priority}</h2><dl class="ql-reading-fields">${field(texts, 'readingPane.field.from', 'message-from', [m.from])}${field(texts, 'readingPane.field.sender', 'message-sender', m.sender === null ? [] : [m.sender])}${field(texts, 'readingPane.field.to', 'message-to', m.to)}${field(texts, 'readingPane.field.cc', 'message-cc', m.cc)}${field(texts, 'readingPane.field.bcc', 'message-bcc', m.bcc)}${field(texts, 'readingPane.field.replyTo', 'message-reply-to', m.replyTo)}${m.date === '' ? '' : html`<div class="ql-reading-field" data-role="message-date"><dt>${texts.t('readingPane.field.date')}</dt><dd><time datetime="${m.date}">${fullDate(texts.locale, m.date)}</time></dd></div>`}</dl></header>`;
}

function toolbar(texts: Texts, m: ReadingPaneModel, viewMode: 'html' | 'text'): SafeHtml {
  const id = html`data-message-id="${m.id}"`;
  const mode = m.hasHtml
    ? html`<button type="button" class="message-action" data-action="message.viewMode" data-mode="${viewMode === 'html' ? 'text' : 'html'}" ${id}>${texts.t(viewMode === 'html' ? 'readingPane.view.text' : 'readingPane.view.html')}</button>`
    : '';
  return html`<div class="ql-reading-toolbar" data-component="reading-pane-toolbar" role="toolbar" aria-label="${texts.t('readingPane.toolbar')}"><button type="button" class="message-action" data-action="message.backToList" ${id}>${texts.t('compose.list.toggle')}</button>${mode}</div>`;
}

function attachmentsView(texts: Texts, m: ReadingPaneModel): SafeHtml {
  if (m.attachments.length === 0) return html``;
  const items = m.attachments.map((a) => html`<li class="ql-reading-attachment" data-role="message-attachment" data-attachment-id="${a.id}"><span class="ql-reading-attachment-name">${a.filename || texts.t('readingPane.attachments.unnamed')}</span> <small>${sizeText(texts.locale, a.size)}</small></li>`);
  return html`<section class="ql-reading-attachments" data-role="message-attachments" aria-label="${texts.t('readingPane.attachments.title')}"><h3>${texts.t('readingPane.attachments.title')}</h3><ul>${joinHtml(items)}</ul></section>`;
}

function bodyView(texts: Texts, m: ReadingPaneModel, viewMode: 'html' | 'text'): SafeHtml {
  if (m.hasHtml && viewMode === 'html') {
    const body = frameBody(texts, m.safeHtml, { linksClickable: m.linksClickable }).body;
    return bodyFrameView(texts, { body, remoteContentAllowed: m.remoteContentAllowed, dark: false, linksClickable: m.linksClickable });
  }
  return textBody(texts, m.text).view;
}

/** The reading pane (`data-component` "reading-pane") for its state. */
export function readingPaneView(texts: Texts, state: ReadingState): SafeHtml {
  const label = html`aria-label="${texts.t('readingPane.label')}"`;
  switch (state.phase) {
    case 'empty':
      return html`<section class="ql-reading-pane" data-component="reading-pane" data-state="empty" ${label}><p class="ql-reading-status" data-role="reading-empty">${texts.t('readingPane.empty')}</p></section>`;
    case 'loading':
      return html`<section class="ql-reading-pane" data-component="reading-pane" data-state="loading" data-message-id="${state.messageId}" aria-busy="true" ${label}><p class="ql-reading-status" role="status">${texts.t('readingPane.loading')}</p></section>`;
    case 'failed':
      return html`<section class="ql-reading-pane" data-component="reading-pane" data-state="failed" data-message-id="${state.messageId}" ${label}><div class="ql-reading-status" role="alert" data-role="reading-open-failed"><p>${texts.t('readingPane.openFailed')}</p><button type="button" class="message-action" data-action="message.select" data-message-id="${state.rowId}">${texts.t('readingPane.retry')}</button></div></section>`;
    case 'open': {
      const m = state.model;
      const protection = protectionPanelView(texts, {
        messageId: m.id,
        firstContactTip: null,
        trackers: m.trackers,
        blockedRemoteContentCount: m.blockedRemoteContentCount,
        remoteContentAllowed: m.remoteContentAllowed,
        canRememberSender: state.canRememberSender,
        open: state.protectionOpen,
      });
      return html`<section class="ql-reading-pane" data-component="reading-pane" data-state="open" data-message-id="${m.id}" data-view-mode="${state.viewMode}" aria-labelledby="ql-reading-subject">${toolbar(texts, m, state.viewMode)}${header(texts, m)}<div class="ql-reading-notices">${senderWarningsView(texts, m.warnings)}${protection}</div><div class="ql-reading-body" data-role="message-body">${bodyView(texts, m, state.viewMode)}</div>${attachmentsView(texts, m)}</section>`;
    }
  }
}
