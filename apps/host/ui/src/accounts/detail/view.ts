// The accounts section's markup: the list of accounts and the chosen account's detail. Pure.
import type { Pop3RelayStatus } from '../../agent/mail-types';
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { AccountEntry } from '../../settings/accounts';
import { identityTexts, shownColour } from './identity';
import { signatureSelects } from '../../settings/signatures/selects';
import { meetingResponseOffered } from './meeting';
import type { AccountsSectionState } from './section';
import { SPECIAL_USES } from './section';
import type { VacationState } from './vacation';

export interface AccountsViewModel {
  accounts: readonly AccountEntry[];
  selected: AccountEntry | null;
  state: AccountsSectionState;
  /** The account health summary the frame publishes. */
  health: unknown;
  vacationOffered: boolean;
  /** The agent can drop the calendar right. */
  withdrawOffered: boolean;
  canAdd: boolean;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const nameOf = (e: AccountEntry): string => str(e.account['displayName']) || str(e.account['email']) || e.account.id;

function when(texts: Texts, iso: string | undefined): string {
  const d = iso ? new Date(iso) : null;
  if (!d || Number.isNaN(d.getTime())) return '';
  try {
    return new Intl.DateTimeFormat(texts.locale, { dateStyle: 'short', timeStyle: 'short' }).format(d);
  } catch {
    return d.toISOString();
  }
}

const STATUS_OF: Record<string, string> = { ok: 'ok', warning: 'waiting', error: 'error', unknown: 'idle' };

function stateCard(texts: Texts, entry: AccountEntry, health: unknown): SafeHtml {
  const accounts = (health as { accounts?: unknown } | null)?.accounts;
  const mine = Array.isArray(accounts) ? (accounts as { accountId?: string }[]).find((a) => a.accountId === entry.account.id) : undefined;
  type Fact = { code: string; severity: string; params?: Record<string, number> };
  const facts: Fact[] = mine ? (['connection', 'quota', 'sync'] as const).flatMap((k) => {
    const f = (mine as unknown as Record<string, Fact | undefined>)[k];
    return f && typeof f.code === 'string' ? [f] : [];
  }) : [];
  const lines = facts.map((f) => html`<li data-severity="${f.severity}" data-ql-status="${STATUS_OF[f.severity] ?? 'idle'}">${texts.t(`help.account.fact.${f.code}`, f.params ?? {})}</li>`);
  return html`<section class="acc-card" data-role="account-state"><h4>${texts.t('settings.accounts.state.label')}</h4>${lines.length ? html`<ul>${joinHtml(lines)}</ul>` : html`<p class="acc-muted">${texts.t('help.account.fact.connection.unknown')}</p>`}</section>`;
}

function pop3Block(texts: Texts, status: Pop3RelayStatus | undefined): SafeHtml {
  const failed = status?.failure !== undefined;
  const state = failed ? 'failed' : status?.lastSuccessAt ? 'ok' : 'pending';
  const success = status?.lastSuccessAt
    ? texts.t('settings.accounts.pop3Relay.lastSuccess', { time: when(texts, status.lastSuccessAt) })
    : texts.t('settings.accounts.pop3Relay.never');
  const failure = failed
    ? html`<p role="alert">${texts.t('settings.accounts.pop3Relay.failed', { time: when(texts, status!.failure!.at), reason: texts.t(`settings.accounts.pop3Relay.reason.${status!.failure!.reason}`) })}</p>`
    : '';
  return html`<section class="acc-card" data-role="account-pop3-relay" data-state="${state}"><p>${success}</p>${failure}</section>`;
}

function field(id: string, label: string, input: SafeHtml, hint?: string): SafeHtml {
  return html`<div class="settings-field"><label for="${id}">${label}</label>${input}${hint ? html`<small class="settings-help">${hint}</small>` : ''}</div>`;
}

function identityForm(texts: Texts, entry: AccountEntry, state: AccountsSectionState): SafeHtml {
  const t = texts.t;
  const id = entry.account.id;
  const errors = state.identityErrors?.accountId === id ? state.identityErrors : null;
  const typed = errors?.typed ?? identityTexts(entry.identity);
  const bad = (name: keyof typeof typed) => (errors?.invalidFields.includes(name) ? html` aria-invalid="true" aria-describedby="acc-identity-error"` : html``);
  const identity = entry.identity;
  const aliasCount = Array.isArray(identity['aliases']) ? identity['aliases'].length : 0;
  const copies = (Array.isArray(identity['autoCc']) ? identity['autoCc'].length : 0) + (Array.isArray(identity['autoBcc']) ? identity['autoBcc'].length : 0);
  const summary = [
    aliasCount ? t('settings.accounts.summary.aliases', { count: aliasCount }) : '',
    typeof identity['replyTo'] === 'string' && identity['replyTo'] ? t('settings.accounts.summary.replyTo', { address: identity['replyTo'] }) : '',
    copies ? t('settings.accounts.summary.copies', { count: copies }) : '',
  ].filter(Boolean).join(' · ') || t('settings.accounts.summary.sendingDefault');
  const error = errors ? html`<p class="acc-errors" role="alert" id="acc-identity-error">${t('settings.accounts.identity.aliases.invalid', { lines: errors.invalidLines.join(', ') })}</p>` : '';
  return html`<form class="settings-form" data-form="settings.account.identity" data-account-id="${id}" data-key="identity:${id}" novalidate>${error}<details class="acc-section" data-persist-key="${`accounts-identity-${id}`}" open><summary>${t('settings.accounts.section.identity')}</summary>${field('acc-identity-color', t('settings.accounts.identity.color.label'), html`<input type="color" id="acc-identity-color" name="color" value="${shownColour(identity.color)}">`)}${field('acc-identity-fromName', t('settings.accounts.identity.fromName.label'), html`<input id="acc-identity-fromName" name="fromName" value="${str(identity['fromName'])}">`)}${signatureSelects(texts, identity)}<button type="submit" class="acc-btn">${t('settings.accounts.identity.save')}</button></details><details class="acc-section" data-persist-key="${`accounts-sending-${id}`}"${errors ? html` open` : ''}><summary>${t('settings.accounts.section.sending')} · ${summary}</summary>${field('acc-identity-aliases', t('settings.accounts.identity.aliases.label'), html`<textarea id="acc-identity-aliases" name="aliases" rows="3"${bad('aliases')}>${typed.aliases}</textarea>`, t('settings.accounts.identity.aliases.hint'))}${field('acc-identity-replyTo', t('settings.accounts.identity.replyTo.label'), html`<input id="acc-identity-replyTo" name="replyTo" type="email" value="${typed.replyTo}"${bad('replyTo')}>`)}${field('acc-identity-autoCc', t('settings.accounts.identity.autoCc.label'), html`<input id="acc-identity-autoCc" name="autoCc" value="${typed.autoCc}"${bad('autoCc')}>`)}${field('acc-identity-autoBcc', t('settings.accounts.identity.autoBcc.label'), html`<input id="acc-identity-autoBcc" name="autoBcc" value="${typed.autoBcc}"${bad('autoBcc')}>`, t('settings.accounts.identity.autoCopies.hint'))}<button type="submit" class="acc-btn">${t('settings.accounts.sending.save')}</button></details></form>`;
}

function foldersForm(texts: Texts, entry: AccountEntry): SafeHtml {
  const t = texts.t;
  const chosen = Object.keys(entry.specialFolderOverrides).length;
  const summary = chosen ? t('settings.accounts.summary.foldersChosen', { count: chosen }) : t('settings.accounts.summary.foldersAuto');
  const fields = SPECIAL_USES.map((use) => field(`acc-folder-${use}`, t(`settings.accounts.specialFolders.${use}`), html`<input id="acc-folder-${use}" name="${use}" value="${entry.specialFolderOverrides[use] ?? ''}">`));
  return html`<details class="acc-section" data-persist-key="${`accounts-folders-${entry.account.id}`}"><summary>${t('settings.accounts.section.folders')} · ${summary}</summary><form class="settings-form" data-form="settings.account.specialFolders" data-account-id="${entry.account.id}" data-key="folders:${entry.account.id}" novalidate><fieldset class="settings-fieldset"><legend>${t('settings.accounts.specialFolders.legend')}</legend>${joinHtml(fields)}</fieldset><button type="submit" class="acc-btn">${t('settings.accounts.specialFolders.save')}</button></form></details>`;
}

function vacationBlock(texts: Texts, entry: AccountEntry, v: VacationState | undefined): SafeHtml {
  const t = texts.t;
  const id = entry.account.id;
  const read = v?.responder !== undefined && v.status !== 'loading';
  const summary = read ? ` · ${t(v!.responder!.enabled ? 'settings.accounts.summary.vacationOn' : 'settings.accounts.summary.vacationOff')}` : '';
  const statusText = !v ? '' : v.status === 'loading' ? t('settings.accounts.vacation.status.loading') : v.status === 'saving' ? t('settings.accounts.vacation.status.saving') : v.status === 'saved' ? t('settings.accounts.vacation.status.saved') : v.status === 'failed' ? t(`settings.accounts.vacation.error.${v.reason ?? 'failed'}`) : v.invalid.length ? v.invalid.map((k) => t(`settings.accounts.vacation.invalid.${k}`)).join(' ') : '';
  const status = html`<p class="acc-status" data-role="vacation-status" data-status="${v?.status ?? ''}" role="${v?.status === 'failed' || v?.invalid.length ? 'alert' : 'status'}">${statusText}</p>`;
  const loadButton = !read || v?.status === 'failed'
    ? html`<button type="button" class="acc-btn" data-action="settings.account.vacation.load" data-account-id="${id}"${v?.status === 'loading' ? html` disabled aria-busy="true"` : ''}>${t(v?.status === 'failed' ? 'settings.accounts.vacation.retry' : 'settings.accounts.vacation.open')}</button>`
    : '';
  let form: SafeHtml = html``;
  if (read) {
    const r = v!.responder!;
    const bad = (k: 'message' | 'dates' | 'days') => (v!.invalid.includes(k) ? html` aria-invalid="true"` : html``);
    const subject = v!.unsupported.includes('subject') ? '' : field('acc-vacation-subject', t('settings.accounts.vacation.subject.label'), html`<input id="acc-vacation-subject" name="subject" maxlength="200" value="${r.subject}">`);
    const days = v!.unsupported.includes('days')
      ? html`<input type="hidden" name="days" value="${Number.isFinite(r.days) ? String(r.days) : '7'}">`
      : field('acc-vacation-days', t('settings.accounts.vacation.days.label'), html`<input id="acc-vacation-days" name="days" type="number" min="1" max="30" value="${Number.isFinite(r.days) ? String(r.days) : ''}"${bad('days')}>`);
    form = html`<form class="settings-form" data-form="settings.account.vacation" data-account-id="${id}" data-key="vacation:${id}" novalidate><fieldset class="settings-fieldset"><legend>${t('settings.accounts.vacation.legend')}</legend><p class="settings-help">${t('settings.accounts.vacation.help')}</p><label class="settings-check"><input type="checkbox" name="enabled"${r.enabled ? html` checked` : ''}> ${t('settings.accounts.vacation.enabled.label')}</label><div class="acc-grid2">${field('acc-vacation-start', t('settings.accounts.vacation.startDate.label'), html`<input id="acc-vacation-start" name="startDate" type="date" value="${r.startDate ?? ''}"${bad('dates')}>`)}${field('acc-vacation-end', t('settings.accounts.vacation.endDate.label'), html`<input id="acc-vacation-end" name="endDate" type="date" value="${r.endDate ?? ''}"${bad('dates')}>`)}</div><small class="settings-help">${t('settings.accounts.vacation.dates.help')}</small>${subject}${field('acc-vacation-message', t('settings.accounts.vacation.message.label'), html`<textarea id="acc-vacation-message" name="message" rows="6"${bad('message')}>${r.message}</textarea>`)}${days}<button type="submit" class="acc-btn acc-primary"${v!.status === 'saving' ? html` disabled aria-busy="true"` : ''}>${t('settings.accounts.vacation.save')}</button></fieldset></form>`;
  }
  return html`<details class="acc-section" data-role="account-vacation" data-persist-key="${`accounts-vacation-${id}`}"${v ? html` open` : ''}><summary>${t('settings.accounts.section.vacation')}${summary}</summary>${loadButton}${form}${status}</details>`;
}

function meetingBlock(texts: Texts, model: AccountsViewModel, entry: AccountEntry): SafeHtml {
  const t = texts.t;
  const id = entry.account.id;
  const op = model.state.meeting?.accountId === id ? model.state.meeting : null;
  const busy = op?.status === 'pending' || op?.status === 'withdrawing';
  const status = op ? html`<p data-role="account-meeting-response-status" role="${busy ? 'status' : 'alert'}" data-status="${op.status}">${t(`settings.accounts.meetingResponse.${op.status}`)}</p>` : '';
  if (entry.account['meetingResponse'] === true) {
    const withdraw = model.withdrawOffered ? html`<button type="button" class="acc-btn" data-action="settings.account.meetingResponse.withdraw" data-account-id="${id}"${busy ? html` disabled aria-busy="true"` : ''}>${t('settings.accounts.meetingResponse.withdraw')}</button><p class="settings-help">${t('settings.accounts.meetingResponse.withdraw.help')}</p>` : '';
    return html`<section class="acc-card" data-role="account-meeting-response"><p>${t('settings.accounts.meetingResponse.active')}</p>${withdraw}${status}</section>`;
  }
  if (!meetingResponseOffered(entry, model.state.oauthProviders)) return html``;
  return html`<section class="acc-card" data-role="account-meeting-response"><button type="button" class="acc-btn" data-action="settings.account.meetingResponse.request" data-account-id="${id}"${busy ? html` disabled aria-busy="true"` : ''}>${t('settings.accounts.meetingResponse.request')}</button><p class="settings-help">${t('settings.accounts.meetingResponse.request.help')}</p>${status}</section>`;
}

function detail(texts: Texts, model: AccountsViewModel, entry: AccountEntry): SafeHtml {
  const t = texts.t;
  const id = entry.account.id;
  const index = model.accounts.findIndex((e) => e.account.id === id);
  const pop3 = entry.account['protocol'] === 'pop3' ? pop3Block(texts, model.state.pop3[id]) : '';
  return html`<article class="acc-detail" data-role="account-detail" data-account-id="${id}"><h3>${nameOf(entry)} — ${str(entry.account['email'])}</h3>${stateCard(texts, entry, model.health)}${pop3}<div class="acc-row"><button type="button" class="acc-btn" data-action="settings.account.moveUp" data-account-id="${id}"${index <= 0 ? html` disabled` : ''}>${t('settings.accounts.moveUp')}</button><button type="button" class="acc-btn" data-action="settings.account.moveDown" data-account-id="${id}"${index >= model.accounts.length - 1 ? html` disabled` : ''}>${t('settings.accounts.moveDown')}</button></div>${meetingBlock(texts, model, entry)}<label class="settings-check"><input type="checkbox" role="switch" data-action="settings.account.toggleUnifiedInbox" data-account-id="${id}"${entry.includeInUnifiedInbox ? html` checked` : ''}> ${t('settings.accounts.unifiedInbox.label')}</label>${identityForm(texts, entry, model.state)}${foldersForm(texts, entry)}${model.vacationOffered ? vacationBlock(texts, entry, model.state.vacation[id]) : ''}<div class="acc-danger"><button type="button" class="acc-btn" data-variant="danger" data-action="settings.account.remove" data-account-id="${id}">${t('settings.accounts.remove')}</button></div></article>`;
}

export function accountsSectionView(texts: Texts, model: AccountsViewModel): SafeHtml {
  const t = texts.t;
  const add = model.canAdd ? html`<button type="button" class="acc-btn acc-primary" data-action="settings.account.setup.open">${t('settings.accounts.add.title')}</button>` : '';
  const title = html`<h2 class="settings-section-title" id="settings-section-title">${t('settings.nav.accounts')}</h2>`;
  if (!model.accounts.length) {
    return html`<div class="acc-settings" data-component="account-settings">${title}<p data-role="accounts-empty">${t('settings.accounts.empty')}</p>${add}</div>`;
  }
  const draggable = model.accounts.length >= 2;
  const rows = model.accounts.map((e) => {
    const current = model.selected?.account.id === e.account.id;
    return html`<li class="acc-account-row" data-key="${e.account.id}" data-role="account-row" data-account-id="${e.account.id}"${draggable ? html` draggable="true"` : ''}><button type="button" class="acc-entry-button" data-action="settings.account.open" data-account-id="${e.account.id}"${current ? html` aria-current="true"` : ''}><span class="acc-badge" aria-hidden="true">${[...nameOf(e)][0]?.toUpperCase() ?? ''}</span><span class="acc-entry-name">${nameOf(e)}</span> <span class="acc-muted">${str(e.account['email'])}</span></button></li>`;
  });
  return html`<div class="acc-settings" data-component="account-settings">${title}<ul class="acc-account-list" data-role="account-list">${joinHtml(rows)}</ul>${add}${model.selected ? detail(texts, model, model.selected) : ''}</div>`;
}
