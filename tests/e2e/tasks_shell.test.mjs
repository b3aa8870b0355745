// The tasks panel in the real quillane-desktop with the fake agent, by keyboard only: the overdue
// badge, a task reminder shown through the desktop's notification service, a repeating task
// completed (it moves on to tomorrow and what is written parses in python3-icalendar), a new task
// typed and saved, a CalDAV task list (its task written back with its entity tag, a server list
// connected through the form), French texts, and screenshots.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { stopProcess } from './harness.mjs';
import { cabinetScript, callsOf, focusOn, shot, startOnAccount } from './panel-session.mjs';
import { KEY, pressKeys } from './keyboard.mjs';


const pad = (n) => String(n).padStart(2, '0');
const dayText = (d) => `${d.getUTCFullYear()}${pad(d.getUTCMonth() + 1)}${pad(d.getUTCDate())}`;
const today = new Date();
const yesterday = new Date(Date.now() - 86_400_000);
const tomorrow = new Date(Date.now() + 86_400_000);
const utcStamp = (ms) => new Date(ms).toISOString().replace(/[-:]/g, '').replace(/\.\d+/, '');
// Reminders fell due since this instant while the program was closed.
const NOTIFIED_UNTIL = new Date(Date.now() - 10 * 60_000).toISOString();
const vtodo = (uid, lines) => ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Essai//FR', 'BEGIN:VTODO', `UID:${uid}`, ...lines, 'END:VTODO', 'END:VCALENDAR', ''].join('\r\n');

// python3-icalendar's reading of a written VTODO: UID, due, rule, status.
const READER = `
import json, sys
from icalendar import Calendar
c = Calendar.from_ical(sys.stdin.read()).walk('VTODO')[0]
print(json.dumps([str(c.get('UID')), c.get('DUE').to_ical().decode(), c.get('RRULE').to_ical().decode() if c.get('RRULE') else None, str(c.get('STATUS'))]))
`;

