// The message list in the real quillane-desktop: a generated inbox of 100,000 messages keeps few
// rows in the document, the keys reach the last row, a sort choice is saved through the agent;
// and the frame fills the window whatever the list holds.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const ACCOUNT = 'account_cabinet';
// The generated inbox's size (smaller by hand while trying the test).
const COUNT = Number(process.env.MAIL_LIST_COUNT ?? 100_000);
const KEY = { ArrowDown: '\uE015', ArrowUp: '\uE013', End: '\uE010', Home: '\uE011' };

async function agentCall(session, method, params) {
  const r = await session.invoke('agent_call', { method, params });
  if ('err' in r) throw new Error(r.err);
  return r.ok;
}

// Real key presses through WebDriver, to the focused element.
async function press(session, ...names) {
  const actions = names.flatMap((n) => [{ type: 'keyDown', value: KEY[n] }, { type: 'keyUp', value: KEY[n] }]);
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await session.command('DELETE', '/actions');
}

async function click(session, selector) {
  const el = await session.command('POST', '/element', { using: 'css selector', value: selector });
  await session.command('POST', `/element/${Object.values(el)[0]}/click`, {});
}

const ROWS = 'document.querySelectorAll("[data-component=message-row]").length';
const FOCUSED = 'return document.activeElement?.closest("[data-component=message-row]")?.getAttribute("data-message-id") ?? null;';
const LAYOUT = `const app = document.getElementById('app').getBoundingClientRect();
  const main = document.querySelector('main.app-shell-mail').getBoundingClientRect();
  const nav = document.querySelector('.app-shell-nav').getBoundingClientRect();
  return { app: [app.left, app.width], window: innerWidth, mainRight: Math.round(main.right), mainLeft: Math.round(main.left), navRight: Math.round(nav.right) };`;

function assertFills(layout, what) {
  assert.equal(layout.app[0], 0, `${what}: the frame starts at the window's left edge`);
  assert.equal(layout.app[1], layout.window, `${what}: the frame is as wide as the window`);
  assert.equal(layout.mainRight, layout.window, `${what}: the mail view reaches the right edge`);
  assert.equal(layout.mainLeft, layout.navRight, `${what}: the mail view starts where the rail ends`);
}

