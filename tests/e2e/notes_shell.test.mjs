// The notes panel in the real quillane-desktop with the fake agent, by keyboard only: the notes in
// their order with previews, a note written and saved, an empty note refused, a read-only notebook
// that shows its notes but saves nothing, French texts, and screenshots.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { cabinetScript, focusOn, shot, startOnAccount } from './panel-session.mjs';
import { KEY, pressKeys, tabTo } from './keyboard.mjs';

const vjournal = (uid, lines) => ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Essai//FR', 'BEGIN:VJOURNAL', `UID:${uid}`, ...lines, 'END:VJOURNAL', 'END:VCALENDAR', ''].join('\r\n');

describe('notes panel', () => {
  let desktop;
  let session;
  const focus = (selector) => focusOn(session, selector);
  const appear = (selector) => session.waitFor(`return document.querySelector(${JSON.stringify(selector)}) !== null;`, selector);
  const titles = () => session.execute('return [...document.querySelectorAll("[data-role=notes-list] .notes-row-title")].map((n) => n.textContent);');
  const saves = async () => (await session.invoke('agent_call', { method: 'fakeCallLog', params: {} })).ok.filter((c) => c.method === 'journalSave');

  before(async () => {
    const script = cabinetScript();
    script.page.notebooks = [
      { id: 'quillane.local.notes', displayName: 'Quillane', color: null, caldavUrl: null, readOnly: false, visible: true },
      { id: 'partage', displayName: 'Protocoles partagés', color: '#0f766e', caldavUrl: null, readOnly: true, visible: true },
    ];
    script.page.noteItems = {
      'quillane.local.notes': [
        vjournal('cr@essai', ['SUMMARY:Compte rendu de réunion', 'DTSTART;VALUE=DATE:20261201', `DESCRIPTION:${'Ordre du jour :\\n  soins,   gardes. '.repeat(8)}`]),
        vjournal('idee@essai', ['SUMMARY:Idée', 'DESCRIPTION:Un registre des appels']),
      ],
      partage: [vjournal('proto@essai', ['SUMMARY:Protocole AVK', 'DTSTART;VALUE=DATE:20261115'])],
    };
    ({ desktop, session } = await startOnAccount(script, 1400, 950));
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the notes show dated ones first, with a 140-character preview and their notebook', async () => {
    await focus('button[data-action="app.panel"][data-panel="notes"]');
    await pressKeys(session, KEY.ENTER);
    await appear('[data-role=notes-list] .notes-row');
    assert.deepEqual(await titles(), ['Compte rendu de réunion', 'Protocole AVK', 'Idée']);
    const page = await session.execute(`const first = document.querySelector(".notes-row");
      return { heading: document.querySelector("#notes-heading").textContent, date: first.querySelector(".notes-row-date").textContent,
        preview: first.querySelector(".notes-row-preview").textContent, list: first.querySelector(".notes-row-list").textContent,
        notebooks: [...document.querySelectorAll(".notes-list-item label")].map((l) => l.textContent), readOnly: document.querySelector(".notes-list-item .agenda-readonly")?.textContent };`);
    assert.equal(page.heading, 'Notes');
    assert.equal(page.date, '1 décembre 2026');
    assert.equal(page.preview.length, 141);
    assert.ok(page.preview.startsWith('Ordre du jour : soins, gardes. Ordre'));
    assert.ok(page.preview.endsWith('…'));
    assert.equal(page.list, 'Notes');
    assert.deepEqual(page.notebooks, ['Notes', 'Protocoles partagés']);
    assert.equal(page.readOnly, 'Lecture seule');
    await shot(session, 'notes-list.png');
  });

  test('an empty note is refused, then a note typed by keyboard is saved', async () => {
    await focus('.notes-sidebar button[data-action="notes.newNote"]');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.activeElement?.name === "summary";', 'the title focused');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=note-editor-message]")?.textContent === "Une note a besoin d’au moins un titre ou un corps.";', 'the refusal');
    assert.equal((await saves()).length, 0);
    await focus('form[data-form=notesNote] textarea[name=description]');
    await pressKeys(session, 'Appeler le centre 15 pour le protocole');
    await tabTo(session, 'form[data-form=notesNote] button[type=submit]');
    await shot(session, 'notes-editor.png');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=notes-notice]")?.textContent === "Note enregistrée.";', 'the saved notice');
    const [saved] = await saves();
    assert.equal(saved.params.calendarId, 'quillane.local.notes');
    assert.match(saved.params.icalendar, /^SUMMARY:\r$/m);
    assert.match(saved.params.icalendar, /^DESCRIPTION:Appeler le centre 15 pour le protocole\r$/m);
    assert.deepEqual(await titles(), ['Compte rendu de réunion', 'Protocole AVK', 'Idée', 'Sans titre']);
  });

  test('a note of a read-only notebook opens but is not saved', async () => {
    await focus('.notes-row[data-note-id="proto@essai"]');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.activeElement?.name === "summary";', 'the title focused');
    await pressKeys(session, ' modifié', KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=note-editor-message]")?.textContent === "Ce carnet est en lecture seule : la note n’a pas été enregistrée.";', 'the read-only refusal');
    assert.equal((await saves()).length, 1);
  });
});
