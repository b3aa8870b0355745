// @vitest-environment happy-dom
// The settings panel: navigation and search, the write path with its marks, the change
// notification, operations answered by sections or "missing", and the panel mounted in a document.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createAgentClient, type AgentClient } from '../../agent/client';
import { inPageSecretStore } from '../../agent/secrets';
import { createAppLocaleStore } from '../../i18n';
import { SettingsService } from '../service';
import { inMemoryAccountRecordStore, inMemorySettingsStore, type SettingsStore } from '../store';
import { defaultSettings, type SettingsRecord } from '../record';
import { createSettingsPanel, SAVED_MARK_MS, type SettingsPanel } from './controller';
import { mountSettingsPanel } from './mount';
import { SETTINGS_SECTIONS } from './registered';
import type { SectionFactory } from './registry';

const locale = createAppLocaleStore();
const texts = () => ({ locale: locale.getLocale(), t: locale.t, plural: locale.plural });

/** A store whose next saves fail when asked. */
function flakyStore(initial: SettingsRecord = defaultSettings()): SettingsStore & { failNext(): void; saved: unknown[] } {
  const inner = inMemorySettingsStore(initial);
  let fail = 0;
  const saved: unknown[] = [];
  return {
    load: () => inner.load(),
    save: async (r) => {
      if (fail > 0) {
        fail -= 1;
        throw new Error('saveSettings a échoué');
      }
      saved.push(r);
      await inner.save(r);
    },
    failNext: () => void (fail += 1),
    saved,
  };
}

function clientWith(store: SettingsStore): AgentClient {
  const base = createAgentClient({});
  return { ...base, settings: new SettingsService({ settings: store, accounts: inMemoryAccountRecordStore() }), secrets: inPageSecretStore() };
}

interface Rig {
  panel: SettingsPanel;
  store: ReturnType<typeof flakyStore>;
  client: AgentClient;
  changes: SettingsRecord[];
  timers: { ms: number; fn: () => void }[];
}

function rig(initial?: SettingsRecord, sections: readonly SectionFactory[] = SETTINGS_SECTIONS): Rig {
  const store = flakyStore(initial);
  const client = clientWith(store);
  const changes: SettingsRecord[] = [];
  const timers: { ms: number; fn: () => void }[] = [];
  const panel = createSettingsPanel({
    client,
    hooks: {} as never,
    texts,
    sections,
    onSettingsChanged: (s) => changes.push(s),
    after: (ms, fn) => {
      const t = { ms, fn };
      timers.push(t);
      return () => void timers.splice(timers.indexOf(t), 1);
    },
  });
  return { panel, store, client, changes, timers };
}

/** A form element as a handler sees it, from a plain table of values. */
const form = (values: Record<string, string | boolean>) => ({
  getAttribute: () => null,
  closest: () => null,
  getFormFieldValue: (n: string) => values[n],
  toggleAttribute: () => false,
});
const ev = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };

describe('navigation', () => {
  it('lists the registered sections by group, the first shown until one is chosen', async () => {
    const { panel } = rig();
    await panel.load();
    expect(panel.nav(texts()).map((g) => [g.key, g.sections.map((s) => s.id)])).toEqual([
      ['account', ['brelloc', 'accounts', 'security']],
      ['write', ['signatures', 'notifications', 'readReceipts']],
      ['display', ['appearance', 'language']],
      ['practice', ['addons']],
      ['advanced', ['archive']],
    ]);
    expect(panel.shownSection()?.id).toBe('brelloc');
    panel.openSection('archive');
    expect([panel.shownSection()?.id, panel.getModel().vue]).toEqual(['archive', 'rubrique']);
    panel.actions['settings.list']!(form({}), ev);
    expect(panel.getModel().vue).toBe('liste');
    panel.openSection('nonexistent');
    expect(panel.shownSection()?.id).toBe('archive');
  });

  it.each([
    ['lang', ['language'], 'language'],
    ['SÉCU', ['security'], 'security'],
    ['securite', ['security'], 'security'],
    ['ti', ['notifications', 'archive'], null],
    ['zzz', [], null],
  ])('search %s leaves %j and opens %s', async (query, left, opened) => {
    const { panel } = rig();
    await panel.load();
    panel.searchNav(query);
    expect(panel.nav(texts()).flatMap((g) => g.sections.map((s) => s.id))).toEqual(left);
    expect(panel.getModel().chosen).toBe(opened);
  });

  it('opens the first match on Enter when several remain', async () => {
    const { panel } = rig();
    await panel.load();
    panel.searchNav('ti', true);
    expect(panel.getModel().chosen).toBe('notifications');
  });
});

