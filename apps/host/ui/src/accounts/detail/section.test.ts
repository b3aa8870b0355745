// The accounts section in the settings panel over the fake agent's own process: every saved or
// failed change of an account has that account's rules read again by the section that holds them.
import { afterEach, describe, expect, it } from 'vitest';
import { AccountConnections } from '../../agent/adapters/account-connection';
import { createAgentServices } from '../../agent/adapters/services';
import { startFakeAgent, type FakeAgent } from '../../agent/fake-agent.testkit';
import { agentSecretStore } from '../../agent/secrets';
import type { ElementRef } from '../../core/contract';
import { createSettingsPanel } from '../../settings/panel/controller';
import type { SectionFactory, SettingsPanelDeps } from '../../settings/panel/registry';
import { createSettingsService } from '../../settings/service';
import { cabinetRecord } from '../model/records.testkit';
import { accountsSection } from './section';

let agent: FakeAgent | null = null;
afterEach(async () => {
  await agent?.stop();
  agent = null;
});

const record = (id: string) => cabinetRecord(id);

function el(attrs: Record<string, string>, fields: Record<string, string | boolean> = {}): ElementRef {
  const e: ElementRef = { getAttribute: (n) => attrs[n] ?? null, closest: () => e, getFormFieldValue: (n) => fields[n], toggleAttribute: () => false };
  return e;
}
const ev = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };

async function rig(once: Record<string, unknown> = {}, seed: Record<string, unknown> = {}) {
  agent = startFakeAgent({ page: { accounts: [record('cab'), record('perso')], secrets: { 'ref-cab': 'a', 'ref-perso': 'b' }, once, ...seed } });
  const call = agent.call;
  const settings = createSettingsService(call);
  await settings.loadAccounts();
  const reloaded: string[] = [];
  const opened: string[] = [];
  // Stands for the rules section: it answers the operation.
  const rules: SectionFactory = () => ({ id: 'rules', view: () => ({ html: '' }) as never, operations: { reloadRules: (id: string) => void reloaded.push(id) } });
  const panel = createSettingsPanel({
    client: { agent: () => call, settings, secrets: agentSecretStore(call), connections: new AccountConnections(call), services: createAgentServices(call) } as unknown as SettingsPanelDeps['client'],
    texts: () => ({ locale: 'fr', t: (k: string) => k, plural: (k: string) => k }),
    hooks: { openSettingsSection: (s: string) => void opened.push(s) } as unknown as SettingsPanelDeps['hooks'],
    sections: [accountsSection, rules],
  });
  await panel.load();
  const act = (name: string, e: ElementRef) => panel.actions[name]!(e, ev);
  return { panel, reloaded, opened, act, settings, call, state: async () => (await call('fakeState', {})) as { accounts: { account: { id: string } }[]; secrets: string[] } };
}

describe('after an account change', () => {
  it.each<[string, string, Record<string, string>, Record<string, string>]>([
    ['moving down', 'settings.account.moveDown', { 'data-account-id': 'cab' }, {}],
    ['dragging onto another', 'settings.account.dropOn', { 'data-account-id': 'perso', 'data-target-account-id': 'cab' }, {}],
    ['the unified-inbox switch', 'settings.account.toggleUnifiedInbox', { 'data-account-id': 'perso' }, {}],
    ['the identity form', 'settings.account.identity', { 'data-account-id': 'cab' }, { fromName: 'Dr Martin', color: '#112233', aliases: '', replyTo: '', autoCc: '', autoBcc: '' }],
    ['the special folders', 'settings.account.specialFolders', { 'data-account-id': 'cab' }, { archive: 'Archives/2026' }],
  ])('%s reads that account’s rules again, saved or failed', async (_c, action, attrs, fields) => {
    const saved = await rig();
    await saved.act(action, el(attrs, fields));
    expect(saved.reloaded).toEqual([attrs['data-account-id']]);
    expect(saved.opened).toEqual(['accounts']);
    expect(saved.panel.getModel().saveFailedSection).toBeNull();
    await agent!.stop();
    // The record write refused: the registry stays as it was, the rules are read again all the same.
    const failed = await rig({ saveAccountRecord: [{ error: { message: 'disque plein' } }] });
    const before = failed.settings.listAccounts();
    await failed.act(action, el(attrs, fields));
    expect(failed.reloaded).toEqual([attrs['data-account-id']]);
    expect(failed.panel.getModel().saveFailedSection).toBe('accounts');
    expect(failed.settings.listAccounts()).toEqual(before);
  });

  it('removal reads the removed account’s rules again, and deletes its record and secret', async () => {
    const r = await rig();
    await r.act('settings.account.remove', el({ 'data-account-id': 'perso' }));
    expect(r.reloaded).toEqual(['perso']);
    const s = await r.state();
    expect(s.accounts.map((a) => a.account.id)).toEqual(['cab']);
    expect(s.secrets).toEqual(['ref-cab']);
  });

  it('without a rules section the change is saved all the same', async () => {
    agent = startFakeAgent({ page: { accounts: [record('cab'), record('perso')] } });
    const call = agent.call;
    const settings = createSettingsService(call);
    await settings.loadAccounts();
    const panel = createSettingsPanel({
      client: { agent: () => call, settings, secrets: agentSecretStore(call) } as unknown as SettingsPanelDeps['client'],
      texts: () => ({ locale: 'fr', t: (k: string) => k, plural: (k: string) => k }),
      hooks: { openSettingsSection: () => undefined } as unknown as SettingsPanelDeps['hooks'],
      sections: [accountsSection],
    });
    await panel.actions['settings.account.moveDown']!(el({ 'data-account-id': 'cab' }), ev);
    expect(settings.listAccounts().map((e) => e.account.id)).toEqual(['perso', 'cab']);
  });
});

