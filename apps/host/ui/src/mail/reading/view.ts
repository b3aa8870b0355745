// The reading pane as escaped markup: the empty, opening and failed states, and the open message
// (toolbar, header, what must be known before reading, body, extras and the dock). A pure
// function of the texts, the pane's state and what the page offers around it.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { bodyFrameView } from '../display/frame';
import { frameBody, textBody } from '../display/body';
import { leavingDialogView, linkPanelView, protectionPanelView, senderWarningsView } from '../display/views';
import { sizeText } from '../list-view/row';
import { dockTabs, dockView, type DockCommand, type DockTabContent, type DockTabId } from '../dock';
import type { FindResult } from '../display/find';
import type { OpenReading, ReadingState } from './controller';
import type { ReadingPaneModel } from './model';
import type { DeliveryReport, VotingTally } from './message';
import { toolbarCommands, toolbarView, type ToolbarContext } from './toolbar';
import { invitationView } from './invitation';
import { fullDate } from './dates';
import { SOURCE_LIMIT_BYTES } from './source';
import { splitAddress } from '../format';

export { fullDate } from './dates';

/** What the page offers around the open message (the view's only input beside the state). */
export interface ReadingEnv {
  /** Whether some controller of the mail screen handles an action. */
  readonly handles: (action: string) => boolean;
  /** Conditions of the toolbar's commands that the page knows (the others are the state's). */
  readonly toolbar?: Omit<ToolbarContext, 'handles' | 'viewMode' | 'speaking' | 'conversationSize'>;
  /** The theme is dark and message bodies follow it. */
  readonly darkBodies?: boolean;
  /** The attachments block, when the attachments area draws it. */
  readonly attachments?: (model: ReadingPaneModel) => SafeHtml | null;
  readonly calendarArea?: boolean;
  readonly localTranslation?: boolean;
  /** Other parts' toolbar commands and blocks shown before the body. */
  readonly tools?: SafeHtml;
  readonly blocks?: SafeHtml;
  /** Other parts' warnings and notices above the body, before and after an invitation. */
  readonly warnings?: SafeHtml;
  readonly notices?: SafeHtml;
  /** Other parts' dock tabs (the health report), by dock identifier. */
  readonly extraTabs?: Partial<Record<DockTabId, DockTabContent>>;
  /** The transport can find similar messages. */
  readonly similarMessages?: boolean;
}

const NO_ENV: ReadingEnv = { handles: () => false };

const ADDRESS_ACTIONS = [
  ['message.address.addContact', 'readingPane.address.addContact'],
  ['message.address.associateContact', 'readingPane.address.associateContact'],
  ['message.address.openContact', 'readingPane.address.openContact'],
] as const;

// An address of the header: plain text, or with its contact actions when the contacts area takes them.
function addressView(texts: Texts, messageId: string, text: string, handles: ReadingEnv['handles']): SafeHtml {
  const address = splitAddress(text).address;
  const offered = address === '' ? [] : ADDRESS_ACTIONS.filter(([action]) => handles(action));
  if (offered.length === 0) return html`${text}`;
  const buttons = offered.map(([action, label]) => html`<button type="button" class="message-action" role="menuitem" data-action="${action}" data-message-id="${messageId}" data-address="${address}">${texts.t(label)}</button>`);
  return html`<details class="ql-reading-address" data-role="address-menu"><summary>${text}</summary><div class="ql-reading-address-menu" role="menu" aria-label="${address}">${joinHtml(buttons)}</div></details>`;
}

function field(texts: Texts, key: string, role: string, values: readonly string[], address?: { messageId: string; handles: ReadingEnv['handles'] }): SafeHtml {
  if (values.length === 0) return html``;
  const shown = address ? joinHtml(values.map((v) => addressView(texts, address.messageId, v, address.handles)), ', ') : html`${values.join(', ')}`;
  return html`<div class="ql-reading-field" data-role="${role}"><dt>${texts.t(key)}</dt><dd>${shown}</dd></div>`;
}

const passed = (instant: string, now: number): boolean => Date.parse(instant) <= now;

