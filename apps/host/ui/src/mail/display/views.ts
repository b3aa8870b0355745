// The reading pane's safety views: the link panel, the leaving dialog, the protection panel,
// the sender warnings and the highlighted text body. Pure functions of the texts and a model;
// the mail screen places them and handles their actions.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { EmailLinkRecord, LinkRecord } from './extract';
import { isRiskyLink } from './extract';
import type { FindSegment } from './find';
import { INVISIBLE, type LookalikeDomain, type UnverifiedSender } from './sender';

export type LinkStatus = 'opening' | 'confirm' | 'leaving' | 'copied' | 'error';

export interface LinkPanelModel {
  readonly messageId: string;
  readonly links: readonly LinkRecord[];
  readonly emailLinks: readonly EmailLinkRecord[];
  readonly clickable: boolean;
  /** The link (address links numbered after the links) whose action is pending, and its state. */
  readonly pending: { readonly index: number; readonly status: LinkStatus } | null;
}

function linkWarnings(texts: Texts, link: LinkRecord): SafeHtml[] {
  const out: SafeHtml[] = [];
  if (link.shownHost !== undefined) out.push(html`<p class="message-link-warning" data-role="link-deceptive">${texts.t('readingPane.links.deceptive', { shown: link.shownHost, host: link.host })}</p>`);
  if (link.international) out.push(html`<p class="message-link-warning" data-role="link-international">${texts.t('readingPane.links.international')}</p>`);
  if (!link.secure) out.push(html`<p class="message-link-warning" data-role="link-insecure">${texts.t('readingPane.links.insecure')}</p>`);
  return out;
}

function linkRow(texts: Texts, model: LinkPanelModel, link: LinkRecord, index: number): SafeHtml {
  const status = model.pending?.index === index ? model.pending.status : null;
  const ids = html`data-message-id="${model.messageId}" data-link-index="${index}"`;
  let state: SafeHtml | string = '';
  if (link.credentials) state = html`<p class="message-link-warning" role="alert" data-role="link-credentials">${texts.t('readingPane.links.credentials', { host: link.host })}</p>`;
  else if (status === 'confirm') {
    state = html`<div class="message-link-confirm" role="group" data-role="link-confirm"><p>${texts.t('readingPane.links.confirm', { host: link.host })}</p><button type="button" class="message-action" data-action="message.link.confirmOpen" ${ids}>${texts.t('readingPane.links.openAnyway')}</button><button type="button" class="message-action" data-action="message.link.cancel" ${ids}>${texts.t('readingPane.links.cancel')}</button></div>`;
  } else if (status === 'copied') state = html`<p class="message-link-status" role="status">${texts.t('readingPane.links.copied')}</p>`;
  else if (status === 'error') state = html`<p class="message-link-status" role="alert">${texts.t('readingPane.links.error')}</p>`;
  return html`<li class="message-link" data-role="message-link"${isRiskyLink(link) ? html` data-risky` : ''}><span class="message-link-text">${link.text}</span><span class="message-link-host">${link.host}</span><code class="message-link-url">${link.url}</code>${linkWarnings(texts, link)}<span class="message-link-actions">${link.credentials ? '' : html`<button type="button" class="message-action" data-action="message.link.open" ${ids}${status === 'opening' ? html` aria-busy="true" disabled` : ''}>${texts.t('readingPane.links.open')}</button>`}<button type="button" class="message-action" data-action="message.link.copy" ${ids}>${texts.t('readingPane.links.copy')}</button></span>${state}</li>`;
}

