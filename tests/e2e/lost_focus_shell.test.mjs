// The keyboard's place kept when a redraw takes the focused control away, in the real
// quillane-desktop with the fake agent, keyboard only: a task deleted from its editor hands the
// focus to the next task's title; a task completed from its check box hands it to the next task's
// check box (then the previous one's, then the empty list's "Nouvelle tâche");
// clearing a selection of contacts hands it to the list's first card, or, with nothing listed, to
// the options' button rather than to a field of the closed options (only the engine's rendering
// tells those apart). The focus never stays on the page's body.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { cabinetScript, focusOn, shot, startOnAccount } from './panel-session.mjs';
import { KEY, pressKeys, tabTo as tabToKey } from './keyboard.mjs';

const vtodo = (uid, summary) => ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Essai//FR', 'BEGIN:VTODO', `UID:${uid}`, `SUMMARY:${summary}`, 'END:VTODO', 'END:VCALENDAR', ''].join('\r\n');
const person = (id, displayName, address) => ({ id, displayName, emails: [{ address, label: null }], phones: [], groupIds: [], source: 'local' });

describe('focus kept across redraws in the side panels', () => {
  let desktop;
  let session;
  const keys = (...sequence) => pressKeys(session, ...sequence);
  const tabTo = (selector, backwards = false) => tabToKey(session, selector, backwards);
  const focusIs = (selector, what) => session.waitFor(`return document.activeElement?.matches(${JSON.stringify(selector)}) === true;`, what);
  const count = (selector, n) => session.waitFor(`return document.querySelectorAll(${JSON.stringify(selector)}).length === ${n};`, `${n} × ${selector}`);
  // The focus as the user sees it: which row's control, and never the body.
  const taskBox = (title) => `[data-role=tasks-list] input[data-action="tasks.toggleComplete"][aria-label$="${title}"]`;
  const taskTitle = (title) => `[data-role=tasks-list] li:has(> input[aria-label$="${title}"]) > [data-action="tasks.editTask"]`;

  before(async () => {
    const script = cabinetScript();
    script.page.taskLists = [{ id: 'quillane.local.tasks', displayName: 'Quillane', color: null, caldavUrl: null, readOnly: false, visible: true }];
    script.page.taskItems = {
      'quillane.local.tasks': [vtodo('a@essai', 'Appeler la pharmacie'), vtodo('b@essai', 'Butiner les comptes rendus'), vtodo('c@essai', 'Commander les vaccins'), vtodo('d@essai', 'Déclarer les honoraires')],
    };
    script.page.contacts = [
      person('c-1', 'Alice Bernard', 'alice@cabinet.invalid'),
      person('c-2', 'Bruno Martin', 'bruno@labo.invalid'),
      person('c-3', 'Claire Petit', 'claire@msp.invalid'),
    ];
    ({ desktop, session } = await startOnAccount(script, 1400, 950));
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('tasks: a task deleted from its editor hands the focus to the next task; one completed, to the next, the previous, then "Nouvelle tâche"', async () => {
    await focusOn(session, 'button[data-action="app.panel"][data-panel="tasks"]');
    await keys(KEY.ENTER);
    await count('[data-role=tasks-list] .tasks-row', 4);
    // Deleted from its editor: the dialog's opener is gone, the next task's title takes its place.
    await tabTo(taskTitle('Butiner les comptes rendus'));
    await keys(KEY.ENTER);
    await focusIs('form[data-form=tasksTask] input[name=summary]', 'the editor open on its title');
    await tabTo('form[data-form=tasksTask] [data-action="tasks.deleteTask"]');
    await keys(KEY.ENTER);
    await focusIs('[data-action="tasks.confirmDeleteTask"]', 'the deletion asked');
    await keys(KEY.ENTER);
    await count('[data-role=tasks-list] .tasks-row', 3);
    await session.waitFor('return document.querySelector("[data-role=task-editor]") === null;', 'the editor closed');
    await focusIs(taskTitle('Commander les vaccins'), 'the focus on the next task');

    await tabTo(taskBox('Commander les vaccins'), true);
    await keys(' ');
    await count('[data-role=tasks-list] .tasks-row', 2);
    await focusIs(taskBox('Déclarer les honoraires'), 'the focus on the next task');
    await shot(session, 'lost-focus-tasks.png');

    await keys(' ');
    await count('[data-role=tasks-list] .tasks-row', 1);
    await focusIs(taskBox('Appeler la pharmacie'), 'the focus on the task before');

    await keys(' ');
    await session.waitFor('return document.querySelector("[data-role=tasks-empty]") !== null;', 'the empty list');
    await focusIs('[data-role=tasks-empty] [data-action="tasks.newTask"]', 'the focus on "Nouvelle tâche"');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Nouvelle tâche');
  });

  test('contacts: clearing a selection hands the focus to the first card, or to the options with nothing listed', async () => {
    await focusOn(session, 'button[data-action="app.panel"][data-panel="contacts"]');
    await keys(KEY.ENTER);
    await count('[data-role=contacts-list] .contacts-row', 3);
    const select = async () => {
      await focusOn(session, '.contacts-row[data-contact-id="c-2"]');
      await keys(KEY.ENTER);
      await session.waitFor('return document.querySelector(\'.contacts-row[data-contact-id="c-2"]\')?.getAttribute("aria-current") === "true";', 'Bruno Martin open');
      await focusOn(session, '.contacts-row[data-contact-id="c-3"]');
      await keys([KEY.CTRL, KEY.ENTER]);
      await session.waitFor('return document.querySelector("[data-role=contacts-selection] p")?.textContent === "2 fiches sélectionnées";', 'two selected');
    };
    await select();
    await tabTo('[data-action="contacts.selection.clear"]', true);
    await keys(KEY.ENTER);
    await count('[data-role=contacts-selection]', 0);
    await focusIs('[data-role=contacts-list] .contacts-row[data-contact-id="c-1"]', 'the focus on the first card');

    // Nothing listed: after the bar come the closed options, whose fields are not drawn.
    await select();
    await focusOn(session, '[data-role=contact-search]');
    await keys('zzz');
    await session.waitFor('return document.querySelector("[data-role=contacts-list-empty]") !== null;', 'nothing listed');
    await tabTo('[data-action="contacts.selection.clear"]');
    await keys(KEY.ENTER);
    await count('[data-role=contacts-selection]', 0);
    await focusIs('[data-role=contacts-options] > summary', 'the focus on the options');
    assert.equal(await session.execute('return document.querySelector("[data-role=contacts-options]").open;'), false);
    await shot(session, 'lost-focus-contacts.png');
  });
});