describe('tasks panel', () => {
  let desktop;
  let session;
  let server;
  let shown = '';

  const focus = (selector) => focusOn(session, selector);
  const appear = (selector) => session.waitFor(`return document.querySelector(${JSON.stringify(selector)}) !== null;`, selector);
  const calls = (method) => callsOf(session, method);
  const titles = () => session.execute('return [...document.querySelectorAll("[data-role=tasks-list] .tasks-row-title")].map((n) => n.textContent);');

  before(async () => {
    server = spawn(process.env.WEBVIEW_NOTIFY_SERVER, [], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.on('data', (d) => (shown += d));
    for (let i = 0; i < 1200 && !shown.includes('ready'); i++) await new Promise((r) => setTimeout(r, 25));
    assert.ok(shown.includes('ready'), 'the notification service');
    const script = cabinetScript();
    script.page.taskLists = [
      { id: 'quillane.local.tasks', displayName: 'Quillane', color: null, caldavUrl: null, readOnly: false, visible: true },
      { id: 'dav-cabinet', displayName: 'Cabinet (serveur)', color: '#0f766e', caldavUrl: 'https://dav.cabinet.invalid/tasks/cabinet/', readOnly: false, visible: true },
    ];
    script.page.secrets = { 'ref-dav': JSON.stringify({ username: 'jean', password: 'secret-dav' }) };
    script.page.settings = { ...script.page.settings, calendar: { remindersNotifiedUntil: NOTIFIED_UNTIL }, tasks: { caldav: [{ serverUrl: 'https://dav.cabinet.invalid/', calendarUrl: 'https://dav.cabinet.invalid/tasks/cabinet/', calendarId: 'dav-cabinet', credentialsSecretRef: 'ref-dav' }] } };
    script.page.taskEtags = { 'dav-cabinet': { 'garde@essai': '"e-serveur-1"' } };
    script.page.taskServers = { 'https://dav.autre.invalid/': [{ url: 'https://dav.autre.invalid/tasks/perso/', displayName: 'Personnel' }] };
    script.page.taskItems = {
      'quillane.local.tasks': [
        vtodo('pilulier@essai', ['SUMMARY:Préparer le pilulier', `DUE;VALUE=DATE:${dayText(today)}`, 'RRULE:FREQ=DAILY;COUNT=3', 'PRIORITY:1']),
        // An absolute reminder two minutes ago, after the stored instant: due at start.
        vtodo('labo@essai', ['SUMMARY:Rappeler le laboratoire', `DUE;VALUE=DATE:${dayText(yesterday)}`, 'PRIORITY:5',
          'BEGIN:VALARM', 'ACTION:DISPLAY', 'DESCRIPTION:Rappel', `TRIGGER;VALUE=DATE-TIME:${utcStamp(Date.now() - 2 * 60_000)}`, 'END:VALARM']),
        vtodo('resultats@essai', ['SUMMARY:Lire les résultats', 'RELATED-TO:labo@essai', 'PRIORITY:7']),
        vtodo('archive@essai', ['SUMMARY:Commande terminée', 'STATUS:COMPLETED']),
      ],
      'dav-cabinet': [vtodo('garde@essai', ['SUMMARY:Planning des gardes', `DUE;TZID=Europe/Paris:${dayText(tomorrow)}T090000`, 'RRULE:FREQ=WEEKLY'])],
    };
    ({ desktop, session } = await startOnAccount(script, 1400, 950));
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
    if (server) await stopProcess(server);
  });

  test('the rail shows the overdue badge; the panel lists open tasks with a subtask, in French', async () => {
    await session.waitFor('return document.querySelector("button[data-panel=tasks] .app-nav-badge")?.textContent === "1";', 'the overdue badge');
    assert.equal(await session.execute('return document.querySelector("button[data-panel=tasks] .ql-visually-hidden").textContent;'), '1 tâche en retard');
    await focus('button[data-action="app.panel"][data-panel="tasks"]');
    await pressKeys(session, KEY.ENTER);
    await appear('[data-role=tasks-list] .tasks-row');
    assert.deepEqual(await titles(), ['Rappeler le laboratoire', 'Lire les résultats', 'Préparer le pilulier', 'Planning des gardes']);
    const page = await session.execute(`return {
      heading: document.querySelector("#tasks-heading").textContent,
      filters: [...document.querySelectorAll(".tasks-sidebar [data-action='tasks.filter']")].map((b) => b.textContent),
      overdue: [...document.querySelectorAll(".tasks-row[data-overdue]")].map((r) => r.querySelector(".tasks-row-title").textContent),
      priorities: [...document.querySelectorAll(".tasks-priority")].map((p) => p.dataset.priority + " " + p.textContent),
      child: document.querySelector(".tasks-row-child .tasks-row-title")?.textContent,
      list: document.querySelector(".tasks-list-item label").textContent,
    };`);
    assert.equal(page.heading, 'Tâches');
    assert.deepEqual(page.filters, ['À faire 4', 'Actuelles 4', 'Toutes 5']);
    assert.deepEqual(page.overdue, ['Rappeler le laboratoire']);
    assert.deepEqual(page.priorities.slice(0, 3), ['5 Moyenne', '9 Basse', '1 Haute']);
    assert.equal(page.child, 'Lire les résultats');
    assert.equal(page.list, 'Mes tâches');
    await shot(session, 'tasks-list.png');
  });

  test('a task reminder that fell due while the program was closed is notified at start, and the instant stored', async () => {
    // The pass that found it ends by storing its instant in the settings group `calendar`.
    let stored = null;
    for (let i = 0; i < 900 && !stored; i++) {
      const saves = await calls('saveSettings');
      stored = saves.map((c) => c.settings?.calendar?.remindersNotifiedUntil).find((v) => typeof v === 'string' && v > NOTIFIED_UNTIL) ?? null;
      if (!stored) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(stored, 'the reminder pass stored its instant');
    assert.ok(Date.parse(stored) <= Date.now());
    // The task is due on a day: the body names it with that day, read in UTC.
    const day = new Intl.DateTimeFormat('fr', { dateStyle: 'medium', timeZone: 'UTC' }).format(Date.UTC(yesterday.getUTCFullYear(), yesterday.getUTCMonth(), yesterday.getUTCDate()));
    for (let i = 0; i < 1200 && !/notify [^\n]*\n/.test(shown); i++) await new Promise((r) => setTimeout(r, 50));
    const notes = shown.split('\n').filter((l) => l.startsWith('notify '));
    assert.deepEqual(notes, [`notify Rappel de tâche|Rappeler le laboratoire — ${day}`]);
  });

  test('completing the repeating task moves it on to tomorrow with one occurrence fewer', async () => {
    await focus('.tasks-row[data-task-id="pilulier@essai"] input[type=checkbox]');
    await pressKeys(session, ' ');
    await session.waitFor('return document.querySelector("[data-role=tasks-notice]")?.textContent === "Tâche enregistrée.";', 'the saved notice');
    const [written] = (await calls('taskSave')).slice(-1);
    const read = JSON.parse(execFileSync('/usr/bin/python3', ['-c', READER], { input: written.icalendar }).toString());
    assert.deepEqual(read, ['pilulier@essai', dayText(tomorrow), 'FREQ=DAILY;COUNT=2', 'NEEDS-ACTION']);
    const row = await session.execute('const r = document.querySelector(".tasks-row[data-task-id=\\"pilulier@essai\\"]"); return [r.hasAttribute("data-done"), r.querySelector("input").checked];');
    assert.deepEqual(row, [false, false]);
  });

  test('a new task typed by keyboard is saved in the local list', async () => {
    await focus('.tasks-sidebar button[data-action="tasks.newTask"]');
    await pressKeys(session, KEY.ENTER);
    await appear('form[data-form=tasksTask] input[name=summary]');
    await session.waitFor('return document.activeElement?.name === "summary";', 'the summary focused');
    await pressKeys(session, 'Renouveler l’ordonnance');
    await shot(session, 'tasks-editor.png');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=tasks-notice]")?.textContent === "Tâche enregistrée." && document.querySelector("[data-role=task-editor]") === null;', 'the editor closed');
    const [written] = (await calls('taskSave')).slice(-1);
    assert.equal(written.calendarId, 'quillane.local.tasks');
    assert.match(written.icalendar, /^UID:task[-_][^@\r\n]+@quillane\r$/m);
    assert.match(written.icalendar, /^SUMMARY:Renouveler l’ordonnance\r$/m);
    await session.waitFor('return [...document.querySelectorAll("[data-role=tasks-list] .tasks-row-title")].some((n) => n.textContent === "Renouveler l’ordonnance");', 'the new task listed');
  });

  test('a task of a CalDAV list is written back to the server with its entity tag', async () => {
    await focus('.tasks-row[data-task-id="garde@essai"] input[type=checkbox]');
    await pressKeys(session, ' ');
    let put;
    for (let i = 0; i < 600 && !put; i++) {
      [put] = await calls('taskCalDavPut');
      if (!put) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(put, 'the write to the server');
    assert.equal(put.etag, '"e-serveur-1"');
    assert.equal(put.href, '/tasks/garde@essai.ics');
    assert.equal(put.credentialsSecretRef, 'ref-dav');
    assert.equal(put.calendarUrl, 'https://dav.cabinet.invalid/tasks/cabinet/');
    const read = JSON.parse(execFileSync('/usr/bin/python3', ['-c', READER], { input: put.icalendar }).toString());
    const inAWeek = new Date(tomorrow.getTime() + 7 * 86_400_000);
    assert.deepEqual(read, ['garde@essai', `${dayText(inAWeek)}T090000`, 'FREQ=WEEKLY', 'NEEDS-ACTION']);
    // The written occurrence comes back open, moved on a week: the panel is settled again.
    await session.waitFor('const r = document.querySelector(".tasks-row[data-task-id=\\"garde@essai\\"]"); return r !== null && !r.hasAttribute("data-done") && !r.querySelector("input").checked;', 'the task moved on');
  });

  test('a server task list is found and chosen through the CalDAV form; the password goes only to the secret store', async () => {
    await focus('.tasks-options > summary');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector(".tasks-options").open === true;', 'the options open');
    await focus('[data-action="tasks.caldav.connect"]');
    await pressKeys(session, KEY.ENTER);
    await appear('form[data-form=tasksCaldavServer]');
    const section = await session.execute('return document.querySelector("[data-role=tasks-caldav] h3").textContent;');
    assert.equal(section, 'Liste de tâches du serveur (CalDAV)');
    await focus('form[data-form=tasksCaldavServer] input[name=serverUrl]');
    await pressKeys(session, 'https://dav.autre.invalid/', KEY.TAB, 'jean', KEY.TAB, 'mot-de-passe-perso');
    await session.waitFor('const f = document.querySelector("form[data-form=tasksCaldavServer]"); return f.serverUrl.value === "https://dav.autre.invalid/" && f.username.value === "jean" && f.password.value === "mot-de-passe-perso";', 'the typed form');
    await pressKeys(session, KEY.ENTER);
    await appear('[data-action="tasks.caldav.choose"]');
    await shot(session, 'tasks-caldav.png');
    await focus('[data-action="tasks.caldav.choose"]');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return [...document.querySelectorAll(".tasks-list-item label")].some((l) => l.textContent === "Personnel");', 'the new list');
    const log = JSON.stringify((await session.invoke('agent_call', { method: 'fakeCallLog', params: {} })).ok.filter((c) => c.method !== 'setSecret'));
    assert.ok(!log.includes('mot-de-passe-perso'), 'the password reaches setSecret only');
    // The chosen list is synced once listed, after the background pass (due 20 s after the start)
    // when one runs then: the pass's call of the other list may be the last one when it shows.
    const chosen = 'https://dav.autre.invalid/tasks/perso/';
    let synced = [];
    for (let i = 0; i < 600 && !synced.some((c) => c.calendarUrl === chosen); i++) {
      synced = await calls('taskCalDavSync');
      if (!synced.some((c) => c.calendarUrl === chosen)) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(synced.some((c) => c.calendarUrl === chosen), JSON.stringify(synced.map((c) => c.calendarUrl)));
  });
});