function emailRow(texts: Texts, model: LinkPanelModel, link: EmailLinkRecord, index: number): SafeHtml {
  const ids = html`data-message-id="${model.messageId}" data-link-index="${index}"`;
  const status = model.pending?.index === index ? model.pending.status : null;
  return html`<li class="message-link" data-role="message-email-link"${link.shownAddress !== undefined ? html` data-risky` : ''}><span class="message-link-text">${link.text}</span><code class="message-link-url">${link.address}</code>${link.subject !== '' ? html`<span class="message-link-subject">${link.subject}</span>` : ''}${link.shownAddress !== undefined ? html`<p class="message-link-warning" data-role="link-deceptive-address">${texts.t('readingPane.links.deceptiveAddress', { shown: link.shownAddress, address: link.address })}</p>` : ''}<span class="message-link-actions"><button type="button" class="message-action" data-action="message.email.write" ${ids}>${texts.t('readingPane.links.write')}</button><button type="button" class="message-action" data-action="message.email.copy" ${ids}>${texts.t('readingPane.links.copyAddress')}</button></span>${status === 'copied' ? html`<p class="message-link-status" role="status">${texts.t('readingPane.links.addressCopied')}</p>` : status === 'error' ? html`<p class="message-link-status" role="alert">${texts.t('readingPane.links.error')}</p>` : ''}</li>`;
}

/** The link panel: every link and address of the message with its real destination. */
export function linkPanelView(texts: Texts, model: LinkPanelModel): SafeHtml {
  if (model.links.length === 0 && model.emailLinks.length === 0) return html``;
  const risky = model.links.filter(isRiskyLink).length + model.emailLinks.filter((l) => l.shownAddress !== undefined).length;
  const offset = model.links.length;
  return html`<section class="message-links" data-component="message-links" aria-label="${texts.t('readingPane.links.title')}"><h3 class="message-links-title">${texts.t('readingPane.links.title')}</h3><p class="message-links-hint">${texts.t(model.clickable ? 'readingPane.links.hintClickable' : 'readingPane.links.hint')}</p>${risky > 0 ? html`<p class="message-links-risky" data-role="links-risky">${texts.t('readingPane.links.deceptiveCount', { count: risky })}</p>` : ''}<ul class="message-links-list">${joinHtml(model.links.map((l, i) => linkRow(texts, model, l, i)))}${joinHtml(model.emailLinks.map((l, i) => emailRow(texts, model, l, offset + i)))}</ul></section>`;
}

/** The dialog shown before a link clicked in the body leaves for the browser. */
export function leavingDialogView(texts: Texts, messageId: string, link: LinkRecord, index: number): SafeHtml {
  const ids = html`data-message-id="${messageId}" data-link-index="${index}"`;
  return html`<div class="message-dialog message-link-leaving" data-role="message-link-leaving" role="alertdialog" aria-modal="true" aria-labelledby="message-link-leaving-title" aria-describedby="message-link-leaving-text"><h2 id="message-link-leaving-title">${texts.t('readingPane.links.leavingTitle')}</h2><p id="message-link-leaving-text">${texts.t('readingPane.links.leaving', { host: link.host })}</p><code class="message-link-url">${link.url}</code>${linkWarnings(texts, link)}<div class="message-dialog-actions"><button type="button" class="message-action" data-action="message.link.dismissLeaving" data-autofocus ${ids}>${texts.t('readingPane.links.stay')}</button><button type="button" class="message-action" data-action="message.link.confirmOpen" ${ids}>${texts.t('readingPane.links.leavingOpen')}</button></div></div>`;
}

export interface ProtectionModel {
  readonly messageId: string;
  /** The first-contact tip, when shown (Part of the reading pane's checks). */
  readonly firstContactTip: string | null;
  readonly trackers: readonly string[];
  readonly blockedRemoteContentCount: number;
  readonly remoteContentAllowed: boolean;
  /** Whether the sender's choice can be stored ("Toujours pour cet expéditeur"). */
  readonly canRememberSender: boolean;
  readonly open: boolean;
}

