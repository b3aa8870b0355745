import { describe, expect, test } from 'vitest';
import { syntheticEvent } from '../dom';
import { createFeedsController, FEEDS_FIRST_REFRESH_MS, FEEDS_REFRESH_EVERY_MS, MAX_OPML_BYTES, type PickedFile } from './feeds-controller';

interface PageAgent {
  record(method: string, params: unknown): void;
  answer(method: string, params: unknown): { result?: unknown; error?: { message: string } };
}
// The fake agent's page side, in process: the answers the real shell's tests get.
const FAKE = '../../../../../tests/fake-agent/page-agent.mjs';
const { createPageAgent } = (await import(FAKE)) as { createPageAgent: (seed: unknown, write: () => void) => PageAgent };

const entry = (id: string, unread = true) => ({ id, title: id, author: '', link: null, publishedAt: null, fetchedAt: null, unread, flagged: false, contentHtml: `<p>${id}<img src="https://img.exemple.fr/${id}.png"></p>` });
const SEED = {
  feeds: [
    { id: 'lu', url: 'https://lu.exemple.fr/rss', title: 'Tout lu', folder: '', refreshMinutes: 30 },
    { id: 'neuf', url: 'https://neuf.exemple.fr/rss', title: 'Nouveautés', folder: '', refreshMinutes: 30 },
  ],
  feedEntries: { lu: [entry('l-1', false)], neuf: [entry('n-1'), entry('n-2')] },
  opmlImport: { added: 2, skipped: 1, rejected: [{ url: 'http://clair.exemple.fr/', reason: 'https' }, { url: 'x', reason: 'invalid' }] },
};

function setup(views: Record<string, unknown> = {}, pick: PickedFile[] = []) {
  const agent = createPageAgent(SEED, () => undefined);
  const calls: string[] = [];
  let gate: Promise<void> | null = null;
  const call = async (method: string, params: Record<string, unknown>) => {
    calls.push(method);
    if (gate) await gate;
    agent.record(method, params);
    const a = agent.answer(method, params);
    if (a.error) throw new Error(a.error.message);
    return a.result;
  };
  const stored: Array<Record<string, unknown>> = [];
  const opened: string[] = [];
  const controller = createFeedsController({
    call, readViews: () => views, writeViews: async (p) => void stored.push({ ...p }),
    pickFiles: async () => pick, saveFile: async () => true, openLink: async (url) => void opened.push(url), darkBody: () => false,
  });
  const act = async (name: string, attrs: Record<string, string> = {}, fields: Record<string, string> = {}) => {
    const el = { getAttribute: (k: string) => attrs[k] ?? null, closest: () => el, getFormFieldValue: (k: string) => fields[k], toggleAttribute: () => false };
    await controller.actions[name]!(el, syntheticEvent());
  };
  return { controller, calls, stored, opened, act, hold: (p: Promise<void> | null) => void (gate = p) };
}

describe('feeds controller', () => {
  test('the first load selects the first feed with unread entries when none was stored', async () => {
    const { controller } = setup();
    await controller.load();
    expect(controller.getModel().selectedFeedId).toBe('neuf');
    expect(controller.unreadTotal()).toBe(2);
  });

  test('the first load reopens the stored feed and entry, with remote content blocked', async () => {
    const { controller } = setup({ feedId: 'lu', feedEntryId: 'l-1' });
    await controller.load();
    const m = controller.getModel();
    expect([m.selectedFeedId, m.open?.entry.id, m.open?.allowRemoteContent, m.open?.blockedCount]).toEqual(['lu', 'l-1', false, 1]);
  });

  test('images allowed for one entry are blocked again for the next one', async () => {
    const { controller, act } = setup();
    await controller.load();
    await act('feeds.open', { 'data-entry-id': 'n-1' });
    await act('feeds.showRemote', { 'data-entry-id': 'n-1' });
    expect(controller.getModel().open?.allowRemoteContent).toBe(true);
    await act('feeds.open', { 'data-entry-id': 'n-2' });
    expect([controller.getModel().open?.allowRemoteContent, controller.getModel().open?.blockedCount]).toEqual([false, 1]);
    expect(controller.unreadTotal()).toBe(0);
  });

  test('one operation at a time: a refresh asked while another runs is ignored', async () => {
    const { controller, act, calls, hold } = setup();
    await controller.load();
    let release!: () => void;
    hold(new Promise((r) => (release = r)));
    const first = act('feeds.refreshAll');
    await act('feeds.refresh');
    hold(null);
    release();
    await first;
    expect(calls.filter((c) => c === 'feedRefresh' || c === 'feedRefreshAll')).toEqual(['feedRefreshAll']);
    expect(controller.getModel().notice).toEqual({ kind: 'refreshed', count: 0 });
  });

  test.each([
    ['above 2 MiB', MAX_OPML_BYTES + 1, { kind: 'error' }, false],
    ['within the limit', 200, { kind: 'imported', count: 2, skipped: 1, rejected: 2 }, true],
  ])('an OPML file %s', async (_name, size, notice, called) => {
    const bytes = new Uint8Array(size).fill(32);
    bytes.set(new TextEncoder().encode('<opml version="2.0">'));
    const { controller, act, calls } = setup({}, [{ filename: 'abonnements.opml', data: bytes }]);
    await controller.load();
    await act('feeds.import');
    expect(controller.getModel().notice).toEqual(notice);
    expect(calls.includes('feedOpmlImport')).toBe(called);
  });

  test('an address that is not https or carries credentials is refused before any call', async () => {
    const { controller, act, calls } = setup();
    await controller.load();
    for (const url of ['http://exemple.fr/rss', 'https://moi:mdp@exemple.fr/rss', ' ']) {
      await act('feedsAdd', {}, { url });
      expect(controller.getModel().addInvalid).toBe(true);
    }
    expect(calls.includes('feedAdd')).toBe(false);
  });

  test('the agent refusing an address marks the field invalid, not the panel', async () => {
    const { controller, act } = setup();
    await controller.load();
    await act('feedsAdd', {}, { url: 'https://inconnu.exemple.fr/rss' });
    expect([controller.getModel().addInvalid, controller.getModel().notice]).toEqual([true, null]);
  });

  test('the background refresh waits a minute, then a quarter of an hour after each run', async () => {
    const { controller, calls } = setup();
    await controller.load();
    const delays: number[] = [];
    const pendingRuns: Array<() => void> = [];
    const stop = controller.start({ set: ((fn: () => void, ms: number) => { delays.push(ms); pendingRuns.push(fn); return delays.length; }) as unknown as typeof setTimeout, clear: (() => undefined) as typeof clearTimeout });
    pendingRuns.shift()!();
    await new Promise((r) => setTimeout(r, 0));
    expect(delays).toEqual([FEEDS_FIRST_REFRESH_MS, FEEDS_REFRESH_EVERY_MS]);
    expect(calls.filter((c) => c === 'feedRefreshAll')).toHaveLength(1);
    stop();
  });
});
