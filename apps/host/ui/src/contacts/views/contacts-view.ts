// The contacts panel as one pure function of the texts and the model: the sidebar (title, search,
// groups, list, options) and the main area (form, card or empty state).
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import { GROUP_NAME_MAX } from '../contacts-controller';
import { duplicateBannerView, duplicatesDialogView } from './duplicates-view';
import { ALERT_CONTACT_NOTICES, CONTACTS_SORTS, groupCounts, listedContacts, type ContactFormOpener, type ContactsModel } from '../contacts-model';
import type { ContactFormValues } from '../form';
import type { ContactRecord } from '../model';
import { addressBooksView } from './sources-view';

const attr = (on: boolean, name: string): string => (on ? ` ${name}` : '');

/** ` data-autofocus` on the control that opened the form once the form has closed. */
function returnsFocus(model: ContactsModel, action: ContactFormOpener['action'], contactId: string | null = null, inMain = false): string {
  const o = model.formOpener;
  return attr(!model.form && o !== null && o.action === action && o.contactId === contactId && o.inMain === inMain, 'data-autofocus');
}

function noticeView(texts: Texts, model: ContactsModel): SafeHtml {
  const n = model.notice;
  if (!n) return html``;
  const key = n.kind === 'duplicate' ? 'contacts.quickAdd.alreadyExists' : n.kind === 'imported' && (n.skipped ?? 0) > 0 ? 'contacts.notice.importedSkipped' : `contacts.notice.${n.kind}`;
  const role = ALERT_CONTACT_NOTICES.has(n.kind) ? 'alert' : 'status';
  const undo = n.kind === 'merged' && model.canUndoMerge ? html` <button type="button" data-action="contacts.duplicates.undo"${attr(model.pending, 'disabled')}>${texts.t('contacts.duplicates.undo')}</button>` : '';
  return html`<p class="contacts-notice" data-role="contacts-notice" data-kind="${n.kind}" role="${role}">${texts.t(key, { count: n.count ?? 0, skipped: n.skipped ?? 0 })}${undo}</p>`;
}

function initials(name: string): string {
  const words = name.replace(/@.*/, '').split(/[\s._-]+/).filter(Boolean);
  return words.slice(0, 2).map((w) => w.charAt(0).toUpperCase()).join('') || '?';
}

function tone(c: ContactRecord): number {
  let h = 0;
  for (const ch of `${c.displayName}${c.emails[0]?.address ?? ''}`) h = (h * 31 + ch.charCodeAt(0)) >>> 0;
  return h % 8;
}

