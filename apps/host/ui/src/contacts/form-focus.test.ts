// @vitest-environment happy-dom
// The contact form by keyboard: Escape cancels it like "Annuler", and either way the keyboard goes
// back to the control that opened it, through the panel's redraw (the form is no dialog).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AgentCall } from '../agent/call';
import { installEscapeKey } from '../behaviours';
import { wrapElement, wrapEvent } from '../dom';
import { createAppLocaleStore } from '../i18n';
import { createViewHost } from '../view';
import { createContactsController } from './contacts-controller';
import { emptyContactForm } from './form';
import type { ContactRecord } from './model';
import { AddressBookService } from './service';
import { contactsView } from './views/contacts-view';

const locale = createAppLocaleStore();
const texts = () => ({ locale: 'fr', t: locale.t, plural: locale.plural });
const JEANNE: ContactRecord = { id: 'j', displayName: 'Jeanne Martin', emails: [{ address: 'jeanne@cabinet.fr', label: null }], phones: [], groupIds: [], source: 'local' };

let stops: Array<() => void> = [];
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getClientRects').mockImplementation(function (this: HTMLElement) {
    return (this.isConnected && !this.closest('[hidden]') ? [{}] : []) as unknown as DOMRectList;
  });
  document.body.innerHTML = '<div id="app"><div id="panel"></div></div>';
});
afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  vi.restoreAllMocks();
});

/** The panel drawn in #app with its actions routed and Escape installed, as the frame mounts it. */
async function panelWith(book: ContactRecord[]) {
  const call: AgentCall = async (method) => (method === 'addressBookList' ? book : method === 'addressBookGroupList' ? [] : null);
  const controller = createContactsController({
    service: new AddressBookService({ call, collectRecipients: () => false }),
    readGroup: () => undefined,
    writeGroup: async () => undefined,
    locale: () => 'fr',
  });
  const panel = document.getElementById('panel')!;
  const host = createViewHost(panel);
  stops.push(controller.subscribe((m) => host.render(contactsView(texts(), m))), () => host.dispose());
  const onClick = (event: Event): void => {
    const control = event.target instanceof Element ? event.target.closest('[data-action]') : null;
    const run = control ? controller.actions[control.getAttribute('data-action')!] : undefined;
    if (control && run) void run(wrapElement(control), wrapEvent(event));
  };
  panel.addEventListener('click', onClick);
  stops.push(() => panel.removeEventListener('click', onClick), installEscapeKey(document, { otherPanelsShown: () => false }));
  await controller.load();
  host.render(contactsView(texts(), controller.getModel()));
  return { controller, q: (css: string) => panel.querySelector<HTMLElement>(css) };
}
const escape = () => document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));

describe('the contact form', () => {
  it.each([
    ['the sidebar\'s new-contact button', 'Escape', [JEANNE], '.contacts-sidebar [data-action="contacts.new"]'],
    ['the empty book\'s new-contact button', 'Annuler', [], '[data-role="contacts-main"] [data-action="contacts.new"]'],
    ['the card\'s edit button', 'Annuler', [JEANNE], '[data-action="contacts.edit"]'],
    ['the contact row chosen for a sender', 'Escape', [JEANNE], '[data-action="contacts.select"][data-contact-id="j"]'],
  ] as const)('opened from %s, closed with %s, gives the keyboard back to it', async (_, how, book, opener) => {
    const { controller, q } = await panelWith([...book]);
    if (opener.includes('contacts.edit')) q('[data-action="contacts.select"]')!.click();
    if (opener.includes('contacts.select')) controller.associate({ ...emptyContactForm(), primaryEmail: 'paul@cabinet.fr' });
    q(opener)!.focus();
    q(opener)!.click();
    expect(document.activeElement).toBe(q('form[data-form="contact"] input[name="givenName"]'));
    if (how === 'Escape') escape();
    else q('[data-action="contacts.closeForm"]')!.click();
    expect(q('form[data-form="contact"]')).toBeNull();
    expect(document.activeElement).toBe(q(opener));
    // The mark only hands the keyboard back: a later choice draws without it.
    q('.contacts-sidebar [data-action="contacts.new"]')!.click();
    expect(document.activeElement).toBe(q('input[name="givenName"]'));
    expect(document.querySelectorAll('[data-autofocus]')).toHaveLength(1);
  });

  it('leaves a confirmation inside the form to Escape first', async () => {
    const { q } = await panelWith([JEANNE]);
    q('[data-action="contacts.select"]')!.click();
    q('[data-action="contacts.edit"]')!.click();
    q('form [data-action="contacts.delete"]')!.click();
    escape();
    expect(q('[data-role="contacts-confirm"]')).toBeNull();
    expect(q('form[data-form="contact"]')).not.toBeNull();
  });
});
