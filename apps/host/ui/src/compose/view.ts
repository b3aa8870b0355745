// The compose form as escaped markup, drawn from the composition state, and the entry point and
// send notice shown while no form is open. Pure.
import type { Texts } from '../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../html';
import { splitAddressList } from '../mail/format';
import type { ComposeModel } from './controller';
import { FLAG_REQUEST_ACTIONS, selectedFromChoice, type ComposeFields, type FromChoice } from './fields';
import { utcMinuteToLocal, votingOptionsOf } from './form-read';
import { collapseBlanks } from './editor/spacing';
import { composePanelsView, toolbarView } from './editor/toolbar-view';
import { sanitiseRichText } from './sanitise';
import { beforeSendView, mailTipsView, sizeReminderView } from './checks/view';
import { estimatedSize } from './fields';
import { currentSignature, MAIN, NONE, type SignatureSet } from './signatures/model';
import { formatSize } from './size-format';

export { formatSize };

export interface ComposeViewContext {
  choices: readonly FromChoice[];
  /** The composition's account reads Exchange (voting buttons). */
  exchange: boolean;
  canPickFiles: boolean;
  /** Send and archive is offered (a source message and an archive folder). */
  canArchive: boolean;
  /** The scheduled-send service exists. */
  delayedSending: boolean;
  assistantEnabled: boolean;
  /** The signatures of the composition's account. */
  signatures?: SignatureSet | null;
  /**
   * The body on screen is the one the fields hold: it is drawn empty and left as it is, so that a
   * redraw neither rewrites what is being typed nor parses and compares a long body again.
   */
  keepBody?: boolean;
  /** The texts on screen of the fields that hold lists, by field name. */
  shownTexts?: Readonly<Partial<Record<ListField, string>>>;
}


function field(label: string, control: SafeHtml, hint?: string): SafeHtml {
  return html`<label class="ql-compose-field"><span class="ql-compose-label">${label}</span>${control}${hint ? html`<small class="ql-compose-hint">${hint}</small>` : ''}</label>`;
}

function options(list: readonly (readonly [string, string])[], selected: string): SafeHtml {
  return joinHtml(list.map(([value, text]) => html`<option value="${value}"${value === selected ? html` selected` : ''}>${text}</option>`));
}

/** The fields typed as lists: the recipients and the voting options. */
export type ListField = 'to' | 'cc' | 'bcc' | 'votingOptions';

// A list as its field shows it: the text on screen when it reads as the same list (a trailing
// ", " or extra blanks are the user's, and a focused field keeps its caret), else the list joined.
function listText(values: readonly string[], shown: string | undefined, read: (text: string) => string[], separator: string): string {
  if (shown !== undefined) {
    const again = read(shown);
    if (again.length === values.length && again.every((v, i) => v === values[i])) return shown;
  }
  return values.join(separator);
}

function recipientInput(texts: Texts, name: 'to' | 'cc' | 'bcc', labelKey: string, values: readonly string[], shown?: string, first = false): SafeHtml {
  const value = listText(values, shown, splitAddressList, ', ');
  const count = splitAddressList(value).length;
  return html`<label class="ql-compose-field ql-compose-recipients"><span class="ql-compose-label">${texts.t(labelKey)}</span><input type="text" name="${name}" value="${value}" autocomplete="off" spellcheck="false" placeholder="${texts.t('compose.recipients.placeholder')}"${first ? html` data-autofocus` : ''}><small data-role="recipient-count" aria-hidden="true"${count < 2 ? html` hidden` : ''}>${count}</small></label>`;
}

function statusLine(texts: Texts, model: ComposeModel): SafeHtml {
  if (model.error) return html`<div class="ql-compose-status" data-role="compose-status"><p role="alert">${model.error}</p></div>`;
  const keys = { 'draft-saved': 'compose.draft.saved', 'template-saved': 'compose.template.saved', sent: 'compose.outbox.sent', queued: 'compose.outbox.queued' } as const;
  if (model.status) return html`<div class="ql-compose-status" data-role="compose-status"><p role="status" aria-live="polite">${texts.t(keys[model.status])}</p></div>`;
  return html`<div class="ql-compose-status" data-role="compose-status" role="status"></div>`;
}