function avatar(c: ContactRecord): SafeHtml {
  if (c.photo && /^data:image\//.test(c.photo)) return html`<img class="contacts-avatar" src="${c.photo}" alt="">`;
  return html`<span class="contacts-avatar" data-tone="${tone(c)}" aria-hidden="true">${initials(c.displayName)}</span>`;
}

export function roleLine(c: ContactRecord): string {
  return [c.jobTitle, c.department, c.organization].map((s) => s?.trim()).filter(Boolean).join(' · ');
}

function addressWithBreak(address: string): SafeHtml {
  const at = address.indexOf('@');
  return at < 0 ? html`${address}` : html`${address.slice(0, at + 1)}<wbr>${address.slice(at + 1)}`;
}

function listView(texts: Texts, model: ContactsModel): SafeHtml {
  const rows = listedContacts(model, texts.locale);
  if (!rows.length) {
    const key = model.groupFilter && !model.query.trim() ? 'contacts.group.empty' : 'contacts.search.noResults';
    return html`<p class="contacts-empty" data-role="contacts-list-empty">${model.contacts.length ? texts.t(key) : ''}</p>`;
  }
  const items = rows.map(({ contact: c, heading }) => {
    const checked = model.checkedIds.includes(c.id);
    const role = roleLine(c);
    const first = c.emails[0]?.address;
    return html`${heading ? html`<li class="contacts-heading" role="presentation" data-role="contacts-heading">${heading}</li>` : ''}<li><button type="button" class="contacts-row" data-action="contacts.select" data-contact-id="${c.id}" aria-current="${String(model.selectedId === c.id)}"${checked ? html` data-checked="true"` : ''}${returnsFocus(model, 'contacts.select', c.id)}>${avatar(c)}<span class="contacts-row-text"><span class="contacts-row-name">${c.displayName}</span>${first ? html`<span class="contacts-row-address">${addressWithBreak(first)}</span>` : ''}${role ? html`<span class="contacts-row-role">${role}</span>` : ''}</span>${c.source === 'collected' ? html`<span class="contacts-badge">${texts.t('contacts.source.collected')}</span>` : ''}${checked ? html`<span class="ql-visually-hidden">${texts.t('contacts.list.checked')}</span>` : ''}</button></li>`;
  });
  return html`<ul class="contacts-list" data-role="contacts-list" aria-label="${texts.t('app.contacts.title')}">${joinHtml(items)}</ul>`;
}

function groupsView(texts: Texts, model: ContactsModel): SafeHtml {
  const disabled = attr(model.pending, 'disabled');
  const entry = (id: string, name: string, count: number): SafeHtml =>
    html`<li><button type="button" data-action="contacts.filterGroup" data-group-id="${id}" aria-pressed="${String((model.groupFilter ?? '') === id)}"${disabled}>${name} <span class="contacts-count">${count}</span></button></li>`;
  const groups = groupCounts(model, texts.locale);
  const current = groups.find((g) => g.group.id === model.groupFilter);
  const tools = current
    ? html`<div class="contacts-group-tools">${model.canCompose && current.count ? html`<button type="button" data-action="contacts.group.compose">${texts.t('contacts.group.compose')}</button><button type="button" data-action="contacts.group.composeBcc">${texts.t('contacts.group.composeBcc')}</button>` : ''}<button type="button" data-action="contacts.renameGroup">${texts.t('contacts.group.rename')}</button><button type="button" data-action="contacts.deleteGroup">${texts.t('contacts.group.delete')}</button></div>`
    : html``;
  return html`<nav class="contacts-groups" aria-label="${texts.t('contacts.groups.label')}"><ul>${entry('', texts.t('contacts.groups.all'), model.contacts.length)}${joinHtml(groups.map((g) => entry(g.group.id, g.group.name, g.count)))}</ul>${tools}</nav>`;
}

function groupEditorView(texts: Texts, model: ContactsModel): SafeHtml {
  const e = model.groupEditor;
  if (!e) return html``;
  const title = texts.t(e.groupId ? 'contacts.group.rename' : 'contacts.group.form.title');
  return html`<div class="contacts-dialog" role="dialog" aria-modal="true" aria-labelledby="contacts-group-title" data-role="contacts-group-editor"><form data-form="contactGroup" novalidate><h2 id="contacts-group-title">${title}</h2><label>${texts.t('contacts.group.form.name')} <input type="text" name="name" value="${e.name}" maxlength="${GROUP_NAME_MAX}" required data-autofocus${e.invalid ? html` aria-invalid="true"` : ''}></label><div class="contacts-buttons"><button type="submit">${texts.t(e.groupId ? 'contacts.group.form.renameSubmit' : 'contacts.group.form.submit')}</button><button type="button" data-action="contacts.cancelGroup">${texts.t('contacts.cancel')}</button></div></form></div>`;
}

function optionsView(texts: Texts, model: ContactsModel): SafeHtml {
  const d = attr(model.pending, 'disabled');
  const open = Boolean(model.carddav.form || model.carddav.found || model.directories.form);
  const collected = model.contacts.filter((c) => c.source === 'collected').length;
  const exportable = model.contacts.some((c) => c.source !== 'collected');
  const sort = html`<form data-form="contactsSort"><label>${texts.t('contacts.sort.label')} <select name="sort" data-submit-on-change${d}>${joinHtml(CONTACTS_SORTS.map((s) => html`<option value="${s}"${attr(model.sort === s, 'selected')}>${texts.t(`contacts.sort.${s}`)}</option>`))}</select></label></form>`;
  const transfer = html`${model.canImport ? html`<button type="button" data-action="contacts.import"${d}>${texts.t('contacts.import.button')}</button>` : ''}${model.canExport && exportable ? html`<button type="button" data-action="contacts.export"${d}>${texts.t('contacts.export.button')}</button><button type="button" data-action="contacts.export.csv"${d}>${texts.t('contacts.export.csv.button')}</button>` : ''}${model.canPrint ? html`<button type="button" data-action="contacts.print"${d}>${texts.t('contacts.print')}</button>` : ''}`;
  const duplicates = model.contacts.length > 1 ? html`<button type="button" data-action="contacts.duplicates"${d}>${texts.t('contacts.duplicates.button')}</button>` : '';
  const upkeep = html`${duplicates}${collected ? html`<button type="button" data-action="contacts.purge"${d}>${texts.t('contacts.purge.button', { count: collected })}</button>` : ''}`;
  return html`<details class="contacts-options" data-role="contacts-options" data-key="contacts-options" data-keep-open${attr(open, 'open')}><summary>${texts.t('app.panel.options')}</summary>${sort}<button type="button" data-action="contacts.newGroup"${d}>${texts.t('contacts.groups.new')}</button><div class="contacts-buttons">${transfer}</div><div class="contacts-buttons">${upkeep}</div>${addressBooksView(texts, model)}</details>`;
}

function selectionView(texts: Texts, model: ContactsModel): SafeHtml {
  if (model.checkedIds.length < 2) return html``;
  return html`<div class="contacts-selection" role="status" data-role="contacts-selection"><p>${texts.t('contacts.selection.count', { count: model.checkedIds.length })}</p><button type="button" data-action="contacts.mergeSelected"${attr(model.pending, 'disabled')}>${texts.t('contacts.selection.merge')}</button><button type="button" data-action="contacts.selection.clear">${texts.t('contacts.selection.clear')}</button></div>`;
}

function sidebarView(texts: Texts, model: ContactsModel): SafeHtml {
  const banner = model.associate
    ? html`<div class="contacts-banner" role="status" data-role="contacts-associate"><p>${texts.t('contacts.associate.banner', { name: model.associate.values.displayName || model.associate.values.primaryEmail })}</p><button type="button" data-action="contacts.associate.cancel">${texts.t('contacts.cancel')}</button></div>`
    : html``;
  return html`<aside class="contacts-sidebar"><div class="contacts-title"><h1 id="contacts-heading">${texts.t('app.contacts.title')}</h1><button type="button" data-action="contacts.new" aria-label="${texts.t('contacts.form.title')}" title="${texts.t('contacts.form.title')}"${attr(model.pending, 'disabled')}${returnsFocus(model, 'contacts.new')}>+</button></div><input type="search" data-role="contact-search" value="${model.query}" placeholder="${texts.t('contacts.search.label')}" aria-label="${texts.t('contacts.search.label')}">${groupsView(texts, model)}${banner}${duplicateBannerView(texts, model)}${selectionView(texts, model)}${listView(texts, model)}${optionsView(texts, model)}</aside>`;
}

const labelOf = (texts: Texts, label: string | null, kinds: readonly string[]): string => {
  const l = (label ?? '').trim().toLowerCase();
  return kinds.includes(l) ? texts.t(`contacts.type.${l}`) : (label ?? '').trim();
};

function birthdayText(texts: Texts, birthday: string): string {
  const noYear = birthday.startsWith('--');
  const date = new Date(`${noYear ? '2000' : birthday.slice(0, 4)}-${birthday.slice(-5)}T00:00:00Z`);
  if (Number.isNaN(date.getTime())) return birthday;
  const o: Intl.DateTimeFormatOptions = noYear ? { day: 'numeric', month: 'long', timeZone: 'UTC' } : { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' };
  return new Intl.DateTimeFormat(texts.locale, o).format(date);
}

function confirmView(texts: Texts, model: ContactsModel, name: string): SafeHtml {
  if (!model.confirm) return html``;
  const [key, action] = model.confirm === 'delete'
    ? ['contacts.delete.confirm', 'contacts.confirmDelete']
    : model.confirm === 'deleteGroup' ? ['contacts.group.delete.confirm', 'contacts.confirmDeleteGroup'] : ['contacts.purge.confirm', 'contacts.confirmPurge'];
  const count = model.contacts.filter((c) => c.source === 'collected').length;
  return html`<div class="contacts-dialog" role="alertdialog" aria-modal="true" aria-labelledby="contacts-confirm-text" data-role="contacts-confirm"><p id="contacts-confirm-text">${texts.t(key, { name, count })}</p><div class="contacts-buttons"><button type="button" data-action="contacts.cancel" data-autofocus>${texts.t('contacts.cancel')}</button><button type="button" data-action="${action}">${texts.t('contacts.delete.confirmButton')}</button></div></div>`;
}

function cardView(texts: Texts, model: ContactsModel, c: ContactRecord): SafeHtml {
  const role = roleLine(c);
  const fields: SafeHtml[] = [];
  const row = (label: string, value: SafeHtml | string): void => void fields.push(html`<dt>${label}</dt><dd>${value}</dd>`);
  c.emails.forEach((e, i) => {
    const type = labelOf(texts, e.label, ['work', 'home']);
    const write = model.canCompose ? html` <button type="button" data-action="contacts.compose" data-contact-id="${c.id}" data-address="${e.address}" aria-label="${texts.t('contacts.compose')} – ${e.address}">${texts.t('contacts.compose')}</button>` : '';
    row(`${texts.t(i === 0 ? 'contacts.form.primaryEmail.label' : 'contacts.card.otherEmails')}${type ? ` (${type})` : ''}`, html`${addressWithBreak(e.address)}${write}`);
  });
  for (const p of c.phones) {
    const type = labelOf(texts, p.label, ['cell', 'work', 'home', 'fax']);
    row(`${texts.t('contacts.card.phone')}${type ? ` (${type})` : ''}`, p.number);
  }
  if (c.nickname) row(texts.t('contacts.form.nickname.label'), c.nickname);
  if (c.website) row(texts.t('contacts.form.website.label'), c.website);
  if (c.postalAddress) {
    const a = c.postalAddress;
    row(texts.t('contacts.card.postalAddress'), html`<span class="contacts-multiline">${[a.street, [a.postalCode, a.locality].filter(Boolean).join(' '), a.region, a.country].filter(Boolean).join('\n')}</span>`);
  }
  if (c.birthday) row(texts.t('contacts.form.birthday.label'), birthdayText(texts, c.birthday));
  const groups = model.groups.filter((g) => g.contactIds.includes(c.id)).map((g) => g.name);
  if (groups.length) row(texts.t('contacts.card.groups'), groups.join(', '));
  if (c.notes) row(texts.t('contacts.form.notes.label'), html`<span class="contacts-multiline">${c.notes}</span>`);
  const d = attr(model.pending, 'disabled');
  const actions = html`${model.canCompose && c.emails.length ? html`<button type="button" data-action="contacts.compose" data-contact-id="${c.id}">${texts.t('contacts.compose')}</button>` : ''}${model.canSendCard ? html`<button type="button" data-action="contacts.sendCard">${texts.t('contacts.sendCard')}</button>` : ''}<button type="button" data-action="contacts.edit"${d}${returnsFocus(model, 'contacts.edit', c.id, true)}>${texts.t('contacts.edit.title')}</button><button type="button" data-action="contacts.delete" data-contact-id="${c.id}"${d}>${texts.t('contacts.delete')}</button>`;
  return html`<article class="contacts-card" data-role="contact-card" aria-labelledby="contact-card-name"><button type="button" class="contacts-back" data-action="contacts.list">${texts.t('contacts.groups.all')}</button><header>${avatar(c)}<h2 id="contact-card-name">${c.displayName}</h2>${role ? html`<p>${role}</p>` : ''}</header><div class="contacts-buttons">${actions}</div><dl>${joinHtml(fields)}</dl>${model.confirm === 'delete' ? confirmView(texts, model, c.displayName) : ''}</article>`;
}

function field(texts: Texts, model: ContactsModel, name: keyof ContactFormValues & string, value: string, type = 'text', extra: SafeHtml | '' = ''): SafeHtml {
  const invalid = model.form?.errors.some((e) => e.field === name);
  return html`<label class="contacts-field">${texts.t(`contacts.form.${name}.label`)} <input type="${type}" name="${name}" value="${value}"${invalid ? html` aria-invalid="true"` : ''}${extra ? html` ${extra}` : ''}></label>`;
}

function typeSelect(texts: Texts, name: string, value: string, kinds: readonly string[]): SafeHtml {
  const l = value.trim().toLowerCase();
  const custom = l && !kinds.includes(l) ? html`<option value="${value}" selected>${value}</option>` : '';
  return html`<select name="${name}" aria-label="${texts.t('contacts.form.type.label')}">${joinHtml(kinds.map((k) => html`<option value="${k}"${attr(l === k, 'selected')}>${texts.t(`contacts.type.${k}`)}</option>`))}<option value=""${attr(!l, 'selected')}>${texts.t('contacts.type.none')}</option>${custom}</select>`;
}

function formView(texts: Texts, model: ContactsModel): SafeHtml {
  const form = model.form!;
  const v = form.values;
  const f = (name: keyof ContactFormValues & string, type = 'text', extra: SafeHtml | '' = ''): SafeHtml => field(texts, model, name, String(v[name] ?? ''), type, extra);
  const errors = form.errors.length
    ? html`<div role="alert" data-role="contact-form-errors" data-key="contact-form-errors"><p>${texts.t('contacts.form.invalid')}</p><ul>${joinHtml([...new Set(form.errors.map((e) => e.messageKey))].map((k) => html`<li>${texts.t(k)}</li>`))}</ul></div>`
    : html``;
  const emailRows = [...v.additionalEmails, { address: '', label: '' }];
  const phoneRows = [...v.phones, { number: '', label: '' }];
  const otherInvalid = form.errors.some((e) => e.field === 'additionalEmails');
  const photo = model.canChoosePhoto
    ? html`<div class="contacts-photo">${v.photo ? html`<img class="contacts-avatar" src="${v.photo}" alt="">` : ''}<button type="button" data-action="contacts.photo.choose">${texts.t(v.photo ? 'contacts.photo.change' : 'contacts.photo.choose')}</button>${v.photo ? html`<button type="button" data-action="contacts.photo.remove">${texts.t('contacts.photo.remove')}</button>` : ''}</div>`
    : html``;
  const groupBoxes = model.groups.length
    ? html`<fieldset><legend>${texts.t('contacts.card.groups')}</legend>${joinHtml(groupCounts(model, texts.locale).map(({ group }) => html`<label><input type="checkbox" name="group:${group.id}"${attr(form.groupIds.includes(group.id), 'checked')}> ${group.name}</label>`))}</fieldset>`
    : html``;
  const title = texts.t(model.editing ? 'contacts.edit.title' : 'contacts.form.title');
  const selectedId = model.editing ? model.selectedId : null;
  return html`<form class="contacts-form" data-form="contact" data-role="contact-form" data-key="contact:${selectedId ?? ''}" aria-labelledby="contact-form-title" novalidate><h2 id="contact-form-title">${title}</h2>${errors}${photo}<div class="contacts-grid">${f('namePrefix')}${f('givenName', 'text', html`autocomplete="off" data-autofocus`)}${f('familyName')}${f('nameSuffix')}${f('displayName')}${f('nickname')}</div><div class="contacts-grid">${f('primaryEmail', 'email')}<label class="contacts-field">${texts.t('contacts.form.type.label')} ${typeSelect(texts, 'primaryEmailLabel', v.primaryEmailLabel, ['work', 'home'])}</label></div><fieldset><legend>${texts.t('contacts.card.otherEmails')}</legend>${joinHtml(emailRows.map((e, i) => html`<div class="contacts-row-field"><input type="email" name="email:${i}" value="${e.address}" aria-label="${texts.t('contacts.card.otherEmails')}"${otherInvalid ? html` aria-invalid="true"` : ''}>${typeSelect(texts, `emailLabel:${i}`, e.label, ['work', 'home'])}</div>`))}</fieldset><fieldset><legend>${texts.t('contacts.card.phone')}</legend>${joinHtml(phoneRows.map((p, i) => html`<div class="contacts-row-field"><input type="tel" name="phone:${i}" value="${p.number}" aria-label="${texts.t('contacts.card.phone')}">${typeSelect(texts, `phoneLabel:${i}`, p.label, ['cell', 'work', 'home', 'fax'])}</div>`))}</fieldset><div class="contacts-grid">${f('organization')}${f('department')}${f('jobTitle')}${f('website', 'url')}</div><fieldset><legend>${texts.t('contacts.card.postalAddress')}</legend><label class="contacts-field">${texts.t('contacts.form.addressStreet.label')} <textarea name="addressStreet" rows="2">${v.addressStreet}</textarea></label><div class="contacts-grid">${f('addressPostalCode')}${f('addressLocality')}${f('addressRegion')}${f('addressCountry')}</div></fieldset><div class="contacts-grid">${f('birthday', 'date')}<label class="contacts-check"><input type="checkbox" name="birthdayNoYear"${attr(v.birthdayNoYear, 'checked')}> ${texts.t('contacts.form.birthday.noYear')}</label></div><label class="contacts-field">${texts.t('contacts.form.notes.label')} <textarea name="notes" rows="4">${v.notes}</textarea></label>${groupBoxes}<div class="contacts-buttons"><button type="submit"${attr(model.pending, 'disabled')}>${texts.t('contacts.form.submit')}</button><button type="button" data-action="contacts.closeForm">${texts.t('contacts.cancel')}</button>${selectedId ? html`<button type="button" data-action="contacts.delete" data-contact-id="${selectedId}">${texts.t('contacts.delete')}</button>` : ''}</div>${model.confirm === 'delete' ? confirmView(texts, model, v.displayName) : ''}</form>`;
}

function mainView(texts: Texts, model: ContactsModel): SafeHtml {
  const selected = model.contacts.find((c) => c.id === model.selectedId);
  const state = model.form ? 'form' : selected ? 'card' : 'empty';
  const body = model.form
    ? formView(texts, model)
    : selected
      ? cardView(texts, model, selected)
      : model.contacts.length
        ? html`<p class="contacts-empty">${texts.t('contacts.card.empty')}</p>`
        : html`<div class="contacts-empty"><p>${texts.t('app.contacts.empty')}</p><button type="button" data-action="contacts.new"${returnsFocus(model, 'contacts.new', null, true)}>${texts.t('contacts.form.title')}</button></div>`;
  const groupConfirm = model.confirm === 'deleteGroup' || model.confirm === 'purge'
    ? confirmView(texts, model, model.groups.find((g) => g.id === model.groupFilter)?.name ?? '')
    : html``;
  return html`<div class="contacts-main" data-role="contacts-main" data-state="${state}">${noticeView(texts, model)}${body}${groupConfirm}</div>`;
}

export function contactsView(texts: Texts, model: ContactsModel): SafeHtml {
  return html`<section class="contacts" data-panel="contacts" aria-labelledby="contacts-heading"${model.pending ? html` aria-busy="true"` : ''}>${sidebarView(texts, model)}${mainView(texts, model)}${groupEditorView(texts, model)}${duplicatesDialogView(texts, model)}</section>`;
}