describe('the vacation responder', () => {
  const markup = (r: Awaited<ReturnType<typeof rig>>) => {
    r.panel.openSection('accounts');
    return r.panel.shownSection()!.view(r.panel.sectionContext({ locale: 'fr', t: (k: string) => k, plural: (k: string) => k })).html;
  };
  const FORM = { enabled: true, subject: '  Fermeture  ', message: 'Le cabinet est fermé.', days: '5', startDate: '', endDate: '' };

  it.each<[string, Record<string, string | boolean>, string[]]>([
    ['31 days', { days: '31' }, ['settings.accounts.vacation.invalid.days']],
    ['an end before the start', { startDate: '2026-07-10', endDate: '2026-07-01' }, ['settings.accounts.vacation.invalid.dates']],
    ['no message and 0 days', { message: ' ', days: '0' }, ['settings.accounts.vacation.invalid.message', 'settings.accounts.vacation.invalid.days']],
  ])('%s is refused with its text and nothing is sent', async (_what, change, texts) => {
    const r = await rig();
    await r.act('settings.account.vacation.load', el({ 'data-account-id': 'cab' }));
    await r.act('settings.account.vacation', el({ 'data-account-id': 'cab' }, { ...FORM, ...change }));
    const html = markup(r);
    expect(html).toContain(`data-status="ready" role="alert">${texts.join(' ')}</p>`);
    const log = (await r.call('fakeCallLog', {})) as { method: string }[];
    expect(log.map((c) => c.method)).not.toContain('setVacationResponder');
  });

  it('a server that keeps neither subject nor interval hides both fields and saves without judging the hidden interval', async () => {
    const r = await rig({}, { vacation: { cab: { enabled: false, subject: '', message: '', days: 0 } }, vacationUnsupported: ['subject', 'days'] });
    await r.act('settings.account.vacation.load', el({ 'data-account-id': 'cab' }));
    const html = markup(r);
    expect(html).toContain('data-form="settings.account.vacation"');
    expect(html).not.toContain('name="subject"');
    expect(html).toContain('<input type="hidden" name="days"');
    // A blank message is refused with its text alone: the hidden interval is the server's, not the user's.
    await r.act('settings.account.vacation', el({ 'data-account-id': 'cab' }, { ...FORM, message: '', days: '0' }));
    expect(markup(r)).toContain('data-status="ready" role="alert">settings.accounts.vacation.invalid.message</p>');
    await r.act('settings.account.vacation', el({ 'data-account-id': 'cab' }, { ...FORM, days: '0' }));
    expect(markup(r)).toContain('data-status="saved"');
    const [saved] = ((await r.call('fakeCallLog', {})) as { method: string; params: { responder: { days: number; message: string } } }[]).filter((c) => c.method === 'setVacationResponder');
    expect(saved!.params.responder).toMatchObject({ enabled: true, message: 'Le cabinet est fermé.', days: 0 });
  });
});
