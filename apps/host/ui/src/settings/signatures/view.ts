// The signatures screen: the list (shared signatures, then each account's own ones with their
// default badges) and the detail form of the selection. Pure.
import { signatureFieldView } from '../../compose/signatures/field';
import { defaultSignature, MAIN, signatureSetOf, signatureText, storedEntries, type SignatureEntry } from '../../compose/signatures/model';
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { AccountEntry } from '../accounts';
import { SHARED, sharedSignatures } from './model';

export interface SignatureSelection {
  id: string;
  accountId?: string;
}

export interface SignaturesState {
  selected: SignatureSelection | null;
  /** The deletion armed by a first click: the shared id, or the account id, "/" and the own id. */
  armed: string | null;
}

const nameOf = (a: AccountEntry): string => String(a.account['displayName'] || a.account['email'] || a.account.id);

function mainEntry(a: AccountEntry): SignatureEntry {
  const html = typeof a.identity['signatureHtml'] === 'string' ? a.identity['signatureHtml'] : '';
  const text = typeof a.identity['signature'] === 'string' ? a.identity['signature'] : '';
  return html ? { id: MAIN, name: '', text, html } : { id: MAIN, name: '', text };
}

/** The own signatures of an account shown in the list: "main" when not empty, then its own entries. */
function ownOf(a: AccountEntry): SignatureEntry[] {
  const main = mainEntry(a);
  const own = storedEntries(a.identity).filter((e) => !e.id.startsWith(SHARED));
  return [...(main.text.trim() !== '' || main.html ? [main] : []), ...own];
}

/** What the detail shows: the selection when valid, else the first shared signature, else a new one. */
export function effectiveSelection(accounts: readonly AccountEntry[], selected: SignatureSelection | null): SignatureSelection {
  const shared = sharedSignatures(accounts);
  if (selected?.accountId) {
    const account = accounts.find((a) => a.account.id === selected.accountId);
    if (account && (selected.id === MAIN || storedEntries(account.identity).some((e) => e.id === selected.id && !e.id.startsWith(SHARED)))) return selected;
  } else if (selected && (selected.id === 'new' || shared.some((s) => s.entry.id === selected.id))) return selected;
  return shared[0] ? { id: shared[0].entry.id } : { id: 'new' };
}

function subtitle(texts: Texts, e: SignatureEntry): string {
  const line = signatureText(e).split('\n').find((l) => l.trim() !== '');
  return line ? line.trim() : texts.t('settings.signatures.imageOnly');
}

function item(texts: Texts, e: SignatureEntry, label: string, current: boolean, extra: SafeHtml, accountId?: string): SafeHtml {
  return html`<li><button type="button" class="ql-signature-item" data-action="settings.signature.select" data-signature-id="${e.id}"${accountId ? html` data-account-id="${accountId}"` : ''} aria-current="${current ? 'true' : 'false'}"><span class="ql-signature-name">${label}</span><small>${subtitle(texts, e)}</small>${extra}</button></li>`;
}

function listView(texts: Texts, accounts: readonly AccountEntry[], sel: SignatureSelection): SafeHtml {
  const t = texts.t;
  const shared = sharedSignatures(accounts);
  const sharedItems = shared.length
    ? html`<ul class="settings-list">${joinHtml(shared.map((s) => item(texts, s.entry, s.entry.name || s.entry.id, !sel.accountId && sel.id === s.entry.id, html`<small>${t('settings.signatures.usedBy', { count: s.accounts.length })}</small>`)))}</ul>`
    : html`<p class="settings-help">${t('settings.signatures.empty')}</p>`;
  const groups = accounts.map((a) => {
    const set = signatureSetOf(a.identity);
    const items = ownOf(a).map((e) => {
      const badges = joinHtml([
        defaultSignature(set, 'new') === e.id ? html`<span class="ql-signature-badge">${t('settings.signatures.badge.new')}</span>` : html``,
        defaultSignature(set, 'reply') === e.id ? html`<span class="ql-signature-badge">${t('settings.signatures.badge.reply')}</span>` : html``,
      ]);
      return item(texts, e, e.id === MAIN ? t('compose.signature.main') : e.name || e.id, sel.accountId === a.account.id && sel.id === e.id, badges, a.account.id);
    });
    return html`<section class="ql-signature-group" data-account-id="${a.account.id}"><h4>${nameOf(a)}</h4><ul class="settings-list">${joinHtml(items)}</ul></section>`;
  });
  return html`<div class="ql-signatures-list" data-role="signatures-list"><div class="ql-signatures-head"><h3>${t('settings.signatures.allTitle')}</h3><button type="button" data-action="settings.signature.select" data-signature-id="new">${t('settings.signatures.new')}</button></div><p class="settings-help">${t('settings.signatures.intro')}</p><section class="ql-signature-group"><h4>${t('settings.signatures.group.shared')}</h4>${sharedItems}</section>${joinHtml(groups)}</div>`;
}