describe('a generated inbox of 100,000 messages', () => {
  let desktop;
  let session;
  before(async () => {
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    script.page.messages = {};
    script.page.mailbox = { [ACCOUNT]: { count: COUNT, seed: 7 } };
    session = await startWithFakeAgent(desktop, script);
    // The first 500 come at once, then the whole folder in pages of 300: slow on a loaded machine.
    await session.waitFor(`return ${ROWS} > 0;`, 'the first rows', 600_000);
    await session.waitFor(`return document.querySelector('[data-component=message-list]')?.getAttribute('data-total') === '${COUNT}';`, 'the whole folder merged', 600_000);
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('few rows are in the document, the grid counts them all, the frame fills the window', async () => {
    const state = await session.execute(`const grid = document.querySelector('[role=grid]');
      return { rows: ${ROWS}, count: Number(grid.getAttribute('aria-rowcount')), more: document.querySelector('[data-action="messageList.showMore"]') !== null };`);
    assert.ok(state.rows > 5 && state.rows < 100, `rows in the document: ${state.rows}`);
    assert.ok(state.count >= 200, `aria-rowcount ${state.count}`);
    assert.equal(state.more, true);
    assertFills(await session.execute(LAYOUT), 'a large inbox');
  });

  test('keys reach the last row of the inbox and come back, the document staying small', async () => {
    await click(session, '[data-component=message-row]');
    await session.waitFor('return document.activeElement?.matches("[data-component=message-row]") === true;', 'a focused row');
    const first = await session.execute(FOCUSED);
    await press(session, 'ArrowDown');
    await session.waitFor(`return (${FOCUSED.slice(7, -1)}) !== ${JSON.stringify(first)};`, 'the next row focused');
    await press(session, 'End');
    await session.waitFor(`return (${FOCUSED.slice(7, -1)}) === "${ACCOUNT}-1";`, 'the oldest message focused', 60_000);
    const there = await session.execute(`const row = document.activeElement; const box = row.getBoundingClientRect();
      const pane = row.closest('[data-role=messages-pane-scroll]').getBoundingClientRect();
      return { rows: ${ROWS}, index: Number(row.getAttribute('aria-rowindex')), count: Number(row.closest('[role=grid]').getAttribute('aria-rowcount')),
        visible: box.top >= pane.top - 1 && box.bottom <= pane.bottom + 1, selected: row.getAttribute('aria-selected') };`);
    assert.ok(there.rows < 150, `rows in the document at the end: ${there.rows}`);
    assert.equal(there.index, there.count);
    assert.ok(there.count > COUNT, `entries ${there.count}`);
    assert.equal(there.visible, true);
    assert.equal(there.selected, 'true');
    await press(session, 'ArrowUp');
    await session.waitFor(`return (${FOCUSED.slice(7, -1)}) === "${ACCOUNT}-2";`, 'the row above focused');
    await press(session, 'Home');
    await session.waitFor(`return (${FOCUSED.slice(7, -1)}) === "${ACCOUNT}-${COUNT}";`, 'the newest message focused', 60_000);
    if (OUTPUT) {
      mkdirSync(OUTPUT, { recursive: true });
      writeFileSync(join(OUTPUT, 'mail-list-100k.png'), await session.screenshot());
    }
  });

  test('choosing a sort saves the sort and the toggles in the settings through the agent', async () => {
    await agentCall(session, 'fakeCallLog', { clear: true });
    await click(session, '[data-role=list-sort-menu] > summary');
    await click(session, '[data-action="messageList.sort"][data-field=subject]');
    let saved = null;
    const until = Date.now() + 60_000;
    while (!saved && Date.now() < until) {
      const calls = await agentCall(session, 'fakeCallLog', {});
      // Other saves may come meanwhile (the last opened message): the one with the new sort counts.
      saved = calls.filter((c) => c.method === 'saveSettings').map((c) => c.params?.settings?.sorting).find((x) => x?.listSort?.field === 'subject') ?? null;
      if (!saved) await new Promise((r) => setTimeout(r, 200));
    }
    assert.deepEqual(
      { groupThreads: saved?.groupThreads, splitInbox: saved?.splitInbox, groupByDate: saved?.groupByDate, listSort: saved?.listSort },
      { groupThreads: false, splitInbox: false, groupByDate: true, listSort: { field: 'subject', direction: 'desc' } },
    );
    const menuOpen = await session.execute('return document.querySelector("[data-role=list-sort-menu]").open;');
    assert.equal(menuOpen, false);
  });
});

describe('the frame fills the window whatever the list holds', () => {
  let desktop;
  let session;
  before(async () => {
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    const long = 'Compte rendu très détaillé de la réunion de coordination pluriprofessionnelle '.repeat(6).trim();
    script.page.messages[ACCOUNT].push({ id: 'm-long', uid: 9, folder: 'INBOX', messageId: '<long@x.invalid>', subject: long, from: `"${long}" <long@x.invalid>`, to: ['dr.martin@cabinet.invalid'], date: '2026-12-17T08:00:00Z' });
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor(`return ${ROWS} === 3;`, 'the account inbox');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('two short rows and a long subject, then an empty folder', async () => {
    assertFills(await session.execute(LAYOUT), 'three rows, one long');
    const overflow = await session.execute('const s = document.querySelector("[data-role=messages-pane-scroll]"); return s.scrollWidth - s.clientWidth;');
    assert.ok(overflow <= 0, `the list does not scroll sideways (${overflow} px)`);
    if (OUTPUT) {
      mkdirSync(OUTPUT, { recursive: true });
      writeFileSync(join(OUTPUT, 'mail-list-short.png'), await session.screenshot());
    }
    await agentCall(session, 'fakeSeed', { messages: { [ACCOUNT]: [] } });
    const state = await agentCall(session, 'fakeState', {});
    for (const id of Object.keys(state.subscriptions)) await agentCall(session, 'fakeEmit', { event: 'mail-change', payload: { subscriptionId: id, accountId: ACCOUNT } });
    await session.waitFor('return document.querySelector("[data-role=message-list-empty]") !== null;', 'the empty folder', 90_000);
    const text = await session.execute('return document.querySelector("[data-role=message-list-empty] p").textContent;');
    assert.equal(text, 'Aucun message.');
    assertFills(await session.execute(LAYOUT), 'an empty folder');
  });
});
