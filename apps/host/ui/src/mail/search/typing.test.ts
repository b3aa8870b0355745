// @vitest-environment happy-dom
// The search form drawn again while the user types: what was typed stays, in the same field.
import { expect, it } from 'vitest';
import { morphChildren } from '../../morph';
import { mount, texts } from '../reading/test-support';
import { createSearchController } from './controller';
import { searchPanelView } from './view';

it('a redraw while a field is being typed in keeps its text and its node', () => {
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
