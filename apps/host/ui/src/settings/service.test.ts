import { afterEach, describe, expect, it } from 'vitest';
import { startFakeAgent, type FakeAgent } from '../agent/fake-agent.testkit';
import { createSettingsService, SettingsService } from './service';
import { inMemoryAccountRecordStore, type AccountRecord, type SettingsStore } from './store';

// A settings store that counts saves and can fail or hold the next one.
function countingStore(initial: unknown) {
  let stored = JSON.parse(JSON.stringify(initial));
  const saves: unknown[] = [];
  let failNext = false;
  const store: SettingsStore = {
    load: async () => JSON.parse(JSON.stringify(stored)),
    save: async (r) => {
      await new Promise((res) => setTimeout(res, 5));
      if (failNext) {
        failNext = false;
        throw new Error('disque plein');
      }
      saves.push(r);
      stored = JSON.parse(JSON.stringify(r));
    },
  };
  return { store, saves, stored: () => stored, failOnce: () => void (failNext = true) };
}

function service(initial: unknown) {
  const s = countingStore(initial);
  return { ...s, svc: new SettingsService({ settings: s.store, accounts: inMemoryAccountRecordStore() }) };
}

describe('settings service', () => {
  it('saves a migrated record back once', async () => {
    const { svc, saves } = service({ appearance: { theme: 'dark' } });
    const [a, b] = await Promise.all([svc.getSettings(), svc.getSettings()]);
    expect(a['health']!['crValidation']).toBe(true);
    expect(b['appearance']!['theme']).toBe('dark');
    await svc.updateSettings({});
    expect(saves.filter((r) => (r as { health?: unknown }).health).length).toBe(2);
    expect((saves[0] as { health: { crValidation: boolean } }).health.crValidation).toBe(true);
  });

  it('serialises patches: none is lost, a failed one does not block the next', async () => {
    const { svc, stored, failOnce } = service({ health: { crValidation: false }, security: { clickLinksInMessageDefaultApplied: true } });
    failOnce();
    const results = await Promise.allSettled([
      svc.updateSettings({ appearance: { theme: 'dark' } }),
      svc.updateSettings({ appearance: { density: 'compact' } }),
      svc.updateSettings({ keyboard: { autoAdvance: 'off' } }),
    ]);
    expect(results.map((r) => r.status)).toEqual(['rejected', 'fulfilled', 'fulfilled']);
    expect(stored().appearance.theme).toBe('system');
    expect(stored().appearance.density).toBe('compact');
    expect(stored().keyboard.autoAdvance).toBe('off');
    await expect(svc.updateSettings({ language: { locale: 'xx' } })).rejects.toThrow('Langue non prise en charge : "xx".');
  });

  it('a migration save never undoes a patch written meanwhile', async () => {
    const { svc, stored } = service({});
    const read = svc.getSettings();
    const write = svc.updateSettings({ appearance: { theme: 'light' } });
    await Promise.all([read, write]);
    await svc.updateSettings({});
    expect(stored().appearance.theme).toBe('light');
    expect(stored().health.crValidation).toBe(true);
  });

  it('keeps a required app lock against an explicit removal, and answers the policy status', async () => {
    const organization = { organizationId: 'ght-1', issuedAt: '2026-12-01T00:00:00Z', policy: { appLock: { required: true, maxIdleMinutes: 20 }, requireEncryption: true } };
    const { svc, stored } = service({ security: { appLock: { verifier: { v: 1 }, idleMinutes: 30 } }, organization });
    const effective = await svc.updateSettings({ security: { appLock: undefined, requireEncryption: false }, organization: { policy: {} } });
    expect(stored().security.appLock).toEqual({ verifier: { v: 1 }, idleMinutes: 30 });
    expect(effective['security']!['appLock']).toEqual({ verifier: { v: 1 }, idleMinutes: 15 });
    expect(effective['security']!['requireEncryption']).toBe(true);
    expect(stored().organization).toEqual(organization);
    expect(await svc.getOrganizationPolicyStatus()).toEqual({ state: organization, locked: ['security.requireEncryption', 'security.appLock'], appLockRequired: true });
    expect((await service({}).svc.getOrganizationPolicyStatus())).toEqual({ state: {}, locked: [], appLockRequired: false });
  });

  it('without an agent runs on an in-page copy of the defaults', async () => {
    const svc = createSettingsService(undefined);
    expect((await svc.getSettings())['language']).toEqual({ locale: 'fr' });
    await svc.updateSettings({ language: { locale: 'en' } });
    expect((await svc.getSettings())['language']).toEqual({ locale: 'en' });
  });
});

