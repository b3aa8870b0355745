// @vitest-environment happy-dom
// Enter in the saved search's name saves the search typed in the form, through the panel's own
// button and actions, and leaves the form's search alone.
import { expect, it } from 'vitest';
import type { MailTransport } from '../../agent/mail-types';
import { installActionTable } from '../../actions/routing';
import { createAppLocaleStore } from '../../i18n';
import { createSearchController } from './controller';
import { attachSearchKeys } from './keys';
import { searchPanelView } from './view';

it('Enter in the name field saves the search instead of running it again', async () => {
  const locale = createAppLocaleStore();
  const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
  const saved: unknown[] = [];
  const searched: unknown[] = [];
  const c = createSearchController({
    shown: () => ['a'],
    transport: () => ({ searchMessages: async (_id: string, criteria: unknown) => {
      searched.push(criteria);
      return [];
    } }) as unknown as MailTransport,
    queryContext: () => ({ ownAddresses: [], tags: [], folders: [] }),
    settings: { updateSettings: async (change) => void saved.push(change) },
    listing: { showResults: () => undefined, loaded: () => [] },
    now: () => new Date('2026-12-19T10:00:00Z'),
    newId: () => 'search_1',
  });
  const view = document.createElement('div');
  document.body.append(view);
  view.innerHTML = searchPanelView(texts, { ...c.getModel(), open: true }).html;
  installActionTable(view, c.actions);
  attachSearchKeys(view);
  (view.querySelector('input[name="text"]') as HTMLInputElement).value = 'durand';
  const name = view.querySelector('input[name="saveAsName"]') as HTMLInputElement;
  name.value = 'Durand';
  const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
  name.dispatchEvent(enter);
  expect(enter.defaultPrevented).toBe(true);
  await new Promise((r) => setTimeout(r, 0));
  expect(JSON.stringify(saved)).toContain('"name":"Durand"');
  expect(JSON.stringify(saved)).toContain('durand');
  expect(searched).toEqual([]);
  // Enter elsewhere in the form keeps its usual meaning.
  const other = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
  view.querySelector('input[name="text"]')!.dispatchEvent(other);
  expect(other.defaultPrevented).toBe(false);
});
