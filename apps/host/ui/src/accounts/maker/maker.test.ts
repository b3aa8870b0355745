// The maker-account section over the fake agent's own process: an awaiting account opened by its
// password (or left waiting with its secret deleted), the pairing code's two minutes, the
// one-time recovery key, and device linking.
import { afterEach, describe, expect, it } from 'vitest';
import { createConnectionTester } from '../../agent/adapters/connection-tests';
import { startFakeAgent, type FakeAgent } from '../../agent/fake-agent.testkit';
import { agentSecretStore, AWAITING_CREDENTIALS_REF } from '../../agent/secrets';
import type { ElementRef } from '../../core/contract';
import type { SectionApi, SettingsPanelDeps } from '../../settings/panel/registry';
import { createSettingsService } from '../../settings/service';
import { cabinetRecord } from '../model/records.testkit';
import { groupedCode, makerSection, CODE_SHOWN_MS } from './section';

let agent: FakeAgent | null = null;
afterEach(async () => {
  await agent?.stop();
  agent = null;
});

const form = (fields: Record<string, string>, attrs: Record<string, string> = {}): ElementRef => {
  const el: ElementRef = { getAttribute: (n) => attrs[n] ?? null, closest: () => el, getFormFieldValue: (n) => fields[n], toggleAttribute: () => false };
  return el;
};
const ev = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };
const texts = { locale: 'fr', t: (k: string, p?: object) => (p ? `${k}:${JSON.stringify(p)}` : k), plural: (k: string) => k };

const awaitingAccount = (id: string, extra: Record<string, unknown> = {}) => cabinetRecord(id, { auth: { kind: 'password', passwordSecretRef: AWAITING_CREDENTIALS_REF }, ...extra });

async function rig(page: Record<string, unknown>, services: Record<string, unknown> = {}) {
  agent = startFakeAgent({ page });
  const call = agent.call;
  const settings = createSettingsService(call);
  await settings.loadAccounts();
  const timers: { ms: number; fn: () => void }[] = [];
  const opened: string[] = [];
  const deps = {
    client: { agent: () => call, settings, secrets: agentSecretStore(call), connectionTests: createConnectionTester(call) },
    hooks: { openSettingsSection: (s: string) => opened.push(s) },
    services: { session: { label: 'dr.martin@cabinet.fr', expired: false, deconnecter: async () => undefined }, ...services },
    after: (ms: number, fn: () => void) => (timers.push({ ms, fn }), () => undefined),
  } as unknown as SettingsPanelDeps;
  const operations: unknown[][] = [];
  const section = makerSection({ deps, redraw: () => undefined, operation: (...a: unknown[]) => void operations.push(a) } as unknown as SectionApi);
  const view = () => section.view({ texts } as never).html;
  const state = async () => (await call('fakeState', {})) as { secrets: string[]; accounts: { account: { id: string; auth: Record<string, string> } }[] };
  return { section, timers, opened, operations, view, state, settings };
}

describe('awaiting accounts', () => {
  it('a refused password keeps the account waiting, shows the test text and deletes the secret', async () => {
    const r = await rig({ accounts: [awaitingAccount('accueil')], credentials: { 'accueil@cabinet.fr': 'bon' } });
    await r.section.actions!['settings.inventory.unlock']!(form({ password: 'mauvais' }, { 'data-account-id': 'accueil' }), ev);
    expect(r.view()).toContain('imap.error.authFailed');
    const s = await r.state();
    expect(s.secrets).toEqual([]);
    expect(s.accounts[0]!.account.auth['passwordSecretRef']).toBe(AWAITING_CREDENTIALS_REF);
  });

  it('the right password replaces the marker and returns to the accounts section', async () => {
    const r = await rig({ accounts: [awaitingAccount('accueil')], credentials: { 'accueil@cabinet.fr': 'bon' } });
    await r.section.actions!['settings.inventory.unlock']!(form({ password: 'bon' }, { 'data-account-id': 'accueil' }), ev);
    const s = await r.state();
    expect(s.accounts[0]!.account.auth['passwordSecretRef']).toBe(s.secrets[0]);
    expect(r.opened).toEqual(['accounts']);
    expect(r.operations).toEqual([['reloadRules', 'accueil']]);
    expect(r.view()).not.toContain('data-role="inventory-awaiting"');
  });

  it('an Exchange Online account asks to sign in again, with no password form', async () => {
    const r = await rig({ accounts: [awaitingAccount('graph', { protocol: 'exchange', auth: { kind: 'oauth2', username: 'g@x.fr', tokenSecretRef: AWAITING_CREDENTIALS_REF } })] });
    const html = r.view();
    expect(html).toContain('settings.inventory.awaitingSignIn');
    expect(html).not.toContain('data-form="settings.inventory.unlock"');
  });
});