describe('the write path', () => {
  it('marks the section saved for 4 s and tells the frame once per change', async () => {
    const r = rig();
    await r.panel.load();
    expect(r.changes).toHaveLength(1);
    await r.panel.actions['settings.appearance']!(form({ theme: 'dark', density: 'bogus', textZoom: '125', senderImages: false }), ev);
    expect(r.panel.getModel().savedSection).toBe('appearance');
    expect(r.changes.at(-1)?.['appearance']).toMatchObject({ theme: 'dark', density: 'comfortable', textZoom: 125, senderImages: false });
    expect(r.changes).toHaveLength(2);
    r.panel.openSection('appearance');
    expect(r.changes).toHaveLength(2);
    expect(r.timers.map((t) => t.ms)).toEqual([SAVED_MARK_MS]);
    r.timers[0]!.fn();
    expect(r.panel.getModel().savedSection).toBeNull();
  });

  it('marks a failed write as failed, clears the saved mark and keeps the settings', async () => {
    const r = rig();
    await r.panel.load();
    await r.panel.actions['settings.readReceipts']!(form({ offerOnRequest: true }), ev);
    r.store.failNext();
    await r.panel.actions['settings.appearance']!(form({ theme: 'light' }), ev);
    expect([r.panel.getModel().savedSection, r.panel.getModel().saveFailedSection]).toEqual([null, 'appearance']);
    expect(r.panel.getModel().settings['appearance']?.['theme']).toBe('system');
  });
});

describe('operations', () => {
  it('answers "missing" for an area that registered no section, and runs a section\'s own', async () => {
    const escape: SectionFactory = () => ({ id: 'keyboard', view: () => ({}) as never, operations: { escape: () => true } });
    expect(rig().panel.operation('createSignature', {})).toBe('missing');
    expect(rig().panel.escape()).toBe(false);
    expect(rig(undefined, [...SETTINGS_SECTIONS, escape]).panel.escape()).toBe(true);
  });

  it('untrusts a sender by its normalised address, "missing" when it was not trusted', async () => {
    const r = rig({ ...defaultSettings(), security: { remoteContentSenders: ['Labo@Exemple.fr', 'autre@exemple.fr'] } });
    await r.panel.load();
    expect(await r.panel.untrustRemoteContentSender('inconnu@exemple.fr')).toBe('missing');
    expect(await r.panel.untrustRemoteContentSender(' labo@exemple.FR ')).toBe(true);
    expect(r.panel.getModel().settings['security']?.['remoteContentSenders']).toEqual(['autre@exemple.fr']);
  });

  it('steps the text zoom and writes a pause preset', async () => {
    const r = rig();
    await r.panel.load();
    await r.panel.stepTextZoom(1);
    expect(r.panel.getModel().settings['appearance']?.['textZoom']).toBe(110);
    expect(await r.panel.setNotificationPause('nope')).toBe('missing');
    await r.panel.setNotificationPause('oneHour');
    expect(typeof r.panel.getModel().settings['notifications']?.['pausedUntil']).toBe('string');
    await r.panel.setNotificationPause(null);
    expect(r.panel.getModel().settings['notifications']?.['pausedUntil']).toBeUndefined();
  });
});

describe('mounted', () => {
  let stop: () => void = () => undefined;
  afterEach(() => stop());

  it('draws aria-current and the view attribute, submits choice forms on change and filters on input', async () => {
    const r = rig();
    await r.panel.load();
    document.body.innerHTML = '<main id="box"></main>';
    const box = document.getElementById('box')!;
    stop = mountSettingsPanel(box, r.panel, texts).stop;
    await vi.waitFor(() => expect(box.querySelector('[data-component="settings"]')).not.toBeNull());
    (box.querySelector('[data-section="appearance"]') as HTMLButtonElement).click();
    await vi.waitFor(() => expect(box.querySelector('section[data-section="appearance"]')).not.toBeNull());
    expect(box.querySelector('[data-component="settings"]')!.getAttribute('data-settings-vue')).toBe('rubrique');
    expect([...box.querySelectorAll('[data-action="settings.section"]')].map((b) => b.getAttribute('aria-current'))).toEqual(['false', 'false', 'false', 'false', 'false', 'false', 'page', 'false', 'false', 'false']);
    const dark = box.querySelector('input[name="theme"][value="dark"]') as HTMLInputElement;
    dark.checked = true;
    dark.dispatchEvent(new Event('change', { bubbles: true }));
    await vi.waitFor(() => expect(r.store.saved.length).toBe(1));
    await vi.waitFor(() => expect(box.querySelector('[data-saved-section="appearance"]')?.textContent).toBe('Modification enregistrée.'));
    const search = box.querySelector('[data-role="settings-nav-search"]') as HTMLInputElement;
    search.value = 'lang';
    search.dispatchEvent(new Event('input', { bubbles: true }));
    await vi.waitFor(() => expect(box.querySelector('section[data-section="language"]')).not.toBeNull());
    expect([...box.querySelectorAll('[data-action="settings.section"]')].map((b) => b.textContent)).toEqual(['Langue']);
  });
});