function votingView(texts: Texts, m: ReadingPaneModel): SafeHtml {
  const parts: SafeHtml[] = [];
  if (m.votingReply !== null) parts.push(html`<p data-role="voting-reply">${texts.t('readingPane.voting.reply')} <strong>${m.votingReply}</strong></p>`);
  if (m.votingTally !== null) parts.push(tallyView(texts, m.votingTally));
  else if (m.voting !== null) {
    const label = m.voting.response === null ? texts.t('readingPane.voting.label') : texts.t('readingPane.voting.responded', { option: m.voting.response });
    const buttons = m.voting.options.map((o, i) => html`<button type="button" class="message-action" data-action="message.vote" data-vote-index="${i}" data-message-id="${m.id}" title="${texts.t('readingPane.voting.vote', { option: o })}"${m.voting!.response === o ? html` aria-pressed="true"` : ''}>${o}</button>`);
    parts.push(html`<div class="ql-reading-voting" data-role="voting"><p>${label}</p><div role="group" aria-label="${texts.t('readingPane.voting.options')}">${joinHtml(buttons)}</div></div>`);
  }
  return joinHtml(parts);
}

function tallyView(texts: Texts, t: VotingTally): SafeHtml {
  const counts = t.counts.map((c) => html`<li>${c.option} : ${c.count}</li>`);
  const responders = t.responders.length === 0
    ? html`<p>${texts.t('readingPane.voting.noReplies')}</p>`
    : html`<h4>${texts.t('readingPane.voting.responders', { count: t.responders.length })}</h4><ul>${joinHtml(t.responders.map((r) => html`<li>${r.from} — ${r.option}</li>`))}</ul>`;
  const awaiting = t.awaitingCount === 0 ? '' : html`<h4>${texts.t('readingPane.voting.awaiting', { count: t.awaitingCount })}</h4><ul>${joinHtml(t.awaiting.map((a) => html`<li>${a}</li>`))}</ul>`;
  return html`<section class="ql-reading-voting" data-role="voting-tally"><p>${texts.t('readingPane.voting.tracking')}</p><ul>${joinHtml(counts)}</ul>${responders}${awaiting}</section>`;
}

function header(texts: Texts, s: OpenReading, env: ReadingEnv, now: number): SafeHtml {
  const m = s.model;
  const people = { messageId: m.id, handles: env.handles };
  const subject = m.subject.trim() === '' ? texts.t('readingPane.noSubject') : m.subject;
  const priority = m.priority === 'normal' ? '' : html` <span class="ql-reading-priority" data-role="message-priority" data-priority="${m.priority}">${texts.t(`readingPane.priority.${m.priority}`)}</span>`;
  const notes: SafeHtml[] = [];
  if (m.sensitivity !== null) notes.push(html`<p class="ql-reading-note" data-role="message-sensitivity">${texts.t(`readingPane.sensitivity.${m.sensitivity}`)}</p>`);
  if (m.expiry !== null) {
    const key = passed(m.expiry, now) ? 'readingPane.expiry.expired' : 'readingPane.expiry.expires';
    notes.push(html`<p class="ql-reading-note" data-role="message-expiry">${texts.t(key, { date: fullDate(texts.locale, m.expiry) })}</p>`);
  }
  if (m.flagRequest !== null) {
    const action = m.flagRequest.action === null ? '' : texts.t(`readingPane.flagRequest.action.${m.flagRequest.action}`);
    const by = m.flagRequest.replyBy === null ? '' : ` ${texts.t(passed(m.flagRequest.replyBy, now) ? 'readingPane.flagRequest.replyByPassed' : 'readingPane.flagRequest.replyBy', { date: fullDate(texts.locale, m.flagRequest.replyBy) })}`;
    notes.push(html`<p class="ql-reading-note" data-role="message-flag-request">${texts.t('readingPane.flagRequest.label', { action })}${by}</p>`);
  }
  const tags = m.tags.length === 0 ? '' : html`<ul class="ql-reading-tags" data-role="message-tags" aria-label="${texts.t('readingPane.tags.label')}">${joinHtml(m.tags.map((t) => html`<li>${t}</li>`))}</ul>`;
  return html`<header class="ql-reading-header" data-role="message-header"><h2 class="ql-reading-subject" id="ql-reading-subject" data-role="message-subject">${subject}${priority}</h2><dl class="ql-reading-fields">${field(texts, 'readingPane.field.from', 'message-from', [m.from], people)}${field(texts, 'readingPane.field.sender', 'message-sender', m.sender === null ? [] : [m.sender])}${field(texts, 'readingPane.field.to', 'message-to', m.to, people)}${field(texts, 'readingPane.field.cc', 'message-cc', m.cc, people)}${field(texts, 'readingPane.field.bcc', 'message-bcc', m.bcc)}${field(texts, 'readingPane.field.replyTo', 'message-reply-to', m.replyTo)}${m.date === '' ? '' : html`<div class="ql-reading-field" data-role="message-date"><dt>${texts.t('readingPane.field.date')}</dt><dd><time datetime="${m.date}">${fullDate(texts.locale, m.date)}</time></dd></div>`}</dl>${joinHtml(notes)}${votingView(texts, m)}${tags}</header>`;
}

