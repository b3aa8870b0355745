// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { boot } from './boot';

type Answer = unknown | (() => unknown);
interface Bridge {
  calls: string[];
  commands: string[];
}

// A page bridge whose agent answers from a table; a function answer may throw the shell's text.
function installBridge(answers: Record<string, Answer>, fallback?: () => unknown): Bridge {
  const seen: Bridge = { calls: [], commands: [] };
  (window as unknown as Record<string, unknown>)['__QUILLANE__'] = {
    invoke: async (command: string, args?: { method?: string }) => {
      if (command !== 'agent_call') {
        seen.commands.push(command);
        return null;
      }
      const method = args?.method ?? '';
      seen.calls.push(method);
      const answer = method in answers ? answers[method] : fallback ? fallback : null;
      return typeof answer === 'function' ? (answer as () => unknown)() : answer;
    },
    listen: async () => () => undefined,
  };
  return seen;
}

const settle = async (): Promise<void> => {
  for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 5));
};
const now = async () => undefined;

beforeEach(() => {
  document.body.innerHTML = '<div id="app"><p>Chargement de Quillane…</p></div>';
  localStorage.clear();
});
afterEach(() => {
  delete (window as unknown as Record<string, unknown>)['__QUILLANE__'];
});

describe('boot', () => {
  test('outside the shell the frame mounts at once on the demonstration inbox', async () => {
    const result = await boot(window);
    await (await result!.frame).loaded;
    await settle();
    expect(document.getElementById('app')!.getAttribute('data-layout')).toBe('rail');
    expect(document.querySelectorAll('[data-role="message-list"] > [data-component="message-row"]')).toHaveLength(4);
    expect(document.querySelector('[data-role="sign-in"]')).toBeNull();
  });

  test("the document's language follows the interface's", async () => {
    document.documentElement.lang = 'fr';
    const result = await boot(window);
    await (await result!.frame).loaded;
    await result!.locale.setLocale('en');
    expect(document.documentElement.lang).toBe('en');
    await result!.locale.setLocale('fr');
    expect(document.documentElement.lang).toBe('fr');
  });

  test('an agent the shell reports stopped gives the demonstration inbox with the reason', async () => {
    const bridge = installBridge({}, () => {
      throw 'agent local arrêté';
    });
    const result = await boot(window);
    await (await result!.frame).loaded;
    await settle();
    expect(bridge.calls).toEqual(['tarnekInstallationIssuer']);
    expect(document.querySelectorAll('[data-role="message-list"] > [data-component="message-row"]')).toHaveLength(4);
    const banner = document.querySelector<HTMLElement>('[data-role="local-agent-unavailable"]')!;
    expect(banner.hidden).toBe(false);
    expect(banner.querySelector('[data-role="local-agent-detail"]')!.textContent).toBe('agent local arrêté');
    expect(bridge.commands).not.toContain('confirm_update_healthy');
  });

  test('an agent reported down leaves nothing of it in the client: drafts in the page, no services, no assistant', async () => {
    const bridge = installBridge({}, () => {
      throw 'agent local arrêté';
    });
    const { client } = (await boot(window))!;
    const before = bridge.calls.length;
    expect(client.hasAgent).toBe(false);
    expect(client.services).toBeUndefined();
    await client.drafts.save({ id: 'd-1', updatedAt: '2026-12-19T08:00:00Z' });
    expect(await client.drafts.list()).toEqual([{ id: 'd-1', updatedAt: '2026-12-19T08:00:00Z' }]);
    await expect(client.assistant.complete('ref-assistant', {})).rejects.toThrow();
    expect(bridge.calls.length).toBe(before);
  });

  test('a refused sign-in mounts the frame without the health confirmation', async () => {
    const bridge = installBridge({ tarnekInstallationIssuer: { etat: 'refuse' }, listAccountRecords: [] });
    const result = await boot(window);
    await (await result!.frame).loaded;
    expect(bridge.calls.slice(0, 2)).toEqual(['tarnekInstallationIssuer', 'listAccountRecords']);
    expect(bridge.commands).not.toContain('confirm_update_healthy');
    await settle();
    expect(document.querySelector('[data-role="account-setup-offer"]')).not.toBeNull();
  });

  test('a stored session signs in: the frame mounts after the gate and the update is confirmed once', async () => {
    const session = { identity: { email: 'dr.martin@cabinet.invalid' }, expiresAt: Date.now() + 3_600_000 };
    const bridge = installBridge({ tarnekInstallationIssuer: { emetteur: 'https://id.cabinet.invalid' }, loadTarnekSession: session, listAccountRecords: [] });
    const result = await boot(window, { sleep: now });
    await (await result!.frame).loaded;
    await settle();
    expect(bridge.calls.slice(0, 3)).toEqual(['tarnekInstallationIssuer', 'loadTarnekSession', 'listAccountRecords']);
    expect(bridge.commands.filter((c) => c === 'confirm_update_healthy')).toHaveLength(1);
    expect(document.querySelector('[data-role="sign-in"]')).toBeNull();
    expect(document.getElementById('app')!.getAttribute('data-layout')).toBe('rail');
  });

  test('without a session the sign-in screen shows and the update is confirmed', async () => {
    const bridge = installBridge({ tarnekInstallationIssuer: { emetteur: 'https://id.cabinet.invalid' }, loadTarnekSession: null });
    await boot(window, { sleep: now });
    await settle();
    expect(document.querySelector('[data-role="sign-in"]')).not.toBeNull();
    expect(document.getElementById('app')!.hasAttribute('data-layout')).toBe(false);
    expect(bridge.commands.filter((c) => c === 'confirm_update_healthy')).toHaveLength(1);
  });

  test('an agent that stops after answering never holds the user at the sign-in screen', async () => {
    installBridge({ tarnekInstallationIssuer: { emetteur: 'https://id.cabinet.invalid' } }, () => {
      throw 'agent local arrêté';
    });
    const result = await boot(window, { sleep: now });
    await result!.frame;
    await settle();
    expect(document.querySelector('[data-role="sign-in"]')).toBeNull();
    expect(document.getElementById('app')!.getAttribute('data-layout')).toBe('rail');
  });
});