function header(texts: Texts, model: ComposeModel, ctx: ComposeViewContext): SafeHtml {
  const t = texts.t;
  const archive = ctx.canArchive && model.sourceMessageId !== null;
  const busy = model.sending ? html` aria-disabled="true"` : '';
  return html`<div class="ql-compose-header" data-role="compose-header"><button type="submit" class="ql-compose-send" data-action="send" data-variant="primary"${busy}>${t('compose.send.button')}</button>${
    archive ? html`<button type="button" class="ql-icon-button" data-action="send-and-archive" aria-label="${t('compose.send.andArchive')}" title="${t('compose.send.andArchive')}"${busy}>📤</button>` : ''
  }${
    ctx.canPickFiles ? html`<button type="button" class="ql-icon-button" data-action="attach-file" aria-label="${t('compose.attachments.add')}" title="${t('compose.attachments.add')}">📎</button>` : ''
  }<span class="ql-compose-spacer"></span><button type="button" data-action="compose.toggleList" aria-pressed="${String(model.listShown)}">${t('compose.list.toggle')}</button>${statusLine(texts, model)}<button type="button" data-action="save-draft">${t('compose.draft.saveButton')}</button><button type="button" data-action="compose.discard" data-variant="danger">${t('compose.draft.discardButton')}</button>${overflow(texts, model, ctx, archive)}<button type="button" data-action="compose.close">${t('compose.close.button')}</button></div>`;
}

function overflow(texts: Texts, model: ComposeModel, ctx: ComposeViewContext, archive: boolean): SafeHtml {
  const t = texts.t;
  const f = model.fields!;
  const copies = joinHtml([
    archive ? html`<button type="button" data-action="send-and-archive" data-overflow-copy="send-and-archive">${t('compose.send.andArchive')}</button>` : html``,
    html`<button type="button" data-action="save-draft" data-overflow-copy="save-draft">${t('compose.draft.saveButton')}</button>`,
    html`<button type="button" data-action="compose.discard" data-overflow-copy="discard">${t('compose.draft.discardButton')}</button>`,
    ctx.canPickFiles ? html`<button type="button" data-action="attach-file" data-overflow-copy="attach">${t('compose.attachments.add')}</button>` : html``,
  ]);
  const priority = field(t('compose.field.priority'), html`<select name="priority">${options([['normal', t('compose.priority.normal')], ['high', t('compose.priority.high')], ['low', t('compose.priority.low')]], f.priority ?? 'normal')}</select>`);
  const sensitivity = field(
    t('compose.field.sensitivity'),
    html`<select name="sensitivity">${options(['normal', 'personal', 'private', 'confidential'].map((s) => [s, t(`compose.sensitivity.${s}`)] as const), f.sensitivity ?? 'normal')}</select>`,
    t('compose.field.sensitivity.hint'),
  );
  const expiry = field(t('compose.field.expiry'), html`<input type="datetime-local" name="expiry" value="${utcMinuteToLocal(f.expiry)}">`, t('compose.field.expiry.hint'));
  const flag = field(
    t('compose.field.flagRequest'),
    html`<select name="flagRequestAction">${options([['', t('compose.flagRequest.none')], ...FLAG_REQUEST_ACTIONS.map((a) => [a, t(`readingPane.flagRequest.action.${a}`)] as const)], f.flagRequestAction ?? '')}</select>`,
    t('compose.field.flagRequest.hint'),
  );
  const replyBy = field(t('compose.field.replyBy'), html`<input type="datetime-local" name="replyBy" value="${utcMinuteToLocal(f.replyBy)}">`);
  const approve = t('compose.votingOptions.preset.approveReject');
  const voting = ctx.exchange
    ? html`${field(t('compose.field.votingOptions'), html`<input type="text" name="votingOptions" list="compose-voting-presets" value="${listText(f.votingOptions ?? [], ctx.shownTexts?.votingOptions, votingOptionsOf, ';')}" placeholder="${approve}">`)}<datalist id="compose-voting-presets"><option value="${approve}"></option><option value="${t('compose.votingOptions.preset.yesNo')}"></option><option value="${t('compose.votingOptions.preset.yesNoMaybe')}"></option></datalist>`
    : '';
  const check = (name: string, on: boolean, labelKey: string, hintKey?: string): SafeHtml =>
    html`<label class="ql-compose-check"><input type="checkbox" name="${name}"${on ? html` checked` : ''}> ${t(labelKey)}${hintKey ? html`<small class="ql-compose-hint">${t(hintKey)}</small>` : ''}</label>`;
  const later = ctx.delayedSending
    ? html`${field(t('productivity.send.laterPreset.chooseDate'), html`<input type="datetime-local" name="sendLaterAt">`)}<button type="button" data-action="send-later">${t('productivity.send.later')}</button>`
    : '';
  return html`<details class="ql-compose-more" data-role="compose-more"><summary aria-label="${t('readingPane.action.more')}" title="${t('readingPane.action.more')}">⋯</summary><div class="ql-compose-more-panel">${copies}${priority}${sensitivity}${expiry}${flag}${replyBy}${voting}${check('requestReadReceipt', f.requestReadReceipt === true, 'compose.field.requestReadReceipt')}${check('requestDeliveryReceipt', f.requestDeliveryReceipt === true, 'compose.field.requestDeliveryReceipt', 'compose.field.requestDeliveryReceipt.hint')}${signatureSelect(texts, f, ctx.signatures ?? null)}${later}<button type="button" data-action="toggle-format" aria-pressed="${String(f.isHtml)}">${t('compose.field.formatToggle')}</button>${templatesBlock(texts, model)}${ctx.assistantEnabled ? '' : html`<p class="ql-compose-hint">${t('compose.ai.disabledHint')}</p>`}</div></details>`;
}