/** The delivery report (`data-role` "delivery-report"), an alert when the message was not delivered. */
export function deliveryReportView(texts: Texts, r: DeliveryReport): SafeHtml {
  const failing = r.outcome !== 'delivered';
  const rows = r.recipients.map((x) => {
    const who = x.recipient || x.originalRecipient || texts.t('readingPane.delivery.recipientUnknown');
    const what = failing ? texts.t(`readingPane.delivery.reason.${x.reason}`) : x.action !== '' ? texts.t(`readingPane.delivery.action.${x.action}`) : '';
    return html`<li data-role="delivery-recipient"><strong>${who}</strong>${what === '' ? '' : html` — ${what}`}${x.retryUntil !== '' ? html`<br>${texts.t('readingPane.delivery.retryUntil', { date: fullDate(texts.locale, x.retryUntil) })}` : ''}${x.diagnostic !== '' ? html`<br>${texts.t('readingPane.delivery.serverResponse')} <code>${x.diagnostic}</code>` : ''}</li>`;
  });
  return html`<section class="ql-reading-delivery" data-role="delivery-report" data-outcome="${r.outcome}"${r.outcome === 'failed' ? html` role="alert"` : ''}><h3>${texts.t(`readingPane.delivery.title.${r.outcome}`)}</h3>${r.originalSubject !== '' ? html`<p>${texts.t('readingPane.delivery.originalSubject')} ${r.originalSubject}</p>` : ''}<ul>${joinHtml(rows)}</ul>${r.reportingServer !== '' ? html`<p>${texts.t('readingPane.delivery.reportedBy', { server: r.reportingServer })}</p>` : ''}</section>`;
}

function findBar(texts: Texts, s: OpenReading, found: FindResult | null): SafeHtml {
  if (!s.find) return html``;
  const ids = html`data-message-id="${s.messageId}"`;
  const count = s.find.query.trim() === '' ? '' : found && found.total > 0 ? texts.t('readingPane.find.count', { current: (found.current ?? 0) + 1, total: found.total }) : texts.t('readingPane.find.none');
  return html`<div class="ql-reading-find" data-role="message-find" role="search" ${ids}><input type="search" name="messageFind" value="${s.find.query}" aria-label="${texts.t('readingPane.find.open')}" placeholder="${texts.t('readingPane.find.open')}" autocomplete="off" data-autofocus ${ids}><span class="ql-reading-find-count" data-role="message-find-count" role="status">${count}</span><button type="button" class="message-action" data-action="message.find.previous" ${ids}>${texts.t('readingPane.find.previous')}</button><button type="button" class="message-action" data-action="message.find.next" ${ids}>${texts.t('readingPane.find.next')}</button><button type="button" class="message-action" data-action="message.find.close" ${ids}>${texts.t('readingPane.find.close')}</button></div>`;
}

// The body of the last drawing of each model: redraws for anything else (a panel opened, a
// lookup answered) reuse it instead of preparing the whole body again.
const drawnBodies = new WeakMap<ReadingPaneModel, { key: string; body: { view: SafeHtml; found: FindResult | null } }>();

function bodyView(texts: Texts, s: OpenReading, dark: boolean): { view: SafeHtml; found: FindResult | null } {
  const key = JSON.stringify([texts.locale, s.viewMode, dark, s.find?.query ?? null, s.find?.current ?? null]);
  const drawn = drawnBodies.get(s.model);
  if (drawn && drawn.key === key) return drawn.body;
  const body = preparedBody(texts, s, dark);
  drawnBodies.set(s.model, { key, body });
  return body;
}

function preparedBody(texts: Texts, s: OpenReading, dark: boolean): { view: SafeHtml; found: FindResult | null } {
  const m = s.model;
  const find = s.find && s.find.query.trim() !== '' ? s.find : null;
  if (m.hasHtml && s.viewMode === 'html') {
    const body = frameBody(texts, m.safeHtml, { linksClickable: m.linksClickable, find });
    return { view: bodyFrameView(texts, { body: body.body, remoteContentAllowed: m.remoteContentAllowed, dark, linksClickable: m.linksClickable, findCurrent: body.find && body.find.total > 0 ? body.find.current : null }), found: body.find };
  }
  const body = textBody(texts, m.text, find);
  return { view: body.view, found: body.find };
}

