// Migration campaigns: health and polling as tables, and the section over the fake agent's own
// process (restart at load, same account, a failed configuration save, the one poll timer).
import { afterEach, describe, expect, it } from 'vitest';
import { createAgentServices } from '../../agent/adapters/services';
import { startFakeAgent, type FakeAgent } from '../../agent/fake-agent.testkit';
import type { ElementRef } from '../../core/contract';
import type { SectionApi, SettingsPanelDeps } from '../../settings/panel/registry';
import { createSettingsService } from '../../settings/service';
import { campaignView, pollDelay } from './model';
import { migrationSection } from './section';

const config = { campaignId: 'tolvaren:a->b', sourceAccountId: 'a', targetAccountId: 'b' };
const pass = (volets: Record<string, unknown>[], finishedAt = '2026-12-18T10:00:00Z') => ({ finishedAt, volets });

describe('campaign health', () => {
  it.each<[string, unknown, string]>([
    ['no pass', { running: true, history: [] }, 'never-run'],
    ['all ok', { history: [pass([{ volet: 'mail', status: 'ok', copied: 3 }])] }, 'ok'],
    ['two failed mail items', { history: [pass([{ volet: 'mail', status: 'ok', copied: 3, failed: 2 }])] }, 'partial'],
    ['a partial part', { history: [pass([{ volet: 'calendar', status: 'partial' }])] }, 'partial'],
    ['an error part', { history: [pass([{ volet: 'mail', status: 'error', errorName: 'ImapError' }])] }, 'error'],
    ['a last error without pass', { lastErrorName: 'AuthError', history: [] }, 'error'],
  ])('%s', (_c, status, health) => expect(campaignView(config, status, { cyclingHere: false }).health).toBe(health));

  it('rows follow mail, calendar, contacts with totals over every pass', () => {
    const v = campaignView(config, { running: true, intervalMinutes: 15, nextCycleAt: '2026-12-18T10:15:00Z', history: [pass([{ volet: 'mail', status: 'ok', copied: 4 }]), pass([{ volet: 'mail', status: 'ok', copied: 1, failed: 2 }])] }, { cyclingHere: false });
    expect(v.rows.map((r) => [r.volet, r.status, r.copied, r.failed, r.copiedTotal])).toEqual([['mail', 'ok', 1, 2, 5], ['calendar', 'skipped', 0, 0, 0], ['contacts', 'skipped', 0, 0, 0]]);
    expect([v.calendarOrContactsSkipped, v.intervalMinutes, v.lastCycleAt]).toEqual([true, 15, '2026-12-18T10:00:00Z']);
    expect(campaignView(config, { running: false, intervalMinutes: 15, nextCycleAt: 'x', history: [] }, { cyclingHere: false }).intervalMinutes).toBeUndefined();
  });
});

describe('polling', () => {
  const now = Date.parse('2026-12-18T10:00:00Z');
  const view = (status: Record<string, unknown>, cyclingHere = false) => campaignView(config, status, { cyclingHere });
  it.each<[string, ReturnType<typeof view>[], number | null]>([
    ['no campaign', [], null],
    ['a stopped campaign', [view({ running: false, history: [] })], null],
    ['a next pass in ten minutes', [view({ running: true, nextCycleAt: '2026-12-18T10:10:00Z', history: [] })], 630_000],
    ['a past next pass', [view({ running: true, nextCycleAt: '2026-12-18T09:00:00Z', history: [] })], 30_000],
    ['a pass running here', [view({ running: true, nextCycleAt: '2026-12-18T10:10:00Z', history: [] }, true)], 5_000],
    ['the agent says cycling', [view({ running: true, cycling: true, history: [] })], 5_000],
  ])('%s', (_c, views, delay) => expect(pollDelay(views, now)).toBe(delay));
});

let agent: FakeAgent | null = null;
afterEach(async () => {
  await agent?.stop();
  agent = null;
});

function form(fields: Record<string, string>, attrs: Record<string, string> = {}): ElementRef {
  const el: ElementRef = { getAttribute: (n) => attrs[n] ?? null, closest: () => el, getFormFieldValue: (n) => fields[n], toggleAttribute: () => false };
  return el;
}
const ev = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };

