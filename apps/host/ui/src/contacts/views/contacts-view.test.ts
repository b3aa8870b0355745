// @vitest-environment happy-dom
// The sidebar's upkeep buttons follow the address book: the duplicates search needs two contacts,
// the purge needs collected ones; an empty group name reaches the controller, which marks it; and
// the card's buttons that write to one address each say which.
import { describe, expect, it } from 'vitest';
import type { AgentCall } from '../../agent/call';
import type { ElementRef, EventRef } from '../../core/contract';
import { createAppLocaleStore } from '../../i18n';
import { createContactsController } from '../contacts-controller';
import type { ContactRecord } from '../model';
import { AddressBookService } from '../service';
import { contactsView } from './contacts-view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
const person = (id: string, displayName: string, source: ContactRecord['source'] = 'local'): ContactRecord => ({ id, displayName, emails: [{ address: `${id}@cabinet.fr`, label: null }], phones: [], groupIds: [], source });
const noEvent: EventRef = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };

async function panel(book: ContactRecord[], composeTo?: (to: string[], bcc: boolean) => boolean) {
  const call: AgentCall = async (method) => (method === 'addressBookList' ? book : method === 'addressBookGroupList' ? [] : null);
  const controller = createContactsController({ service: new AddressBookService({ call, collectRecipients: () => false }), readGroup: () => undefined, writeGroup: async () => undefined, locale: () => 'fr', ...(composeTo ? { composeTo } : {}) });
  await controller.load();
  const draw = (): HTMLElement => {
    const host = document.createElement('div');
    host.innerHTML = String(contactsView(texts, controller.getModel()));
    return host;
  };
  return { controller, draw };
}

describe('the contacts options', () => {
  it.each([
    ['one contact', [person('a', 'Zoé Abel')], []],
    ['two contacts', [person('a', 'Zoé Abel'), person('b', 'Bruno Martin')], ['Rechercher les doublons']],
    ['a collected one among them', [person('a', 'Zoé Abel'), person('c', 'c@cabinet.fr', 'collected')], ['Rechercher les doublons', 'Purger les adresses collectées (1)']],
  ])('with %s, the upkeep buttons shown', async (_, book, expected) => {
    const { draw } = await panel(book);
    const buttons = [...draw().querySelectorAll('[data-role="contacts-options"] button[data-action="contacts.duplicates"], [data-role="contacts-options"] button[data-action="contacts.purge"]')];
    expect(buttons.map((b) => b.textContent)).toEqual(expected);
  });

  it('an empty group name is submitted to the controller, which marks the field', async () => {
    const { controller, draw } = await panel([person('a', 'Zoé Abel')]);
    await controller.actions['contacts.newGroup']!({} as ElementRef, noEvent);
    const form = draw().querySelector('form[data-form="contactGroup"]')!;
    // The engine's own check of "required" would stop the submit without a word.
    expect(form.hasAttribute('novalidate')).toBe(true);
    const empty: ElementRef = { getAttribute: () => null, closest: () => null, getFormFieldValue: () => '  ', toggleAttribute: () => false };
    await controller.actions['contactGroup']!(empty, noEvent);
    expect(draw().querySelector('form[data-form="contactGroup"] input[name="name"]')?.getAttribute('aria-invalid')).toBe('true');
  });

  it('names each address\'s write button by its address', async () => {
    const zoe = { ...person('a', 'Zoé Abel'), emails: [{ address: 'zoe@cabinet.fr', label: 'work' }, { address: 'zoe@maison.fr', label: 'home' }] };
    const { controller, draw } = await panel([zoe], () => true);
    await controller.actions['contacts.select']!({ getAttribute: (n: string) => (n === 'data-contact-id' ? 'a' : null), closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false }, noEvent);
    const names = [...draw().querySelectorAll('[data-role="contact-card"] button[data-action="contacts.compose"]')].map((b) => b.getAttribute('aria-label') ?? b.textContent);
    expect(names).toEqual(['Écrire un message', 'Écrire un message – zoe@cabinet.fr', 'Écrire un message – zoe@maison.fr']);
  });
});
