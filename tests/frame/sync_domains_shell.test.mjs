// Data synchronised from elsewhere in the real quillane-desktop with the fake agent: the agent's
// "sync-domains-changed" event reloads the panel that shows the changed domain, whether that panel
// is on screen or not. The agent's data is changed behind the page's back first, as another device
// of the user would, and the event names the domain.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { cabinetScript, callsOf, callsUntil, focusOn, shot, startOnAccount } from '../e2e/panel-session.mjs';
import { KEY, pressKeys } from '../e2e/keyboard.mjs';

const NOTEBOOK = 'quillane.local.notes';
const vjournal = (uid, summary) => ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Essai//FR', 'BEGIN:VJOURNAL', `UID:${uid}`, `SUMMARY:${summary}`, 'END:VJOURNAL', 'END:VCALENDAR', ''].join('\r\n');

describe('sync domains changed elsewhere', () => {
  let desktop;
  let session;
  const agent = async (method, params) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok('ok' in r, `${method}: ${r.err}`);
    return r.ok;
  };
  const titles = () => session.execute('return [...document.querySelectorAll("[data-role=notes-list] .notes-row-title")].map((n) => n.textContent);');
  const showTitles = (expected) =>
    session.waitFor(`return JSON.stringify([...document.querySelectorAll("[data-role=notes-list] .notes-row-title")].map((n) => n.textContent)) === ${JSON.stringify(JSON.stringify(expected))};`, `the notes ${expected.join(', ')}`);
  const openPanel = async (id, shown) => {
    await focusOn(session, `button[data-action="app.panel"][data-panel="${id}"]`);
    await pressKeys(session, KEY.ENTER);
    await session.waitFor(`return document.querySelector('button[data-panel="${id}"]')?.getAttribute('aria-current') === 'page' && document.querySelector(${JSON.stringify(shown)}) !== null;`, `the ${id} panel`);
  };
  const writtenElsewhere = (uid, summary) => agent('journalSave', { calendarId: NOTEBOOK, icalendar: vjournal(uid, summary) });
  const changed = (...domains) => agent('fakeEmit', { event: 'sync-domains-changed', payload: { domains: domains.map((domain) => ({ domain })) } });

  before(async () => {
    const script = cabinetScript();
    script.page.notebooks = [{ id: NOTEBOOK, displayName: 'Quillane', color: null, caldavUrl: null, readOnly: false, visible: true }];
    script.page.noteItems = { [NOTEBOOK]: [vjournal('garde@essai', 'Tableau des gardes')] };
    ({ desktop, session } = await startOnAccount(script, 1400, 950));
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the open notes panel shows a note written elsewhere once its domain is said changed, and only then', async () => {
    await openPanel('notes', '[data-role=notes-list] .notes-row');
    assert.deepEqual(await titles(), ['Tableau des gardes']);
    await writtenElsewhere('astreinte@essai', 'Astreinte du samedi');
    // Another domain changing reloads something else: the notes stay as they were read.
    const reads = (await callsOf(session, 'journalListList')).length;
    await changed('contacts', 'templates');
    await changed('journals');
    await showTitles(['Astreinte du samedi', 'Tableau des gardes']);
    assert.equal((await callsOf(session, 'journalListList')).length, reads + 1);
    await shot(session, 'sync-domains-notes.png');
  });

  test('a panel not on screen is reloaded too: it shows the change as soon as it is opened', async () => {
    await openPanel('tasks', '.tasks-sidebar, [data-role=tasks-empty]');
    const reads = (await callsOf(session, 'journalListList')).length;
    await writtenElsewhere('reunion@essai', 'Réunion de service');
    await changed('journals');
    // The reload runs behind the tasks panel: the notes are read again before anyone looks.
    await callsUntil(session, 'journalListList', reads + 1);
    await openPanel('notes', '[data-role=notes-list] .notes-row');
    await showTitles(['Astreinte du samedi', 'Réunion de service', 'Tableau des gardes']);
  });
});
