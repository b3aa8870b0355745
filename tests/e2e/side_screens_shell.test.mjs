// The screens beside the mail view as a newcomer meets them in the real quillane-desktop at its
// default window size, by keyboard only: every editor's own French message for a field left empty
// (the engine's built-in check of required fields would stop the submit without a word), the
// contacts' duplicates search reached by Tab, and agenda titles kept inside their boxes.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { cabinetScript, focusOn, shot, startOnAccount } from './panel-session.mjs';
import { KEY, pressHandled, tabTo } from './keyboard.mjs';

const pad = (n) => String(n).padStart(2, '0');
const today = new Date();
const stamp = (h, m = 0) => `${today.getFullYear()}${pad(today.getMonth() + 1)}${pad(today.getDate())}T${pad(h)}${pad(m)}00`;
const vcal = (kind, uid, lines) => ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Essai//FR', `BEGIN:${kind}`, `UID:${uid}`, 'DTSTAMP:20261201T000000Z', ...lines, `END:${kind}`, 'END:VCALENDAR', ''].join('\r\n');
const person = (id, displayName, address) => ({ id, displayName, emails: [{ address, label: null }], phones: [], groupIds: [], source: 'local' });

describe('screens beside the mail view', () => {
  let desktop;
  let session;
  const appear = (selector) => session.waitFor(`return document.querySelector(${JSON.stringify(selector)}) !== null;`, selector);
  const gone = (selector) => session.waitFor(`return document.querySelector(${JSON.stringify(selector)}) === null;`, `${selector} gone`);
  const focused = (selector) => session.waitFor(`return document.activeElement?.matches(${JSON.stringify(selector)}) === true;`, `focus on ${selector}`);
  async function activate(selector) {
    await focusOn(session, selector);
    await pressHandled(session, [KEY.ENTER]);
  }
  async function openPanel(panel, ready) {
    await activate(`button[data-action="app.panel"][data-panel="${panel}"]`);
    await appear(ready);
  }

  before(async () => {
    const script = cabinetScript();
    script.page.contacts = [person('c-1', 'Zoé Abel', 'zoe@cabinet.invalid'), person('c-2', 'Z. Abel', 'zoe@cabinet.invalid'), person('c-3', 'Bruno Martin', 'bruno@labo.invalid')];
    script.page.calendars = [{ id: 'quillane.local', displayName: 'Quillane', color: '#3b6fd6', caldavUrl: null, readOnly: false, visible: true }];
    script.page.calendarEvents = { 'quillane.local': [
      vcal('VEVENT', 'staff@essai', [`DTSTART:${stamp(14)}`, `DTEND:${stamp(15)}`, 'SUMMARY:Staff hebdomadaire de coordination']),
      vcal('VEVENT', 'visite@essai', [`DTSTART:${stamp(10)}`, `DTEND:${stamp(10, 30)}`, 'SUMMARY:Visite de contrôle', 'LOCATION:Maison de santé pluriprofessionnelle du Parc']),
    ] };
    script.page.taskLists = [{ id: 'quillane.local.tasks', displayName: 'Quillane', color: null, caldavUrl: null, readOnly: false, visible: true }];
    script.page.taskItems = { 'quillane.local.tasks': [] };
    ({ desktop, session } = await startOnAccount(script, 1200, 800));
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  // Each editor opened by its button, submitted by Enter in its empty first field.
  const EMPTY_FIELDS = [
    ['task editor', 'tasks', '[data-action="tasks.newTask"]', '[data-action="tasks.newTask"]', 'form[data-form="tasksTask"] [name="summary"]', '[data-role="task-editor-message"]', 'Intitulé requis, et l’échéance ne peut précéder le début. Rien n’a été enregistré.'],
    ['event editor', 'agenda', '.agenda-chip', '.agenda-toolbar [data-action="agenda.newEvent"]', 'form[data-form="agendaEvent"] [name="summary"]', 'form[data-form="agendaEvent"] [role="alert"]', 'Intitulé requis, et la fin doit suivre le début. Rien n’a été enregistré.'],
    ['calendar editor', 'agenda', '.agenda-chip', '[data-action="agenda.editCalendar"]', 'form[data-form="agendaCalendar"] [name="name"]', 'form[data-form="agendaCalendar"] [role="alert"]', 'Donnez-lui un nom.'],
  ];
  for (const [name, panel, ready, opener, field, message, text] of EMPTY_FIELDS) {
    test(`the ${name} answers an empty field with its own message, and Escape closes it`, async () => {
      await openPanel(panel, ready);
      await activate(opener);
      await focused(field);
      // A name that came filled in is emptied by the keyboard.
      await session.execute('document.activeElement.select(); return 1;');
      await pressHandled(session, ['\uE003']);
      await session.waitFor('return document.activeElement.value === "";', 'the field empty');
      await pressHandled(session, [KEY.ENTER]);
      await session.waitFor(`return document.querySelector(${JSON.stringify(message)})?.textContent === ${JSON.stringify(text)};`, `"${text}"`);
      assert.equal(await session.execute(`return document.querySelector(${JSON.stringify(field)}).isConnected;`), true);
      await shot(session, `side-screens-${panel}-${name.replace(/ /g, '-')}.png`);
      await pressHandled(session, [KEY.ESCAPE]);
      await gone(field);
      await focused(opener);
    });
  }

  test('a backup passphrase too short is answered in the storage section, not swallowed', async () => {
    await openPanel('settings', '[data-action="settings.section"][data-section="storage"]');
    await activate('[data-action="settings.section"][data-section="storage"]');
    await appear('section[data-section="storage"] [name="passphrase"]');
    for (const name of ['passphrase', 'confirmPassphrase']) {
      await focusOn(session, `section[data-section="storage"] [name="${name}"]`);
      await pressHandled(session, 'court');
      await session.waitFor(`return document.querySelector('section[data-section="storage"] [name="${name}"]').value === 'court';`, `${name} typed`);
    }
    await pressHandled(session, [KEY.ENTER]);
    const refused = "Phrase de passe trop courte : rien n'a été exporté.";
    await session.waitFor(`return document.querySelector('[data-role="settings-backup"]')?.textContent === ${JSON.stringify(refused)};`, refused);
    await focused('section[data-section="storage"] [name="confirmPassphrase"]');
  });

  // Each button that unfolds a form in its place, the options holding it, the form's first field
  // and its cancel.
  const UNFOLDING = [
    ['contacts', '[data-role="contacts-options"]', 'contacts.carddav.connect', 'form[data-form="carddavServer"] [name="serverUrl"]', 'contacts.carddav.cancel'],
    ['contacts', '[data-role="contacts-options"]', 'contacts.directory.add', 'form[data-form="ldapDirectory"] [name="name"]', 'contacts.directory.cancel'],
    ['agenda', '.agenda-options', 'agenda.caldav.connect', 'form[data-form="caldavServer"] [name="serverUrl"]', 'agenda.caldav.cancel'],
    ['agenda', '.agenda-options', 'agenda.ics.subscribe', 'form[data-form="icsSubscription"] [name="url"]', 'agenda.ics.cancel'],
    ['tasks', '.tasks-options', 'tasks.caldav.connect', 'form[data-form="tasksCaldavServer"] [name="serverUrl"]', 'tasks.caldav.cancel'],
  ];
  for (const [panel, options, action, field, cancel] of UNFOLDING) {
    test(`Enter on ${action} puts the keyboard in the form it unfolds`, async () => {
      await openPanel(panel, `${options} > summary`);
      if (!(await session.execute(`return document.querySelector(${JSON.stringify(options)}).open;`))) {
        await activate(`${options} > summary`);
        await session.waitFor(`return document.querySelector(${JSON.stringify(options)}).open;`, 'the options open');
      }
      await activate(`[data-action="${action}"]`);
      await focused(field);
      await pressHandled(session, 'https');
      await session.waitFor(`return document.querySelector(${JSON.stringify(field)}).value === 'https';`, 'typed in the form');
      await activate(`[data-action="${cancel}"]`);
      await gone(field);
    });
  }

  test('the event editor scrolls only downwards; month titles end inside their day', async () => {
    await openPanel('agenda', '.agenda-chip');
    await activate('.agenda-toolbar [data-action="agenda.newEvent"]');
    await appear('form[data-form="agendaEvent"]');
    // No horizontal scroll bar: the form's inner height is its whole height less its borders.
    const bar = await session.execute('const f = document.querySelector("form[data-form=agendaEvent]"); return f.offsetHeight - f.clientHeight - 2 * f.clientTop;');
    assert.equal(bar, 0);
    await pressHandled(session, [KEY.ESCAPE]);
    await gone('form[data-form="agendaEvent"]');

    // A chip of one line keeps its title before its place.
    await activate('[data-action="agenda.view"][data-view="week"]');
    await appear('.agenda-timed .agenda-chip[data-event-id="visite@essai"]');
    const widths = `const chip = document.querySelector(arguments[0] + ' .agenda-chip[data-event-id="visite@essai"]');
      return [chip.querySelector('.agenda-chip-title').getBoundingClientRect().width, chip.querySelector('.agenda-chip-meta').getBoundingClientRect().width];`;
    const [weekTitle, weekPlace] = await session.execute(widths, '.agenda-timed');
    assert.ok(weekTitle > weekPlace, `title ${weekTitle} px, place ${weekPlace} px`);

    await activate('[data-action="agenda.view"][data-view="month"]');
    await appear('.agenda-month-entries .agenda-chip');
    const title = await session.execute(`const t = document.querySelector('.agenda-month-entries .agenda-chip[data-event-id="staff@essai"] .agenda-chip-title');
      const cell = t.closest('.agenda-month-day').getBoundingClientRect();
      return { inside: t.getBoundingClientRect().right <= cell.right, cut: t.scrollWidth > t.clientWidth, ellipsis: getComputedStyle(t).textOverflow };`);
    assert.deepEqual(title, { inside: true, cut: true, ellipsis: 'ellipsis' });
    const [monthTitle, monthPlace] = await session.execute(widths, '.agenda-month-entries');
    assert.ok(monthTitle > monthPlace, `title ${monthTitle} px, place ${monthPlace} px`);
    await shot(session, 'side-screens-month.png');
  });

  test('the contacts options offer the duplicates search to Tab; Escape closes its dialog', async () => {
    await openPanel('contacts', '[data-role="contacts-options"] summary');
    await activate('[data-role="contacts-options"] summary');
    await session.waitFor('return document.querySelector("[data-role=contacts-options]").open === true;', 'the options open');
    await tabTo(session, '[data-action="contacts.duplicates"]');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Rechercher les doublons');
    await pressHandled(session, [KEY.ENTER]);
    await appear('[data-role="contacts-duplicates"] [data-role="duplicate-group"]');
    await shot(session, 'side-screens-duplicates.png');
    await pressHandled(session, [KEY.ESCAPE]);
    await gone('[data-role="contacts-duplicates"]');
    // Back on the button that opened it, in the options still open (a banner that came and went
    // above them must not have redrawn them closed).
    await focused('[data-role="contacts-options"] [data-action="contacts.duplicates"]');
    assert.equal(await session.execute('return document.querySelector("[data-role=contacts-options]").open;'), true);
  });

  test('a refused address in the contact form keeps the keyboard where it was typed', async () => {
    await openPanel('contacts', '.contacts-sidebar [data-action="contacts.new"]');
    await activate('.contacts-sidebar [data-action="contacts.new"]');
    await focused('form[data-form="contact"] [name="givenName"]');
    await pressHandled(session, 'Paul');
    await focusOn(session, 'form[data-form="contact"] [name="primaryEmail"]');
    await pressHandled(session, 'paul@');
    await session.waitFor('return document.querySelector("form[data-form=contact] [name=primaryEmail]").value === "paul@";', 'the address typed');
    await pressHandled(session, [KEY.ENTER]);
    await appear('[data-role="contact-form-errors"] li');
    // The message drawn above the fields must not redraw them: the caret stays in the address.
    await focused('form[data-form="contact"] [name="primaryEmail"][aria-invalid="true"]');
    await pressHandled(session, 'cabinet.fr');
    await session.waitFor('return document.querySelector("form[data-form=contact] [name=primaryEmail]").value === "paul@cabinet.fr";', 'the address completed');
    assert.equal(await session.execute('return document.querySelector("form[data-form=contact] [name=givenName]").value;'), 'Paul');
    await activate('form[data-form="contact"] [data-action="contacts.closeForm"]');
    await gone('form[data-form="contact"]');
  });

  test('an empty group name is marked on the field instead of refused without a word', async () => {
    await openPanel('contacts', '[data-action="contacts.newGroup"]');
    await activate('[data-action="contacts.newGroup"]');
    await focused('form[data-form="contactGroup"] [name="name"]');
    await pressHandled(session, [KEY.ENTER]);
    await appear('form[data-form="contactGroup"] [name="name"][aria-invalid="true"]');
    await pressHandled(session, [KEY.ESCAPE]);
    await gone('form[data-form="contactGroup"]');
    await focused('[data-action="contacts.newGroup"]');
  });
});
