// The duplicates dialog (each proposed group with its reason, its members, the card after the
// merge and what the merge sets aside) and the suggestion banner. Pure.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { ContactsModel } from '../contacts-model';
import { mergeContacts, type DuplicateGroup } from '../duplicates';
import type { ContactRecord } from '../model';

function memberView(texts: Texts, c: ContactRecord, primary: boolean): SafeHtml {
  const badges = [
    primary ? html`<span class="contacts-badge" data-role="duplicate-primary">${texts.t('contacts.duplicates.primary')}</span>` : html``,
    c.source === 'collected' ? html`<span class="contacts-badge">${texts.t('contacts.source.collected')}</span>` : html``,
    c.source === 'carddav' ? html`<span class="contacts-badge">${texts.t('contacts.source.carddav')}</span>` : html``,
  ];
  return html`<li><strong>${c.displayName}</strong> <span class="contacts-row-address">${c.emails.map((e) => e.address).join(', ')}</span> ${joinHtml(badges)}</li>`;
}

function groupView(texts: Texts, g: DuplicateGroup, index: number, pending: boolean): SafeHtml {
  const { t } = texts;
  const result = mergeContacts(g.contacts);
  const fieldName = (f: 'displayName' | 'organization'): string => t(`contacts.form.${f}.label`);
  const m = result.merged;
  const preview = [
    m.displayName,
    m.emails.map((e) => e.address).join(', '),
    m.phones.map((p) => p.number).join(', '),
    m.organization ?? '',
  ].filter(Boolean);
  return html`<li class="contacts-duplicate" data-role="duplicate-group"><h3>${t(`contacts.duplicates.reason.${g.reason}`, { value: g.value })}</h3><ul class="contacts-duplicate-members">${joinHtml(g.contacts.map((c) => memberView(texts, c, c === result.primary)))}</ul><div class="contacts-duplicate-preview"><h4>${t('contacts.duplicates.preview')}</h4><p>${joinHtml(preview.map((line) => html`<span>${line}</span>`))}</p>${result.conflicts.length ? html`<ul class="contacts-duplicate-conflicts">${joinHtml(result.conflicts.map((c) => html`<li>${t('contacts.duplicates.conflict', { field: fieldName(c.field), kept: c.kept, dropped: c.dropped })}</li>`))}</ul>` : ''}</div><button type="button" data-action="contacts.duplicates.merge" data-duplicate-index="${String(index)}"${pending ? html` disabled` : ''}>${t('contacts.duplicates.merge')}</button></li>`;
}

export function duplicatesDialogView(texts: Texts, model: ContactsModel): SafeHtml {
  const groups = model.duplicates;
  if (!groups || groups.length === 0) return html``;
  const { t } = texts;
  return html`<div class="agenda-dialog contacts-duplicates" role="dialog" aria-modal="true" aria-labelledby="contacts-duplicates-title" data-role="contacts-duplicates"><form><h2 id="contacts-duplicates-title">${t('contacts.duplicates.title')}</h2><p>${t('contacts.duplicates.help')}</p><p role="status">${t('contacts.duplicates.found', { count: groups.length })}</p><ul class="contacts-duplicate-groups">${joinHtml(groups.map((g, i) => groupView(texts, g, i, model.pending)))}</ul><div class="agenda-dialog-buttons">${groups.length > 1 ? html`<button type="button" data-action="contacts.duplicates.mergeAll"${model.pending ? html` disabled` : ''}>${t('contacts.duplicates.mergeAll', { count: groups.length })}</button>` : ''}<button type="button" data-action="contacts.duplicates.close" data-autofocus>${t('contacts.duplicates.close')}</button></div></form></div>`;
}

export function duplicateBannerView(texts: Texts, model: ContactsModel): SafeHtml {
  const count = model.duplicateSuggestion ?? 0;
  if (count <= 0 || model.duplicates) return html``;
  return html`<div class="contacts-banner" role="status" data-role="contacts-duplicate-banner"><p>${texts.t('contacts.duplicates.suggest', { count })}</p><button type="button" data-action="contacts.duplicates">${texts.t('contacts.duplicates.check')}</button><button type="button" data-action="contacts.duplicates.later">${texts.t('contacts.duplicates.later')}</button></div>`;
}
