// What the side panels' shell tests share: the real program on the fake agent's one-account
// cabinet, focus moved the way Tab would reach a control, the agent's call log, and screenshots
// taken once the page has drawn.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { startDesktop, startWithFakeAgent } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const OUTPUT = process.env.E2E_OUTPUT ?? join(here, 'output');

/** The fake agent's script of the cabinet seed (one account, two messages), to add members to. */
export function cabinetScript() {
  return JSON.parse(readFileSync(join(here, '../fake-agent/seeds/cabinet.json'), 'utf8'));
}

/** Starts the program on the script and waits for the mail view on its account. */
export async function startOnAccount(script, width = 1400, height = 950) {
  const desktop = await startDesktop();
  const session = await startWithFakeAgent(desktop, script);
  await session.waitFor('return document.querySelector("[data-role=message-list]") !== null;', 'the frame on the account');
  await session.executeAsync(`await window.__QUILLANE__.window.setSize(${width}, ${height});`);
  return { desktop, session };
}

/** Focuses the control as Tab would reach it; fails when it cannot take the focus. */
export async function focusOn(session, selector) {
  const found = await session.execute('const el = document.querySelector(arguments[0]); if (!el) return false; el.focus(); return document.activeElement === el;', selector);
  assert.ok(found, `no focusable ${selector}`);
}

/** The parameters of every call of the method so far. */
export async function callsOf(session, method) {
  const r = await session.invoke('agent_call', { method: 'fakeCallLog', params: {} });
  return r.ok.filter((c) => c.method === method).map((c) => c.params);
}

/**
 * The parameters of every call of the method once there are at least `count` (waited for up to a
 * minute: an action's agent call follows its key, on a loaded machine seconds later).
 */
export async function callsUntil(session, method, count = 1) {
  const end = Date.now() + 60000;
  for (;;) {
    const calls = await callsOf(session, method);
    if (calls.length >= count) return calls;
    if (Date.now() > end) throw new Error(`${count} call(s) of ${method} did not happen (${calls.length} made)`);
    await sleep(100);
  }
}

/** A screenshot of the page after two frames and a pause, so that it shows what was just drawn. */
export async function shot(session, name) {
  mkdirSync(OUTPUT, { recursive: true });
  await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); await new Promise((r) => setTimeout(r, 300));');
  writeFileSync(join(OUTPUT, name), await session.screenshot());
}