/** The protection panel: first contact, blocked trackers and hidden images, with their details. */
export function protectionPanelView(texts: Texts, model: ProtectionModel): SafeHtml {
  const imagesHidden = !model.remoteContentAllowed && model.blockedRemoteContentCount > 0;
  if (model.firstContactTip === null && model.trackers.length === 0 && !imagesHidden) return html``;
  const summary = [
    model.firstContactTip !== null ? texts.t('readingPane.protection.firstContact') : null,
    model.trackers.length > 0 ? texts.plural('readingPane.protection.trackers', model.trackers.length) : null,
    imagesHidden ? texts.t('readingPane.protection.imagesHidden') : null,
  ].filter((s): s is string => s !== null).join(' · ');
  const id = html`data-message-id="${model.messageId}"`;
  const details = model.open
    ? html`<div class="message-protection-details" id="message-protection-details">${model.firstContactTip !== null ? html`<p data-role="first-contact">${model.firstContactTip}</p>` : ''}${model.trackers.length > 0 ? html`<p data-role="trackers-blocked">${texts.t('readingPane.trackersBlocked', { hosts: model.trackers.join(', ') })}</p>` : ''}${imagesHidden ? html`<div class="message-remote-banner" data-role="remote-content-blocked"><p>${texts.t('readingPane.remoteContent.blocked')}</p><button type="button" class="message-action" data-action="message.showRemoteContent" ${id}>${texts.t('readingPane.remoteContent.show')}</button>${model.canRememberSender ? html`<button type="button" class="message-action" data-action="message.showRemoteContentAlways" ${id}>${texts.t('readingPane.remoteContent.always')}</button>` : ''}</div>` : ''}</div>`
    : '';
  return html`<section class="message-protection" data-component="message-protection" aria-label="${texts.t('readingPane.protection.title')}"><p class="message-protection-summary">${summary}</p>${imagesHidden ? html`<button type="button" class="message-action" data-action="message.showRemoteContent" ${id}>${texts.t('readingPane.remoteContent.showOnce')}</button>` : ''}<button type="button" class="message-action" data-action="message.protection.toggle" aria-expanded="${model.open ? 'true' : 'false'}" aria-controls="message-protection-details" ${id}>${texts.t('readingPane.protection.details')}</button>${details}</section>`;
}

export interface SenderWarningsModel {
  readonly unverifiedSender: UnverifiedSender | null;
  readonly misleadingName: string | null;
  readonly lookalikeDomain: LookalikeDomain | null;
  readonly divertedReplyTo: string | null;
  readonly serverSpam: boolean;
}

function highlightedDomain(domain: LookalikeDomain): SafeHtml {
  const marks = new Set(domain.suspicious);
  return joinHtml([...domain.domain].map((c, i) => {
    if (!marks.has(i)) return html`${c}`;
    // An invisible character is shown by its code point, so the user sees that it is there.
    const shown = INVISIBLE.test(c) ? `U+${c.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0')}` : c;
    return html`<mark class="message-lookalike-char">${shown}</mark>`;
  }));
}

/** The sender warnings shown above the body. */
export function senderWarningsView(texts: Texts, model: SenderWarningsModel): SafeHtml {
  const out: SafeHtml[] = [];
  if (model.unverifiedSender !== null) {
    const [before, after = ''] = texts.t('readingPane.unverifiedSender', { method: model.unverifiedSender.method.toUpperCase() }).split('{server}');
    out.push(html`<p class="message-warning" role="alert" data-role="unverified-sender">${before}<strong>${model.unverifiedSender.server}</strong>${after}</p>`);
  }
  if (model.misleadingName !== null) out.push(html`<p class="message-warning" role="alert" data-role="misleading-name">${texts.t('readingPane.misleadingName', { address: model.misleadingName })}</p>`);
  if (model.lookalikeDomain !== null) {
    const [before, after = ''] = texts.t('readingPane.lookalikeDomain').split('{domain}');
    out.push(html`<p class="message-warning" role="alert" data-role="lookalike-domain">${before}<span class="message-lookalike">${highlightedDomain(model.lookalikeDomain)}</span>${after}</p>`);
  }
  if (model.divertedReplyTo !== null) out.push(html`<p class="message-warning" data-role="diverted-reply-to">${texts.t('readingPane.divertedReplyTo', { address: model.divertedReplyTo })}</p>`);
  if (model.serverSpam) out.push(html`<p class="message-warning" data-role="server-spam">${texts.t('readingPane.serverSpam')}</p>`);
  return joinHtml(out);
}

/** The pieces of a text body with their find marks, escaped. */
export function markedTextView(pieces: readonly FindSegment[]): SafeHtml {
  return joinHtml(pieces.map((p) => (p.mark === null ? html`${p.text}` : p.mark === 'current' ? html`<mark data-quillane-find="current" tabindex="-1">${p.text}</mark>` : html`<mark data-quillane-find>${p.text}</mark>`)));
}
