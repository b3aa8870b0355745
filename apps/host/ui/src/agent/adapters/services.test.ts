import { afterEach, describe, expect, it } from 'vitest';
import { AGENT_METHODS, mismatch, type AgentMethodName } from '../catalogue/index';
import { startFakeAgent, type FakeAgent } from '../fake-agent.testkit';
import { createAgentServices, createAssistantTransport, FennrickTransportNotImplementedError } from './services';

let agent: FakeAgent | undefined;
afterEach(async () => {
  await agent?.stop();
  agent = undefined;
});

const start = (once: Record<string, unknown[]> = {}) => (agent = startFakeAgent({ page: { once } }));

describe('services offered only with an agent', () => {
  it('are absent without an agent', () => {
    expect(createAgentServices(undefined)).toBeUndefined();
  });

  it('each operation is one catalogue-shaped call to the fake agent', async () => {
    const a = start({
      tolvarenConfigList: [{ result: [{ campaignId: 'c1', sourceAccountId: 'a', targetAccountId: 'b' }, { campaignId: 2 }] }],
      cleanOfflineCache: [{ result: { messages: 12, freedBytes: 4096 } }],
      netFetchJson: [{ result: { status: 200, ok: true, json: { n: 1 } } }],
      listRules: [{ result: [{ id: 'r1' }] }],
    });
    const s = createAgentServices(a.call)!;
    const config = { campaignId: 'c1', sourceAccountId: 'a', targetAccountId: 'b' };
    expect(await s.migration.configList()).toEqual([config]);
    await s.migration.configSave(config);
    await s.migration.start(config);
    await s.migration.runNow('c1');
    await s.migration.status('c1');
    await s.migration.stop('c1');
    await s.migration.configRemove('c1');
    expect(await s.cleanOfflineCache(30)).toEqual({ messages: 12, freedBytes: 4096 });
    expect(await s.netFetchJson('https://api.exemple.invalid/v1', { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' })).toEqual({ status: 200, ok: true, json: { n: 1 } });
    const rules = s.accountRules('account_1');
    expect(await rules.list()).toEqual([{ id: 'r1' }]);
    await rules.save({ id: 'r2' });
    await rules.remove('r2');
    await s.vacationResponder.get('account_1');
    await s.vacationResponder.set('account_1', { enabled: true });
    expect(await s.grantProposals.list()).toEqual([]);
    await s.grantProposals.decline('factures', 'network');
    const log = await a.callLog();
    expect(log.map((c) => c.method)).toEqual([
      'tolvarenConfigList', 'tolvarenConfigSave', 'tolvarenStart', 'tolvarenRunNow', 'tolvarenStatus', 'tolvarenStop', 'tolvarenConfigRemove',
      'cleanOfflineCache', 'netFetchJson', 'listRules', 'saveRule', 'removeRule', 'getVacationResponder', 'setVacationResponder',
      'addonGrantProposals', 'addonGrantProposalDecline',
    ]);
    for (const { method, params } of log) expect(mismatch(AGENT_METHODS[method as AgentMethodName].params, params), method).toBeNull();
    expect(log.filter((c) => c.method.endsWith('Rule') || c.method === 'listRules').every((c) => c.params['accountId'] === 'account_1')).toBe(true);
    expect(log.find((c) => c.method === 'netFetchJson')!.params).toEqual({ url: 'https://api.exemple.invalid/v1', method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' });
  });

  it.each([
    ['false', [{ result: false }], false],
    ['null', [{ result: null }], true],
    ['a failure', [{ error: { message: 'agent local arrêté' } }], true],
  ])('the local application answering %s is reachable: %s', async (_name, once, reachable) => {
    const s = createAgentServices(start({ dovrettoResponds: once }).call)!;
    expect(await s.localApp.responds()).toBe(reachable);
  });

  it.each([
    [{ result: { baseUrl: 'http://127.0.0.1:7845', token: 'jeton' } }, { baseUrl: 'http://127.0.0.1:7845', token: 'jeton' }],
    [{ result: { baseUrl: 'https://127.0.0.1:7845', token: 'jeton' } }, null],
    [{ result: { baseUrl: 'http://10.0.0.2:7845', token: 'jeton' } }, null],
    [{ error: { message: 'refus' } }, null],
  ])('local application pairing %j', async (rule, expected) => {
    const s = createAgentServices(start({ dovrettoPairing: [rule] }).call)!;
    expect(await s.localApp.pairing()).toEqual(expected);
  });
});

describe('assistant transport', () => {
  it('without an agent, or without the secret reference, completion fails with its named error', async () => {
    await expect(createAssistantTransport(undefined).complete('ref', {})).rejects.toThrow(FennrickTransportNotImplementedError);
    const a = start({ fennrickComplete: [{ result: { output: 'Résumé.' } }] });
    const transport = createAssistantTransport(a.call);
    await expect(transport.complete(null, {})).rejects.toThrow("Aucun adaptateur Fennrick n'est branché sur cette plateforme");
    expect(await transport.complete('assist-ref', { prompt: 'Résume' })).toBe('Résumé.');
    await transport.deposit('assist-ref', { x: 1 });
    const log = await a.callLog();
    expect(log.map((c) => [c.method, c.params])).toEqual([
      ['fennrickComplete', { configSecretRef: 'assist-ref', request: { prompt: 'Résume' } }],
      ['fennrickDeposit', { configSecretRef: 'assist-ref', body: { x: 1 } }],
    ]);
  });
});
