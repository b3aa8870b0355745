// The print-out of the listed contacts: a standalone document in two columns, A4 portrait, through
// the calendar's print facility and its document shell (same policy, no referrer).
import { printDocumentShell } from '../calendar/print';
import type { Texts } from '../frame/texts-type';
import { html, joinHtml } from '../html';
import { listedContacts, type ContactsModel } from './contacts-model';
import { roleLine } from './views/contacts-view';

const CONTACTS_PRINT_STYLE = `
@page { size: A4 portrait; margin: 14mm 14mm 16mm; }
body { font: 10pt/1.35 system-ui, sans-serif; color: #111; margin: 0; }
h1 { font-size: 14pt; margin: 0 0 4mm; }
.cards { columns: 2; column-gap: 8mm; }
.card { break-inside: avoid; margin: 0 0 4mm; }
.card h2 { font-size: 10.5pt; margin: 0; }
.card p { margin: 0; }
.meta { color: #555; }
footer { margin-top: 4mm; font-size: 8.5pt; color: #444; }
`;

const TYPES = ['work', 'home', 'cell', 'fax'];

export function contactsPrintDocument(texts: Texts, model: ContactsModel, printedAt: number): string {
  const group = model.groups.find((g) => g.id === model.groupFilter);
  const title = `${texts.t('app.contacts.title')}${group ? ` — ${group.name}` : ''}`;
  const typed = (label: string | null): string => {
    const l = (label ?? '').trim().toLowerCase();
    const text = TYPES.includes(l) ? texts.t(`contacts.type.${l}`) : (label ?? '').trim();
    return text ? ` (${text})` : '';
  };
  const rows = listedContacts(model, texts.locale).map(({ contact: c }) => {
    const role = roleLine(c);
    const a = c.postalAddress;
    const postal = a ? [a.street.replace(/\n/g, ', '), [a.postalCode, a.locality].filter(Boolean).join(' '), a.region, a.country].filter(Boolean).join(', ') : '';
    return html`<section class="card"><h2>${c.displayName}</h2>${role ? html`<p class="meta">${role}</p>` : ''}${joinHtml(c.emails.map((e) => html`<p>${e.address}${typed(e.label)}</p>`))}${joinHtml(c.phones.map((p) => html`<p>${p.number}${typed(p.label)}</p>`))}${postal ? html`<p>${postal}</p>` : ''}</section>`;
  });
  const when = new Intl.DateTimeFormat(texts.locale, { dateStyle: 'long', timeStyle: 'short' }).format(new Date(printedAt));
  const body = html`<h1>${title}</h1>${rows.length ? html`<div class="cards">${joinHtml(rows)}</div>` : html`<p>${texts.t('contacts.search.noResults')}</p>`}<footer>${texts.t('agenda.print.printedOn', { date: when })}</footer>`;
  return printDocumentShell({ lang: texts.locale, title, landscape: false, style: CONTACTS_PRINT_STYLE, body });
}
