// @vitest-environment happy-dom
// The search form drawn again while the user types: what was typed stays, in the same field.
import { expect, it } from 'vitest';
import { morphChildren } from '../../morph';
import { mount, texts } from '../reading/test-support';
import { createSearchController } from './controller';
import { searchPanelView } from './view';

// The search pane opened and drawn into a live container, as the mail view draws it.
function openSearch() {
  const c = createSearchController({
    shown: () => ['a'],
    transport: () => ({}) as never,
    queryContext: () => ({ ownAddresses: [], tags: [], folders: [] }),
    listing: { showResults: () => undefined, loaded: () => [] },
  });
  void c.actions['mailShell.toggleSearch']!({} as never, {} as never);
  const live = document.createElement('div');
  document.body.append(live);
  const draw = (): void => morphChildren(live, mount(searchPanelView(texts, c.getModel()).html));
  return { c, live, draw };
}

it('a redraw while a field is being typed in keeps its text and its node', () => {
  const { c, live, draw } = openSearch();
  draw();
  const field = live.querySelector<HTMLInputElement>('#ql-search-text')!;
  field.focus();
  field.value = 'from:la';
  c.typed('text', field.value);
  const box = live.querySelector<HTMLInputElement>('#ql-search-unseen')!;
  box.checked = true;
  c.typed('unseenOnly', true);
  // Anything else that draws the pane meanwhile (here the saved searches read from the settings).
  c.applySettings({ search: { saved: [] } });
  draw();
  expect(live.querySelector('#ql-search-text')).toBe(field);
  expect(field.value).toBe('from:la');
  expect(document.activeElement).toBe(field);
  expect(live.querySelector<HTMLInputElement>('#ql-search-unseen')!.checked).toBe(true);
  // Unknown fields and values of the wrong kind are ignored.
  c.typed('nope', 'x');
  c.typed('unseenOnly', 'oui');
  expect(c.getModel().form.unseenOnly).toBe(true);
  expect('nope' in c.getModel().form).toBe(false);
});

it.each([
  ['the form reset', 'search.reset', ''],
  ['a search of the sender', 'message.searchSender', 'la@exemple.fr'],
])('typed fields show the form the model set after %s, though it reads as drawn before', async (_name, action, from) => {
  const { c, live, draw } = openSearch();
  draw();
  const typed = { text: 'facture', from: 'dupont' };
  for (const [name, value] of Object.entries(typed)) {
    live.querySelector<HTMLInputElement>(`[name="${name}"]`)!.value = value;
    c.typed(name, value);
  }
  const saveName = live.querySelector<HTMLInputElement>('[name="saveAsName"]')!;
  saveName.value = 'Factures';
  draw();
  expect([live.querySelector<HTMLInputElement>('[name="text"]')!.value, saveName.value]).toEqual(['facture', 'Factures']);
  const el = { getAttribute: (n: string) => (n === 'data-sender' ? 'la@exemple.fr' : null), closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => undefined };
  await c.actions[action]!(el as never, {} as never);
  draw();
  expect(['text', 'from', 'saveAsName'].map((n) => live.querySelector<HTMLInputElement>(`[name="${n}"]`)!.value)).toEqual(['', from, '']);
});