function signatureSelect(texts: Texts, f: ComposeFields, set: SignatureSet | null): SafeHtml {
  if (!set || set.list.length === 0) return html``;
  const t = texts.t;
  const current = currentSignature(set, f);
  const choices = [...set.list.map((e) => [e.id, e.id === MAIN ? t('compose.signature.main') : e.name || e.id] as const), [NONE, t('compose.signature.none')] as const];
  return html`<label class="ql-compose-field" data-role="compose-signature"><span class="ql-compose-label">${t('compose.field.signature')}</span><select name="signature">${options(choices, current)}</select></label>`;
}

function templatesBlock(texts: Texts, model: ComposeModel): SafeHtml {
  const list = model.templates;
  const f = model.fields!;
  const isNew = f.mode === 'new';
  if (!list || (list.length === 0 && !isNew)) return html``;
  const t = texts.t;
  const busy = model.templateBusy ? html` disabled` : html``;
  const chooser = list.length
    ? html`${field(t('compose.template.label'), html`<select name="template">${options([['', t('compose.template.placeholder')], ...list.map((x) => [x.id, x.name] as const)], '')}</select>`)}<button type="button" data-action="compose.template.insert"${busy}>${t('compose.template.insert')}</button><button type="button" data-action="compose.template.delete"${busy}>${t('compose.template.delete')}</button>`
    : html``;
  const saver = isNew
    ? html`${field(t('compose.template.name'), html`<input type="text" name="templateName" autocomplete="off" data-revision="${model.templateSaves}">`)}<button type="button" data-action="compose.template.save"${busy}>${t('compose.template.save')}</button>`
    : html``;
  return html`<div class="ql-compose-templates" data-role="compose-templates" aria-busy="${String(model.templateBusy)}">${chooser}${saver}</div>`;
}

function fromSelect(texts: Texts, f: ComposeFields, choices: readonly FromChoice[]): SafeHtml {
  if (choices.length < 2) return html``;
  const selected = selectedFromChoice(choices, f)?.id;
  const opts = choices.map((c) => {
    const label = c.name && c.name !== c.email ? `${c.name} <${c.email}>` : c.email;
    return html`<option value="${c.id}"${c.id === selected ? html` selected` : ''}>${label}</option>`;
  });
  return field(texts.t('compose.field.from'), html`<select name="fromAccount">${joinHtml(opts)}</select>`);
}

function wordCount(texts: Texts): SafeHtml {
  const part = (key: string, kind: string): SafeHtml => {
    const [before = '', after = ''] = texts.t(key).split('{count}');
    return html`<span>${before}<data data-count="${kind}" value="0">0</data>${after}</span>`;
  };
  // The counts are the editing behaviour's: a redraw of the form leaves them as counted.
  return html`<p class="ql-compose-word-count" data-role="compose-word-count" data-morph-keep>${part('compose.wordCount.words', 'words')} ${part('compose.wordCount.characters', 'characters')}</p>`;
}

function attachmentsView(texts: Texts, f: ComposeFields): SafeHtml {
  const t = texts.t;
  const items = f.attachments.map((a, i) => {
    const size = formatSize(a.data.byteLength, texts.locale);
    return html`<li data-key="${`${i}:${a.filename}`}"><span class="ql-attachment-name" title="${a.filename}">${a.filename}</span> <span class="ql-attachment-size">${size}</span> <button type="button" data-action="remove-attachment" data-attachment-index="${i}" aria-label="${`${t('compose.attachments.remove')} ${a.filename}`}">×</button></li>`;
  });
  const total = f.attachments.reduce((n, a) => n + a.data.byteLength, 0);
  const empty = f.attachments.length === 0;
  return html`<div class="ql-compose-attachments" data-role="attachments"><ul data-role="attachments-list" aria-label="${t('compose.attachments.label')}"${empty ? html` class="attachments-empty"` : ''}>${joinHtml(items)}</ul>${
    f.attachments.length >= 2 ? html`<p data-role="attachments-total">${t('compose.attachments.total', { size: formatSize(total, texts.locale) })}</p>` : ''
  }</div>`;
}

