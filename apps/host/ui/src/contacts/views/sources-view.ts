// The address books section of the options: the CardDAV account and the LDAP directories.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { ContactsModel } from '../contacts-model';

function carddavView(texts: Texts, model: ContactsModel): SafeHtml {
  const s = model.carddav;
  const busy = s.status ? html` disabled` : '';
  const status = s.status ? html`<p role="status">${texts.t(s.status === 'syncing' ? 'contacts.carddav.syncing' : 'contacts.carddav.discovering')}</p>` : '';
  const error = s.error ? html`<p role="alert" data-role="carddav-error">${texts.t(s.error === 'invalid' ? 'contacts.carddav.invalid' : `contacts.carddav.error.${s.error}`)}</p>` : '';
  const o = s.outcome;
  const outcome = o
    ? html`<p role="status" data-role="carddav-outcome">${texts.t('contacts.carddav.result', { created: o.created, updated: o.updated, deleted: o.deleted, deletedOnServer: o.deletedOnServer, pushed: o.pushed, failed: o.failed })}</p>${o.groups.created + o.groups.updated + o.groups.deleted + o.groups.pushed > 0 ? html`<p role="status">${texts.t('contacts.carddav.result.groups', o.groups)}</p>` : ''}`
    : '';
  let body: SafeHtml;
  if (s.account) {
    const last = s.account.lastSyncAt
      ? texts.t('contacts.carddav.lastSync', { date: new Intl.DateTimeFormat(texts.locale, { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(s.account.lastSyncAt)) })
      : texts.t('contacts.carddav.neverSynced');
    body = html`<p><strong>${s.account.displayName}</strong></p><p class="contacts-muted">${last}</p><div class="contacts-buttons"><button type="button" data-action="contacts.carddav.sync"${busy}>${texts.t('contacts.carddav.sync')}</button><button type="button" data-action="contacts.carddav.forget"${busy}>${texts.t('contacts.carddav.forget')}</button></div>`;
  } else if (s.found) {
    body = html`<h4>${texts.t('contacts.carddav.found')}</h4><ul class="contacts-directories">${joinHtml(s.found.map((f) => html`<li>${f.displayName} <button type="button" data-action="contacts.carddav.choose" data-carddav-url="${f.url}"${busy}>${texts.t('contacts.carddav.choose')}</button></li>`))}</ul><button type="button" data-action="contacts.carddav.cancel">${texts.t('contacts.cancel')}</button>`;
  } else if (s.form) {
    body = html`<form data-form="carddavServer" novalidate><label>${texts.t('contacts.carddav.serverUrl')} <input type="url" name="serverUrl" value="${s.form.serverUrl}" required data-autofocus${s.error === 'invalid' ? html` aria-invalid="true"` : ''}></label><label>${texts.t('contacts.carddav.username')} <input type="text" name="username" value="${s.form.username}" autocomplete="username" required></label><label>${texts.t('contacts.carddav.password')} <input type="password" name="password" autocomplete="current-password" required></label><div class="contacts-buttons"><button type="submit"${busy}>${texts.t('contacts.carddav.discover')}</button><button type="button" data-action="contacts.carddav.cancel">${texts.t('contacts.cancel')}</button></div></form>`;
  } else {
    body = html`<button type="button" data-action="contacts.carddav.connect">${texts.t('contacts.carddav.connect')}</button>`;
  }
  return html`<section data-role="carddav" aria-labelledby="contacts-carddav-title"><h3 id="contacts-carddav-title">${texts.t('contacts.carddav.title')}</h3><p class="contacts-muted">${texts.t('contacts.carddav.help')}</p>${status}${error}${outcome}${body}</section>`;
}

function directoriesView(texts: Texts, model: ContactsModel): SafeHtml {
  const s = model.directories;
  const items = s.directories.map((d) => {
    const line = [`${d.host}:${d.port}`, texts.t(`contacts.directory.tls.${d.tls.mode}`), d.bindDn ?? texts.t('contacts.directory.anonymous')].join(' · ');
    const test = s.test?.id === d.id
      ? html`<p role="${s.test.reason ? 'alert' : 'status'}" data-role="directory-test">${texts.t(s.test.reason ? `contacts.directory.error.${s.test.reason}` : 'contacts.directory.ok')}</p>`
      : '';
    return html`<li data-directory-id="${d.id}"><p><strong>${d.name}</strong>${d.enabled ? '' : html` <span class="contacts-badge">${texts.t('contacts.directory.disabled')}</span>`}</p><p class="contacts-muted">${line}</p>${d.baseDn ? html`<p class="contacts-muted">${d.baseDn}</p>` : ''}<div class="contacts-buttons"><button type="button" data-action="contacts.directory.test" data-directory-id="${d.id}"${s.testing ? html` disabled` : ''}>${texts.t('contacts.directory.test')}</button><button type="button" data-action="contacts.directory.toggle" data-directory-id="${d.id}">${texts.t(d.enabled ? 'contacts.directory.disable' : 'contacts.directory.enable')}</button><button type="button" data-action="contacts.directory.remove" data-directory-id="${d.id}">${texts.t('contacts.directory.remove')}</button></div>${test}</li>`;
  });
  const form = s.form
    ? html`<form data-form="ldapDirectory" novalidate>${s.form.invalid ? html`<p role="alert" data-role="directory-invalid">${texts.t('contacts.directory.invalid')}</p>` : ''}<label>${texts.t('contacts.directory.name')} <input type="text" name="name" data-autofocus></label><label>${texts.t('contacts.directory.host')} <input type="text" name="host" required></label><label>${texts.t('contacts.directory.port')} <input type="text" name="port" inputmode="numeric"></label><label>${texts.t('contacts.directory.encryption')} <select name="encryption"><option value="implicit-tls" selected>${texts.t('contacts.directory.tls.implicit-tls')}</option><option value="starttls">${texts.t('contacts.directory.tls.starttls')}</option></select></label><label>${texts.t('contacts.directory.baseDn')} <input type="text" name="baseDn"></label><label>${texts.t('contacts.directory.bindDn')} <input type="text" name="bindDn"></label><label>${texts.t('contacts.directory.password')} <input type="password" name="password" autocomplete="off"></label><div class="contacts-buttons"><button type="submit">${texts.t('contacts.directory.save')}</button><button type="button" data-action="contacts.directory.cancel">${texts.t('contacts.cancel')}</button></div></form>`
    : html`<button type="button" data-action="contacts.directory.add">${texts.t('contacts.directory.add')}</button>`;
  return html`<section data-role="directories" aria-labelledby="contacts-directory-title"><h3 id="contacts-directory-title">${texts.t('contacts.directory.title')}</h3><p class="contacts-muted">${texts.t('contacts.directory.help')}</p>${items.length ? html`<ul class="contacts-directories">${joinHtml(items)}</ul>` : html`<p class="contacts-muted">${texts.t('contacts.directory.empty')}</p>`}${form}</section>`;
}

export function addressBooksView(texts: Texts, model: ContactsModel): SafeHtml {
  return html`${carddavView(texts, model)}${directoriesView(texts, model)}`;
}