function attachmentsList(texts: Texts, m: ReadingPaneModel): SafeHtml {
  if (m.attachments.length === 0) return html``;
  const items = m.attachments.map((a) => html`<li class="ql-reading-attachment" data-role="message-attachment" data-attachment-id="${a.id}"><span class="ql-reading-attachment-name">${a.filename || texts.t('readingPane.attachments.unnamed')}</span> <small>${sizeText(texts.locale, a.size)}</small></li>`);
  return html`<section class="ql-reading-attachments" data-role="message-attachments" aria-label="${texts.t('readingPane.attachments.title')}"><ul>${joinHtml(items)}</ul></section>`;
}

function conversationView(texts: Texts, s: OpenReading): SafeHtml {
  if (s.conversation.length < 2) return html``;
  const at = s.conversation.findIndex((m) => m.id === s.messageId);
  const items = s.conversation.map((m, i) => {
    const step = i === at - 1 ? 'previous' : i === at + 1 ? 'next' : null;
    const current = i === at;
    return html`<li class="ql-dock-member"${current ? html` aria-current="true"` : ''}${step ? html` data-conversation-step="${step}"` : ''}><button type="button" class="message-action" data-action="message.openInThread" data-message-id="${s.messageId}" data-member-id="${m.id}"${current ? html` disabled` : ''}><span class="ql-dock-member-from">${m.from}</span> <time datetime="${m.date}">${fullDate(texts.locale, m.date)}</time>${m.unread ? html` <span class="ql-visually-hidden">${texts.t('readingPane.conversation.unread')}</span>` : ''}<span class="ql-dock-member-snippet">${m.snippet}</span></button></li>`;
  });
  return html`<ol class="ql-dock-conversation" data-role="conversation-members">${joinHtml(items)}</ol>`;
}

function similarView(texts: Texts, s: OpenReading): SafeHtml {
  const ids = html`data-message-id="${s.messageId}"`;
  const sim = s.similar;
  const results = sim.results === null
    ? ''
    : sim.results.length === 0
      ? html`<p>${texts.t('readingPane.similar.empty')}</p>`
      : html`<ul>${joinHtml(sim.results.map((r) => html`<li><button type="button" class="message-action" data-action="message.openSimilar" data-similar-id="${r.id}" ${ids}>${r.subject} — ${r.from}</button></li>`))}</ul>`;
  return html`<button type="button" class="message-action" data-action="message.findSimilar" ${ids}${sim.pending ? html` disabled aria-busy="true"` : ''}>${texts.t('readingPane.similar.button')}</button>${sim.error !== null ? html`<p role="alert">${sim.error}</p>` : ''}${results}`;
}

// The quick reply: its text, whom it answers, send (through composition's checks) or open in full.
function quickReplyView(texts: Texts, s: OpenReading): SafeHtml {
  const q = s.quickReply;
  const ids = html`data-message-id="${s.messageId}"`;
  const field = `ql-quick-reply-${s.messageId}`;
  // While sending nothing is disabled (the focus would fall out of the form): the controller waits.
  const busy = q.sending ? html` aria-disabled="true" aria-busy="true"` : '';
  const mode = (value: 'reply' | 'replyAll', key: string): SafeHtml => html`<label><input type="radio" name="quickReplyMode" value="${value}" ${ids}${(value === 'replyAll') === q.all ? html` checked` : ''}> ${texts.t(key)}</label>`;
  const outcome = q.outcome === null ? '' : html`<p class="ql-reading-note" role="status" data-role="quick-reply-outcome" data-outcome="${q.outcome}">${texts.t(q.outcome === 'sent' ? 'compose.outbox.sent' : 'compose.outbox.queued')}</p>`;
  return html`<form class="ql-quick-reply" data-form="message.quickReply" data-role="quick-reply" ${ids} aria-label="${texts.t('readingPane.quickReply.label')}"><label class="ql-visually-hidden" for="${field}">${texts.t('readingPane.quickReply.label')}</label><textarea id="${field}" name="quickReplyBody" rows="4" placeholder="${texts.t('readingPane.quickReply.placeholder')}" data-role="quick-reply-body" ${ids}${q.sending ? html` readonly aria-busy="true"` : ''}>${q.text}</textarea><div class="ql-quick-reply-mode" role="radiogroup" aria-label="${texts.t('readingPane.quickReply.label')}">${mode('reply', 'readingPane.action.reply')}${mode('replyAll', 'readingPane.action.replyAll')}</div><div class="ql-quick-reply-actions"><button type="submit" class="message-action" ${ids}${busy}>${texts.t('compose.send.button')}</button> <button type="button" class="message-action" data-action="message.quickReply.expand" ${ids}${busy}>${texts.t('readingPane.quickReply.expand')}</button></div>${outcome}</form>`;
}