const nameField = (texts: Texts, value: string): SafeHtml =>
  html`<div class="settings-field"><label for="ql-signature-name">${texts.t('settings.signatures.name')}</label><input id="ql-signature-name" name="name" value="${value}" autocomplete="off"></div>`;

function detailView(texts: Texts, accounts: readonly AccountEntry[], sel: SignatureSelection, armed: string | null): SafeHtml {
  const t = texts.t;
  if (sel.accountId) {
    const account = accounts.find((a) => a.account.id === sel.accountId)!;
    const e = sel.id === MAIN ? mainEntry(account) : storedEntries(account.identity).find((x) => x.id === sel.id)!;
    const stored = (key: string): string => (typeof account.identity[key] === 'string' && account.identity[key] !== '' ? String(account.identity[key]) : MAIN);
    const check = (name: string, key: string, label: string): SafeHtml =>
      html`<label class="settings-check"><input type="checkbox" name="${name}"${stored(key) === e.id ? html` checked` : ''}> ${t(label)}</label>`;
    const key = `${account.account.id}/${e.id}`;
    return html`<form class="settings-form" data-form="settings.signature.saveOwn" data-account-id="${account.account.id}" data-signature-id="${e.id}" data-key="signature:${account.account.id}:${e.id}" novalidate><h3>${nameOf(account)} — ${e.id === MAIN ? t('compose.signature.main') : e.name || e.id}</h3>${e.id === MAIN ? '' : nameField(texts, e.name)}${signatureFieldView(texts, { label: t('settings.signatures.text'), text: e.text, html: e.html, owner: account.account.id })}<fieldset class="settings-fieldset"><legend>${t('settings.signatures.defaults')}</legend>${check('defaultNew', 'newMessageSignature', 'settings.signatures.badge.new')}${check('defaultReply', 'replySignature', 'settings.signatures.badge.reply')}</fieldset><div class="ql-signature-actions"><button type="submit">${t('settings.signatures.save')}</button><button type="button" data-variant="danger" data-action="settings.signature.deleteOwn" data-account-id="${account.account.id}" data-signature-id="${e.id}">${armed === key ? t('settings.signatures.deleteOwnConfirm') : t('settings.signatures.delete')}</button></div></form>`;
  }
  const shared = sharedSignatures(accounts).find((s) => s.entry.id === sel.id);
  const e = shared?.entry ?? { id: 'new', name: '', text: '' };
  const boxes = accounts.map((a) => {
    const on = shared ? shared.accounts.includes(a.account.id) : true;
    return html`<label class="settings-check"><input type="checkbox" name="${`account.${a.account.id}`}"${on ? html` checked` : ''}> ${nameOf(a)}</label>`;
  });
  const remove = shared
    ? html`<button type="button" data-variant="danger" data-action="settings.signature.delete" data-signature-id="${e.id}">${armed === e.id ? t('settings.signatures.deleteConfirm') : t('settings.signatures.delete')}</button>`
    : html``;
  return html`<form class="settings-form" data-form="settings.signature.save" data-signature-id="${e.id}" data-key="signature:${e.id}" novalidate><h3>${shared ? e.name || e.id : t('settings.signatures.new')}</h3>${nameField(texts, e.name)}${signatureFieldView(texts, { label: t('settings.signatures.text'), text: e.text, html: e.html, owner: 'shared' })}<fieldset class="settings-fieldset"><legend>${t('settings.signatures.accounts')}</legend>${joinHtml(boxes)}</fieldset><div class="ql-signature-actions"><button type="submit">${t('settings.signatures.save')}</button>${remove}</div></form>`;
}

export function signaturesView(texts: Texts, accounts: readonly AccountEntry[], state: SignaturesState): SafeHtml {
  const sel = effectiveSelection(accounts, state.selected);
  return html`<div class="ql-signatures" data-role="signatures">${listView(texts, accounts, sel)}<div class="ql-signatures-detail" data-role="signature-detail">${detailView(texts, accounts, sel, state.armed)}</div></div>`;
}
