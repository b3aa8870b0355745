// For the page's tests: an agent call function over the fake agent's real process (JSON lines on
// its standard input and output), as the shell would carry it. Node only; never bundled.
import { spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { AgentCall } from './call';
import type { AgentEvent } from './events';

const FAKE_AGENT = resolve(dirname(fileURLToPath(import.meta.url)), '../../../../../tests/fake-agent/fake-agent.mjs');

export interface FakeAgent {
  call: AgentCall;
  /** Events the agent wrote, in order. */
  events: AgentEvent[];
  /** The page calls it received so far, secrets masked. */
  callLog(): Promise<{ method: string; params: Record<string, unknown> }[]>;
  stop(): Promise<void>;
}

export function startFakeAgent(script: Record<string, unknown>): FakeAgent {
  const child = spawn(process.execPath, [FAKE_AGENT], {
    env: { ...process.env, FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script) },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const waiting = new Map<number, (line: Record<string, unknown>) => void>();
  const events: AgentEvent[] = [];
  let next = 1;
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk: string) => {
    rest += chunk;
    let nl: number;
    while ((nl = rest.indexOf('\n')) >= 0) {
      const line = JSON.parse(rest.slice(0, nl)) as Record<string, unknown>;
      rest = rest.slice(nl + 1);
      if (typeof line['id'] === 'number') waiting.get(line['id'])?.(line);
      else if (typeof line['event'] === 'string') events.push(line as unknown as AgentEvent);
    }
  });
  // The shell's texts for an agent error reply.
  const call: AgentCall = (method, params) =>
    new Promise((resolveCall, rejectCall) => {
      const id = next++;
      waiting.set(id, (line) => {
        waiting.delete(id);
        if ('error' in line) {
          const e = line['error'] as { message?: unknown } | null;
          rejectCall(new Error(typeof e?.message === 'string' ? e.message : "erreur de l'agent local"));
        } else resolveCall(line['result'] ?? null);
      });
      child.stdin.write(JSON.stringify({ id, method, params }) + '\n');
    });
  return {
    call,
    events,
    callLog: async () => (await call('fakeCallLog', {})) as { method: string; params: Record<string, unknown> }[],
    stop: () =>
      new Promise((done) => {
        child.once('exit', () => done());
        child.stdin.end();
      }),
  };
}
