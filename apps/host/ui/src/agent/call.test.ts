import { describe, expect, it } from 'vitest';
import { AgentError, agentErrorCode, createAgentAccessor, createAgentCall } from './call';
import { createAgentEventSubscription, type AgentEvent } from './events';

describe('error codes from the shell texts', () => {
  it.each([
    ['agent local arrêté', 'AgentStopped'],
    ["agent local indisponible : le programme node est introuvable", 'AgentUnavailable'],
    ["écriture vers l'agent local impossible : Broken pipe", 'AgentWriteFailed'],
    ["délai dépassé en attendant l'agent local", 'AgentTimeout'],
    ['compte non provisionnable : mot de passe absent', 'IncompleteProvisionableAccount'],
    ['compte non provisionnables', undefined],
    ['boîte introuvable', undefined],
    ['erreur : agent local arrêté', undefined],
  ])('%s', (text, code) => {
    expect(agentErrorCode(text)).toBe(code);
  });
});

describe('call function', () => {
  it('invokes agent_call with method and params and resolves with the result', async () => {
    const seen: unknown[] = [];
    const call = createAgentCall({ invoke: async (cmd, args) => (seen.push([cmd, args]), { ok: 1 }) })!;
    expect(await call('listFolders', { accountId: 'a' })).toEqual({ ok: 1 });
    expect(seen).toEqual([['agent_call', { method: 'listFolders', params: { accountId: 'a' } }]]);
  });

  it('reads a missing result as null', async () => {
    const call = createAgentCall({ invoke: async () => undefined })!;
    expect(await call('saveSettings', { settings: {} })).toBeNull();
  });

  it('turns a text rejection into AgentError with its code; passes other rejections unchanged', async () => {
    const text = createAgentCall({ invoke: () => Promise.reject('agent local indisponible : échec du lancement') })!;
    const err = await text('x', {}).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(AgentError);
    expect((err as AgentError).message).toBe('agent local indisponible : échec du lancement');
    expect((err as AgentError).code).toBe('AgentUnavailable');

    const value = { weird: true };
    const other = createAgentCall({ invoke: () => Promise.reject(value) })!;
    expect(await other('x', {}).catch((e: unknown) => e)).toBe(value);
  });

  it('gives nothing without a bridge or without invoke', () => {
    expect(createAgentCall(undefined)).toBeUndefined();
    expect(createAgentAccessor({})()).toBeUndefined();
    expect(createAgentAccessor({ __QUILLANE__: { listen: () => undefined } })()).toBeUndefined();
  });

  it('accessor wraps each call with the timing hook', async () => {
    const timed: string[] = [];
    const scope = { __QUILLANE__: { invoke: async () => 7, listen: async () => () => undefined } };
    const get = createAgentAccessor(scope, async (method, run) => {
      timed.push(method);
      return run();
    });
    expect(await get()!('getSettings', {})).toBe(7);
    expect(timed).toEqual(['getSettings']);
  });
});

describe('event subscription', () => {
  it('hands each relayed line to the handler; lines without an event name are dropped', () => {
    let shellHandler: ((e: { event: string; id: number; payload: unknown }) => void) | undefined;
    const channels: string[] = [];
    const subscribe = createAgentEventSubscription({
      listen: async (channel, h) => {
        channels.push(channel);
        shellHandler = h;
        return () => undefined;
      },
    })!;
    const got: AgentEvent[] = [];
    subscribe((e) => got.push(e));
    shellHandler!({ event: 'quillane-agent://event', id: 1, payload: { event: 'accounts-changed' } });
    shellHandler!({ event: 'quillane-agent://event', id: 2, payload: { payload: {} } });
    shellHandler!({ event: 'quillane-agent://event', id: 3, payload: { event: 'account-status', payload: { accountId: 'a', online: true } } });
    expect(channels).toEqual(['quillane-agent://event']);
    expect(got).toEqual([
      { event: 'accounts-changed', payload: {} },
      { event: 'account-status', payload: { accountId: 'a', online: true } },
    ]);
  });

  it('is absent without listen', () => {
    expect(createAgentEventSubscription(undefined)).toBeUndefined();
  });
});