const record = (id: string, order: number, extra: Partial<AccountRecord> = {}): AccountRecord => ({
  account: { id, type: 'imap', displayName: id, email: `${id}@cabinet.invalid` },
  identity: { color: '#3b6fd6' },
  includeInUnifiedInbox: true,
  specialFolderOverrides: {},
  order,
  ...extra,
});

describe('account persistence through the fake agent', () => {
  let agent: FakeAgent | undefined;
  afterEach(async () => {
    await agent?.stop();
    agent = undefined;
  });

  it('loads in order, persists changes, and never saves the placeholder', async () => {
    agent = startFakeAgent({ page: { accounts: [record('b', 1), record('a', 0, { rules: [{ id: 'r' }] })] } });
    const svc = createSettingsService(agent.call);
    await svc.loadAccounts();
    expect(svc.listAccounts().map((e) => e.account.id)).toEqual(['a', 'b']);
    svc.accountRegistry().add({ id: 'demo', type: 'imap' }, {}, { includeInUnifiedInbox: false });
    expect(svc.listAccounts().map((e) => e.account.id)).toEqual(['a', 'b']);

    await svc.setIncludedInUnifiedInbox('a', false);
    await svc.reorderAccounts(['b', 'a', 'demo']);
    await svc.addAccount({ id: 'c', type: 'mssante', displayName: 'C', email: 'c@x.invalid' });
    await svc.removeAccount('b');
    const stored = (await agent.call('listAccountRecords', {})) as AccountRecord[];
    expect(stored.map((r) => [r.account.id, r.order, r.includeInUnifiedInbox])).toEqual([
      ['a', 1, false],
      ['c', 3, true],
    ]);
    expect(stored[0]!.rules).toEqual([{ id: 'r' }]);
    const log = await agent.callLog();
    expect(log.some((c) => JSON.stringify(c.params).includes('"demo"'))).toBe(false);
  });

  it('a temporarily empty account list removes nobody; a confirmed one removes all', async () => {
    agent = startFakeAgent({ page: { accounts: [record('a', 0), record('b', 1)], once: { listAccountRecords: [{ result: [record('a', 0), record('b', 1)] }, { result: [] }] } } });
    const pauses: number[] = [];
    const svc = createSettingsService(agent.call, { sleep: async (ms) => void pauses.push(ms) });
    await svc.loadAccounts();
    expect(await svc.reloadAccounts()).toEqual({ added: [], removed: [] });
    expect(pauses).toEqual([2000]);
    expect(svc.listAccounts().map((e) => e.account.id)).toEqual(['a', 'b']);

    await agent.call('fakeSeed', { accounts: [record('b', 0), record('n', 1)] });
    expect(await svc.reloadAccounts()).toEqual({ added: ['n'], removed: ['a'] });

    await agent.call('fakeSeed', { accounts: [] });
    expect(await svc.reloadAccounts()).toEqual({ added: [], removed: ['b', 'n'] });
    expect(pauses).toEqual([2000, 2000]);
    expect(svc.listAccounts()).toEqual([]);
  });

  it('a failed reload leaves the registry as it was', async () => {
    agent = startFakeAgent({ page: { accounts: [record('a', 0)], once: { listAccountRecords: [{ result: [record('a', 0)] }, { error: { message: 'agent local arrêté' } }] } } });
    const svc = createSettingsService(agent.call);
    await svc.loadAccounts();
    await expect(svc.reloadAccounts()).rejects.toThrow('agent local arrêté');
    expect(svc.listAccounts().map((e) => e.account.id)).toEqual(['a']);
  });

  it('keeps the default sending account across a reload when it remains', async () => {
    agent = startFakeAgent({ page: { accounts: [record('a', 0), record('b', 1)] } });
    const svc = createSettingsService(agent.call);
    await svc.loadAccounts();
    svc.accountRegistry().setDefaultSendAccount('b');
    await agent.call('fakeSeed', { accounts: [record('b', 0), record('a', 1)] });
    await svc.reloadAccounts();
    expect(svc.accountRegistry().defaultSendAccount()).toBe('b');
  });
});
