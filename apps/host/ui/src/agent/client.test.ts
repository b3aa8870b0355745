import { describe, expect, it } from 'vitest';
import { createAgentClient } from './client';

describe('agent client', () => {
  it('outside the shell: demonstration inbox, in-page services, and no agent call ever', async () => {
    const client = createAgentClient({});
    expect(client.hasAgent).toBe(false);
    expect(client.agent()).toBeUndefined();
    expect(client.mail).toBeUndefined();
    expect(client.events).toBeUndefined();
    expect(client.inMemory.account.account.displayName).toBe('Compte de démonstration');
    expect((await client.inMemory.transport.listMessages('demo', 'INBOX')).length).toBe(4);
    expect(await client.secrets.setSecret('mot de passe')).toBe('secret-1');
    expect((await client.settings.getSettings())['language']).toEqual({ locale: 'fr' });
  });

  it('in the shell: every service goes through agent_call, and events reach the mail transport', async () => {
    const invoked: [string, string][] = [];
    let relay: (e: { event: string; id: number; payload: unknown }) => void = () => undefined;
    const scope = {
      __QUILLANE__: {
        invoke: async (cmd: string, args: { method: string }) => {
          invoked.push([cmd, args.method]);
          return args.method === 'setSecret' ? { ref: 'agent-ref-1' } : null;
        },
        listen: async (_name: string, h: typeof relay) => {
          relay = h;
          return () => undefined;
        },
      },
    };
    const client = createAgentClient(scope);
    expect(client.hasAgent).toBe(true);
    expect(client.inMemory.account.account.displayName).toBe('QUILLANE');
    expect(await client.secrets.setSecret('mot de passe')).toBe('agent-ref-1');
    await client.settings.getSettings();
    await client.sessions.load();
    let changed = 0;
    client.mail!.onAccountsChanged(() => changed++);
    relay({ event: 'quillane-agent://event', id: 1, payload: { event: 'accounts-changed', payload: {} } });
    expect(changed).toBe(1);
    // The first read of an empty record also saves it migrated (read again inside the write queue).
    await new Promise((r) => setTimeout(r, 0));
    expect(invoked.every(([cmd]) => cmd === 'agent_call')).toBe(true);
    expect(invoked.map(([, m]) => m).sort()).toEqual(['getSettings', 'getSettings', 'loadTarnekSession', 'saveSettings', 'setSecret']);
  });
});