describe('inventory, passwords and linking', () => {
  it('a shown pairing code disappears after two minutes', async () => {
    const r = await rig({ inventory: { state: 'ready' } });
    await r.section.load!();
    await r.section.actions!['settings.inventory.code']!(form({}), ev);
    expect(r.view()).toContain(groupedCode('ABCDEF'));
    const hide = r.timers.find((t) => t.ms === CODE_SHOWN_MS)!;
    hide.fn();
    expect(r.view()).not.toContain('ABC DEF');
  });

  it('a refused code gives the pairing text', async () => {
    const r = await rig({ inventory: { state: 'off', pairCode: 'XYZ123' } });
    await r.section.load!();
    await r.section.actions!['settings.inventory.pair']!(form({ code: ' ABC123 ' }), ev);
    expect(r.view()).toContain('settings.inventory.pairInvalid');
    await r.section.actions!['settings.inventory.pair']!(form({ code: 'XYZ123' }), ev);
    expect(r.view()).toContain('settings.inventory.active');
  });

  it('the recovery key is shown once and dropped after "J\'ai noté la clé"', async () => {
    const r = await rig({ inventory: { state: 'ready' }, credentialSync: { recoveryKey: 'CLE-1234-5678' } });
    await r.section.load!();
    await r.section.actions!['settings.credentials.enable']!(form({}), ev);
    expect(r.view()).toContain('CLE-1234-5678');
    r.section.actions!['settings.credentials.recoveryDone']!(form({}), ev);
    expect(r.view()).not.toContain('CLE-1234-5678');
  });

  it('an incoming request: claim, then approve stays disabled until the code comes; polled every 2 s', async () => {
    const r = await rig({ inventory: { state: 'ready' }, pairing: { code: '654321', incoming: [{ id: 'p1', label: 'Portable', createdAt: '2026-12-19T08:00:00Z', claimed: false, code: '' }] } });
    await r.section.load!();
    expect(r.timers.some((t) => t.ms === 2_000)).toBe(true);
    await r.section.actions!['settings.inventory.claim']!(form({}, { 'data-pairing-id': 'p1' }), ev);
    expect(r.view()).toMatch(/data-action="settings.inventory.approve" data-pairing-id="p1" disabled/);
    await r.section.operations!.refreshPairing!();
    expect(r.view()).toContain('654 321');
    expect(r.view()).not.toMatch(/data-action="settings.inventory.approve" data-pairing-id="p1" disabled/);
  });
});

describe('identity server and dashboard', () => {
  const installed = (url: string) => ({ kind: 'issuer', url, installation: true });
  it.each<[string, unknown, string | null]>([
    ['https issuer', installed('https://id.cabinet.fr/realms/q'), 'https://id.cabinet.fr/account'],
    ['loopback', installed('http://127.0.0.1:8180'), 'http://127.0.0.1:8180/account'],
    ['localhost', { kind: 'issuer', url: 'http://localhost:8180/', installation: false }, 'http://localhost:8180/account'],
    ['plain http elsewhere', installed('http://id.cabinet.fr'), null],
    ['a host that only begins like the loopback', installed('http://127.0.0.1.exemple.fr'), null],
    ['not an address', installed('pas une adresse'), null],
    ['refused', { kind: 'refused', reason: 'refuse' }, null],
  ])('%s', async (_c, issuer, link) => {
    const r = await rig({}, { issuer });
    const shown = /data-role="brelloc-dashboard" href="([^"]*)" target="_blank"/u.exec(r.view())?.[1] ?? null;
    expect(shown).toBe(link);
  });

  it('names the server in force and where it was set, or the refusal with its reason; also signed out', async () => {
    const r = await rig({}, { issuer: installed('https://id.cabinet.fr'), session: null });
    expect(r.view()).toContain('settings.brelloc.unavailable');
    expect(r.view()).toMatch(/data-state="installation">settings.brelloc.issuer.label : <code>https:\/\/id.cabinet.fr<\/code> \(settings.brelloc.issuer.installation\)/u);
    expect(r.view()).toContain('href="https://id.cabinet.fr/account"');
    await agent!.stop();
    const refused = await rig({}, { issuer: { kind: 'refused', reason: 'refuse' } });
    expect(refused.view()).toMatch(/role="alert" data-role="brelloc-issuer" data-state="refused">settings.brelloc.issuer.refused <code>refuse<\/code>/u);
  });
});
