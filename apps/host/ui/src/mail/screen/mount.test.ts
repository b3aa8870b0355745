// @vitest-environment happy-dom
// The mail screen over the in-page demo transport: a registered folder pane draws in its place, its
// actions route, its own changes redraw, and stopping the screen detaches it.
import { afterEach, expect, test } from 'vitest';
import { createAgentClient } from '../../agent/client';
import { createAppLocaleStore } from '../../i18n';
import { html } from '../../html';
import { mountMailScreen } from './mount';
import type { FolderPanePart, ScreenSlots } from './slots';

const settle = async (): Promise<void> => {
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 5));
};

// The screen over the in-page demo transport, in French.
const mountOver = (view: HTMLElement, slots: ScreenSlots): ReturnType<typeof mountMailScreen> => {
  const locale = createAppLocaleStore();
  return mountMailScreen(view, {
    client: createAgentClient(window),
    texts: () => ({ locale: locale.getLocale(), t: (k, p) => locale.t(k, p), plural: (k, n, p) => locale.plural(k, n, p) }),
    onLocale: (l) => locale.subscribe(l),
    storage: null,
    scope: window,
    slots,
  });
};

afterEach(() => {
  document.body.innerHTML = '';
});

test('a registered folder pane draws left of the messages, routes its actions and redraws on its changes', async () => {
  document.body.innerHTML = '<main id="mail"></main>';
  const view = document.getElementById('mail')!;
  let chosen = 'INBOX';
  const listeners = new Set<() => void>();
  let attached = 0;
  const pane = (): FolderPanePart => ({
    render: () => html`<button type="button" data-action="test.folder" data-path="Archives">${chosen}</button>`,
    actions: {
      'test.folder': (el) => {
        chosen = el.getAttribute('data-path') ?? '';
        for (const l of listeners) l();
      },
    },
    subscribe: (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    attach: () => {
      attached++;
      return () => void attached--;
    },
  });
  const slots: ScreenSlots = { folderPane: pane, readingPane: null, messageActions: [], readingBlocks: [], listBlocks: [] };
  const screen = mountOver(view, slots);
  await screen.load();
  await settle();
  const folders = view.querySelector('[data-role="inbox-screen-folders"]')!;
  expect(folders.nextElementSibling?.getAttribute('data-component')).toBe('inbox-screen');
  expect(view.querySelector('[data-component="reading-pane"]')).not.toBeNull();
  expect(attached).toBe(1);
  folders.querySelector<HTMLElement>('[data-action="test.folder"]')!.click();
  await settle();
  expect(view.querySelector('[data-action="test.folder"]')!.textContent).toBe('Archives');
  screen.stop();
  expect([attached, listeners.size]).toEqual([0, 0]);
});

test('while search results are listed, the header names the folder searched, else the folder open', async () => {
  document.body.innerHTML = '<main id="mail"></main>';
  const view = document.getElementById('mail')!;
  let scope: { folder: string | null } | null = null;
  const listeners = new Set<() => void>();
  const pane: FolderPanePart = {
    render: () => html`<p>dossiers</p>`,
    folder: (_account, path) => (path === 'Projets/2026' ? { name: '2026', specialUse: null } : null),
    searchScope: () => scope,
    subscribe: (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  };
  const screen = mountOver(view, { folderPane: () => pane, readingPane: null, messageActions: [], readingBlocks: [], listBlocks: [] });
  await screen.load();
  await settle();
  const heading = (): string => view.querySelector('[data-role="messages-pane-folder"]')!.textContent!;
  const shown = heading();
  for (const [next, text] of [[{ folder: null }, 'Tous les dossiers'], [{ folder: 'Projets/2026' }, '2026'], [null, shown]] as const) {
    scope = next;
    for (const l of listeners) l();
    await settle();
    expect(heading()).toBe(text);
  }
  expect(shown).toBe('Boîte de réception');
  screen.stop();
});
