// The address books section of the options: the CardDAV account and the LDAP directories.
import type { Texts } from '../../frame/texts-type';
import { html, type SafeHtml } from '../../html';
import type { ContactsModel } from '../contacts-model';

export function addressBooksView(_texts: Texts, _model: ContactsModel): SafeHtml {
  return html``;
}