function sourceTab(texts: Texts, s: OpenReading): SafeHtml {
  const src = s.source;
  if (!src) return html``;
  const ids = html`data-message-id="${s.messageId}"`;
  let inner: SafeHtml;
  if (src.pending) inner = html`<p role="status">${texts.t('readingPane.loading')}</p>`;
  else if (src.error || !src.view) inner = html`<p role="alert">${texts.t('readingPane.source.error')}</p>`;
  else {
    const auth = src.view.authentication;
    const summary = auth
      ? html`<p data-role="source-auth">${texts.t('readingPane.source.auth.by', { server: auth.server })} ${['spf', 'dkim', 'dmarc'].map((k) => `${k.toUpperCase()} ${(auth as unknown as Record<string, string | undefined>)[k] ?? '—'}`).join(' · ')}</p>`
      : html`<p data-role="source-auth">${texts.t('readingPane.source.auth.missing')}</p>`;
    inner = html`${summary}${src.view.truncated ? html`<p class="ql-reading-note" data-role="source-truncated" data-limit="${SOURCE_LIMIT_BYTES}">${texts.t('readingPane.source.truncated')}</p>` : ''}<pre class="ql-reading-source" data-role="message-source" tabindex="0">${src.view.text}</pre>`;
  }
  return html`<section class="ql-reading-source-panel" data-role="source-panel" aria-label="${texts.t('readingPane.source.title')}"><h3>${texts.t('readingPane.source.title')}</h3>${inner}<button type="button" class="message-action" data-action="message.closeSource" ${ids}>${texts.t('readingPane.source.close')}</button></section>`;
}

function dock(texts: Texts, s: OpenReading, env: ReadingEnv): SafeHtml {
  const m = s.model;
  const attachments = env.attachments ? env.attachments(m) : attachmentsList(texts, m);
  const contents: Partial<Record<DockTabId, DockTabContent>> = {
    attachments: { content: attachments, count: m.attachments.length },
    links: {
      content: linkPanelView(texts, { messageId: s.messageId, links: m.links, emailLinks: m.emailLinks, clickable: m.linksClickable, pending: s.link && s.link.status !== 'leaving' ? s.link : null }),
      count: m.links.length + m.emailLinks.length,
    },
    conversation: { content: conversationView(texts, s), count: s.conversation.length },
    'quick-reply': { content: env.handles('message.quickReply') ? quickReplyView(texts, s) : null },
    similar: { content: env.handles('message.findSimilar') && env.similarMessages ? similarView(texts, s) : null },
    source: { content: sourceTab(texts, s) },
    ...env.extraTabs,
  };
  const commands: DockCommand[] = [];
  if (!s.aiEnabled && env.handles('settings.section')) commands.push({ action: 'settings.section', label: 'readingPane.tools.enableAi', data: { 'data-section': 'aiAssistant' } });
  if (env.handles('message.createTask') && env.toolbar?.tasksArea) commands.push({ action: 'message.createTask', label: 'readingPane.action.createTask' });
  if (env.handles('message.createEvent') && env.toolbar?.calendarArea) commands.push({ action: 'message.createEvent', label: 'readingPane.action.createEvent' });
  return dockView(texts, s.messageId, dockTabs(contents), commands);
}

function receiptOffer(texts: Texts, s: OpenReading): SafeHtml {
  const r = s.receipt;
  if (!r) return html``;
  const ids = html`data-message-id="${s.messageId}"`;
  return html`<section class="ql-reading-extra" data-role="read-receipt"><p>${texts.t('readingPane.readReceipt.offer')}</p><button type="button" class="message-action" data-action="message.sendReadReceipt" ${ids}${r.sending ? html` disabled aria-busy="true"` : ''}>${texts.t(r.sending ? 'readingPane.readReceipt.sending' : 'readingPane.readReceipt.send')}</button><button type="button" class="message-action" data-action="message.dismissReadReceipt" ${ids}${r.sending ? html` disabled` : ''}>${texts.t('readingPane.readReceipt.dismiss')}</button>${r.error !== null ? html`<p role="alert">${texts.t('readingPane.readReceipt.error')} ${r.error}</p>` : ''}</section>`;
}