async function rig(tolvaren: Record<string, unknown> = {}, once: Record<string, unknown> = {}) {
  const account = (id: string) => ({ account: { id, type: 'imap', displayName: id.toUpperCase(), email: `${id}@x.fr`, endpoints: {}, tls: {}, auth: { kind: 'password', passwordSecretRef: `r-${id}` } }, identity: {}, includeInUnifiedInbox: true, specialFolderOverrides: {}, order: id === 'a' ? 0 : 1 });
  agent = startFakeAgent({ page: { accounts: [account('a'), account('b')], tolvaren, once } });
  const call = agent.call;
  const settings = createSettingsService(call);
  await settings.loadAccounts();
  const timers: number[] = [];
  const deps = { client: { agent: () => call, settings, services: createAgentServices(call) }, now: () => new Date(), after: (ms: number) => (timers.push(ms), () => undefined) } as unknown as SettingsPanelDeps;
  const api = { deps, redraw: () => undefined } as unknown as SectionApi;
  const section = migrationSection(api);
  const methods = async () => ((await call('fakeCallLog', {})) as { method: string }[]).map((c) => c.method).filter((m) => m.startsWith('tolvaren'));
  return { section, timers, methods, call };
}

describe('the migration section', () => {
  it('restarts a stored campaign that is not running at load, and polls after its next pass', async () => {
    const r = await rig({ configs: [config] });
    await r.section.load!();
    expect(await r.methods()).toEqual(['tolvarenConfigList', 'tolvarenStatus', 'tolvarenStart', 'tolvarenConfigList', 'tolvarenStatus']);
    expect(r.timers.at(-1)).toBeGreaterThan(15 * 60_000);
    expect(r.timers.at(-1)).toBeLessThanOrEqual(15 * 60_000 + 30_000);
  });

  it('the same account on both sides records SameAccount and calls nothing', async () => {
    const r = await rig();
    await r.section.actions!['tolvaren.start']!(form({ source: 'a', target: 'a' }), ev);
    expect((await r.methods()).filter((m) => m !== 'tolvarenConfigList' && m !== 'tolvarenStatus')).toEqual([]);
    expect(r.section.view({ texts: { locale: 'fr', t: (k: string, p?: object) => (p ? `${k}:${JSON.stringify(p)}` : k), plural: (k: string) => k } } as never).html).toContain('tolvaren.notice.error:{&quot;name&quot;:&quot;SameAccount&quot;}');
  });

  it('a start whose configuration cannot be saved leaves no running campaign', async () => {
    const r = await rig({}, { tolvarenConfigSave: [{ error: { message: 'disque plein' } }] });
    await r.section.actions!['tolvaren.start']!(form({ source: 'a', target: 'b' }), ev);
    const methods = await r.methods();
    expect(methods.slice(0, 3)).toEqual(['tolvarenStart', 'tolvarenConfigSave', 'tolvarenStop']);
    expect(((await r.call('tolvarenStatus', { campaignId: 'tolvaren:a->b' })) as { running: boolean }).running).toBe(false);
  });

  it('start, run now and stop go through the agent in order', async () => {
    const r = await rig();
    await r.section.actions!['tolvaren.start']!(form({ source: 'a', target: 'b' }), ev);
    await r.section.actions!['tolvaren.runNow']!(form({}, { 'data-campaign-id': 'tolvaren:a->b' }), ev);
    await r.section.actions!['tolvaren.stop']!(form({}, { 'data-campaign-id': 'tolvaren:a->b' }), ev);
    const acting = (await r.methods()).filter((m) => !['tolvarenConfigList', 'tolvarenStatus'].includes(m));
    expect(acting).toEqual(['tolvarenStart', 'tolvarenConfigSave', 'tolvarenRunNow', 'tolvarenStop', 'tolvarenConfigRemove']);
    expect(await r.call('tolvarenConfigList', {})).toEqual([]);
  });
});