function spellAttributes(language: string | null): SafeHtml {
  return language ? html` spellcheck="true" lang="${language}"` : html` spellcheck="false"`;
}

/** The compose form of the open composition. */
export function composeFormView(texts: Texts, model: ComposeModel, ctx: ComposeViewContext): SafeHtml {
  const f = model.fields;
  if (!f) return html``;
  const t = texts.t;
  const copiesOpen = f.cc.length > 0 || f.bcc.length > 0;
  const spell = spellAttributes(model.spellLanguage);
  // Keyed, so that a block shown or hidden above it (the live tips) never makes the morph take
  // another element for the body, or the body for another element.
  const keep = ctx.keepBody === true ? html` data-key="compose-body" data-keep-content` : html` data-key="compose-body"`;
  // The keyboard starts where the writing does: the To field of a new message, the body of a reply
  // or a forward at its start, above the quote (the field drawn first with the mark takes the focus).
  const fresh = f.mode === 'new';
  const first = fresh ? html`` : html` data-autofocus`;
  const body = f.isHtml
    ? html`<div class="ql-compose-body" contenteditable="true" data-role="body-html" data-name="bodyHtml" role="textbox" aria-multiline="true" aria-label="${t('compose.field.body')}"${spell}${keep}${first}>${ctx.keepBody === true ? '' : htmlBody(f.bodyHtml)}</div>`
    : html`<textarea class="ql-compose-body" name="bodyText" data-role="body-text" aria-label="${t('compose.field.body')}"${spell}${keep}${first}>${ctx.keepBody === true ? '' : f.bodyText}</textarea>`;
  return html`<form class="ql-compose" data-form="compose" data-account-id="${f.accountId}" data-mode="${f.mode}" data-drop-hint="${t('compose.attachments.dropHint')}" aria-label="${t('compose.form.label')}" data-revision="${model.revision}" novalidate>${header(texts, model, ctx)}${fromSelect(texts, f, ctx.choices)}<div class="ql-compose-to-row">${recipientInput(texts, 'to', 'compose.field.to', f.to, ctx.shownTexts?.to, fresh)}<details data-role="compose-copies" data-keep-open${copiesOpen ? html` open` : ''}><summary>${t('compose.field.cc')}, ${t('compose.field.bcc')}</summary>${recipientInput(texts, 'cc', 'compose.field.cc', f.cc, ctx.shownTexts?.cc)}${recipientInput(texts, 'bcc', 'compose.field.bcc', f.bcc, ctx.shownTexts?.bcc)}</details></div>${
    model.liveTips && !model.warnings?.['mail-tips'] ? mailTipsView(texts, model.liveTips, true) : ''
  }${
    f.votingResponse ? html`<p data-role="compose-voting-response">${t('compose.votingResponse.label')} <b>${f.votingResponse}</b></p>` : ''
  }<label class="ql-compose-field ql-compose-subject"><span class="ql-compose-label">${t('compose.field.subject')}</span><input type="text" name="subject" value="${f.subject}"${spell}></label>${toolbarView(texts, f.isHtml ? 'rich' : 'plain')}${composePanelsView(texts)}${body}${wordCount(texts)}${attachmentsView(texts, f)}${sizeReminderView(texts, estimatedSize(f), model.sizeLimit)}${beforeSendView(texts, {
    warnings: model.warnings,
    confirmed: model.confirmed,
    sendAction: model.archiveOnSend && ctx.canArchive && model.sourceMessageId !== null ? 'send-and-archive' : 'send',
    canPickFiles: ctx.canPickFiles,
  })}</form>`;
}

// The rich body goes through the sanitiser again on its way into the page.
// The editor keeps blanks as typed: what it is given has the blanks a reader would not see removed.
function htmlBody(markup: string): SafeHtml {
  return sanitiseRichText(collapseBlanks(markup));
}

/** The mail view's compose entry and the last send notice. */
export function composeBarView(texts: Texts, model: ComposeModel): SafeHtml {
  const notice = model.notice
    ? html`<p class="ql-compose-notice" data-role="send-notice" role="${model.notice.alert ? 'alert' : 'status'}">${model.notice.text}</p>`
    : html`<p class="ql-compose-notice" data-role="send-notice" role="status" hidden></p>`;
  return html`<div class="ql-compose-bar"><button type="button" class="ql-compose-new" data-action="compose.new"${model.fields ? html` hidden` : ''}>${texts.t('compose.new')}</button>${notice}</div>`;
}