const CONTACT_TEXT: Readonly<Record<string, string>> = {
  created: 'contacts.quickAdd.success',
  'already-exists': 'contacts.quickAdd.alreadyExists',
  error: 'contacts.notice.error',
};

function openView(texts: Texts, s: OpenReading, env: ReadingEnv, now: number): SafeHtml {
  const m = s.model;
  const dark = env.darkBodies === true && !s.lightBackground;
  const { view: body, found } = bodyView(texts, s, dark);
  const commands = toolbarCommands(m, {
    ...env.toolbar,
    handles: env.handles,
    viewMode: s.viewMode,
    darkBody: env.darkBodies === true,
    speaking: s.speaking,
    conversationSize: s.conversation.length,
  });
  const errors = [
    s.saveSourceError ? texts.t('readingPane.saveSource.error') : null,
    s.printError ? texts.t('readingPane.printConversation.error') : null,
  ].filter((e): e is string => e !== null);
  const contact = s.contactStatus && CONTACT_TEXT[s.contactStatus] ? html`<p class="ql-reading-note" role="status">${texts.t(CONTACT_TEXT[s.contactStatus]!)}</p>` : '';
  const firstContactTip = s.firstContact === null ? null : texts.t('readingPane.firstContact', { address: s.firstContact });
  const protection = protectionPanelView(texts, {
    messageId: m.id,
    firstContactTip,
    trackers: m.trackers,
    blockedRemoteContentCount: m.blockedRemoteContentCount,
    remoteContentAllowed: m.remoteContentAllowed,
    canRememberSender: s.canRememberSender,
    open: s.protectionOpen,
  });
  const impersonated = s.impersonated === null ? '' : html`<p class="message-warning" role="alert" data-role="impersonated-contact">${texts.t('readingPane.impersonatedContact', { name: s.impersonated.name, address: s.impersonated.address })}</p>`;
  const leaving = s.link?.status === 'leaving' && m.links[s.link.index] ? leavingDialogView(texts, s.messageId, m.links[s.link.index]!, s.link.index) : '';
  const invitation = s.invitation ? invitationView(texts, s.messageId, m.subject, s.invitation, env.calendarArea === true) : '';
  const before = html`${senderWarningsView(texts, m.warnings)}${impersonated}${protection}${findBar(texts, s, found)}${m.deliveryReport ? deliveryReportView(texts, m.deliveryReport) : ''}${env.warnings ?? ''}${invitation}${env.notices ?? ''}`;
  return html`<section class="ql-reading-pane" data-component="reading-pane" data-state="open" data-message-id="${m.id}" data-view-mode="${s.viewMode}" aria-labelledby="ql-reading-subject">${toolbarView(texts, m.id, commands, errors, env.tools)}${contact}${header(texts, s, env, now)}<div class="ql-reading-notices">${before}</div>${env.blocks && env.blocks.html !== '' ? html`<div class="ql-reading-blocks" data-role="reading-blocks">${env.blocks}</div>` : ''}<div class="ql-reading-body" data-role="message-body">${body}</div><div class="ql-reading-extras">${receiptOffer(texts, s)}</div>${dock(texts, s, env)}${leaving}</section>`;
}

/** The reading pane (`data-component` "reading-pane") for its state. */
export function readingPaneView(texts: Texts, state: ReadingState, env: ReadingEnv = NO_ENV, now: number = Date.now()): SafeHtml {
  const label = html`aria-label="${texts.t('readingPane.label')}"`;
  switch (state.phase) {
    case 'empty':
      return html`<section class="ql-reading-pane" data-component="reading-pane" data-state="empty" ${label}><p class="ql-reading-status" data-role="reading-empty">${texts.t('readingPane.empty')}</p></section>`;
    case 'loading':
      return html`<section class="ql-reading-pane" data-component="reading-pane" data-state="loading" data-message-id="${state.messageId}" aria-busy="true" ${label}><p class="ql-reading-status" role="status">${texts.t('readingPane.loading')}</p></section>`;
    case 'failed':
      return html`<section class="ql-reading-pane" data-component="reading-pane" data-state="failed" data-message-id="${state.messageId}" ${label}><div class="ql-reading-status" role="alert" data-role="reading-open-failed"><p>${texts.t('readingPane.openFailed')}</p><button type="button" class="message-action" data-action="message.select" data-message-id="${state.rowId}">${texts.t('readingPane.retry')}</button></div></section>`;
    case 'open':
      return openView(texts, state, env, now);
  }
}
