// Dialogs in the real quillane-desktop with the fake agent, by keyboard only: each opens from its
// button with Enter, holds the keyboard while the page beside it is inert, and closes with Escape
// or "Annuler", the keyboard going back to the button that opened it; a question asked from a
// dialog gives it back to that dialog. The contact form, drawn in the page rather than as a
// dialog, closes the same ways and gives the keyboard back to what opened it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { KEY, pressKeys } from './keyboard.mjs';
import { cabinetScript, focusOn, shot, startOnAccount } from './panel-session.mjs';

// The panel, the button that opens the dialog, the dialog, the field that takes the keyboard, and
// how it is left: a key, or the button pressed with Enter.
const DIALOGS = [
  { panel: 'agenda', opener: '[data-action="agenda.newEvent"]', dialog: '[data-role="event-editor"]', first: 'input[name="summary"]', leave: KEY.ESCAPE },
  { panel: 'notes', opener: '[data-action="notes.newNote"]', dialog: '[data-role="note-editor"]', first: 'input[name="summary"]', leave: '[data-action="notes.cancelNote"]' },
  { panel: 'tasks', opener: '[data-action="tasks.newTask"]', dialog: '[data-role="task-editor"]', first: 'input[name="summary"]', leave: KEY.ESCAPE },
];

describe('dialog focus', () => {
  let desktop;
  let session;
  const shown = (css) => `const el = document.querySelector(${JSON.stringify(css)}); return el !== null && el.getClientRects().length > 0;`;
  const focused = (css) => `return document.activeElement?.matches(${JSON.stringify(css)}) === true;`;
  const settled = () => session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');

  before(async () => {
    const script = cabinetScript();
    script.page.contacts = [{ id: 'c-jeanne', displayName: 'Jeanne Martin', givenName: 'Jeanne', familyName: 'Martin', emails: [{ address: 'jeanne.martin@cabinet.fr', label: null }], phones: [], groupIds: [], source: 'local' }];
    ({ desktop, session } = await startOnAccount(script));
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  for (const d of DIALOGS) {
    const how = d.leave === KEY.ESCAPE ? 'Escape' : 'Annuler';
    test(`${d.panel}: the dialog takes the keyboard, ${how} gives it back to its button`, async () => {
      const nav = `[data-action="app.panel"][data-panel="${d.panel}"]`;
      await focusOn(session, nav);
      await pressKeys(session, [KEY.ENTER]);
      await session.waitFor(shown(d.opener), `the ${d.panel} panel`);
      await focusOn(session, d.opener);
      await pressKeys(session, [KEY.ENTER]);
      await session.waitFor(shown(d.dialog), 'the dialog');
      await session.waitFor(focused(`${d.dialog} ${d.first}`), 'the keyboard in the dialog');
      // Everything beside the dialog is out of reach meanwhile.
      await session.waitFor(`return document.querySelector(${JSON.stringify(nav)})?.closest("[inert]") != null;`, 'the rail inert');
      await shot(session, `dialog-focus-${d.panel}.png`);
      if (d.leave === KEY.ESCAPE) await pressKeys(session, [KEY.ESCAPE]);
      else {
        await focusOn(session, `${d.dialog} ${d.leave}`);
        await pressKeys(session, [KEY.ENTER]);
      }
      await session.waitFor(`return document.querySelector(${JSON.stringify(d.dialog)}) === null;`, 'the dialog closed');
      await session.waitFor(focused(d.opener), 'the keyboard back on the button that opened it');
      await session.waitFor('return document.querySelector("[data-ql-inert]") === null;', 'nothing left inert');
      // The page has drawn what the close asked for and the focus stays where it went.
      await settled();
      assert.equal(await session.execute(focused(d.opener)), true);
    });
  }

  test('notes: the delete question asked from the editor gives the keyboard back to Supprimer, the editor to the note', async () => {
    const editor = '[data-role="note-editor"]';
    await focusOn(session, '[data-action="app.panel"][data-panel="notes"]');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(shown('[data-action="notes.newNote"]'), 'the notes panel');
    await focusOn(session, '[data-action="notes.newNote"]');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(focused(`${editor} input[name="summary"]`), 'the title field');
    await pressKeys(session, 'Rappeler le laboratoire');
    await session.waitFor(`return document.querySelector(${JSON.stringify(`${editor} input[name="summary"]`)})?.value === "Rappeler le laboratoire";`, 'the title typed');
    await focusOn(session, `${editor} button[type="submit"]`);
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(`return document.querySelector(${JSON.stringify(editor)}) === null;`, 'the note saved');
    const note = '[data-action="notes.editNote"]';
    await session.waitFor(`return [...document.querySelectorAll(${JSON.stringify(note)})].some((b) => b.textContent.includes("Rappeler le laboratoire"));`, 'the note listed');
    await focusOn(session, note);
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(focused(`${editor} input[name="summary"]`), 'the editor open');
    await focusOn(session, `${editor} [data-action="notes.deleteNote"]`);
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(focused('[role="alertdialog"] [data-action="notes.confirmDeleteNote"]'), 'the keyboard on the question');
    await shot(session, 'dialog-focus-notes-delete.png');
    await pressKeys(session, [KEY.ESCAPE]);
    await session.waitFor('return document.querySelector("[data-action=\'notes.cancelDeleteNote\']") === null;', 'the question withdrawn');
    await session.waitFor(focused(`${editor} [data-action="notes.deleteNote"]`), 'the keyboard back on Supprimer');
    await pressKeys(session, [KEY.ESCAPE]);
    await session.waitFor(`return document.querySelector(${JSON.stringify(editor)}) === null;`, 'the editor closed');
    await session.waitFor(focused(note), 'the keyboard back on the note');
    await settled();
    assert.equal(await session.execute(focused(note)), true);
  });

  // The contact form: opened with Enter from the new-contact button or the card's edit button, left
  // with Escape or "Annuler".
  const CONTACT_FORM = [
    { from: 'the new-contact button', opener: '.contacts-sidebar [data-action="contacts.new"]', leave: KEY.ESCAPE },
    { from: 'the edit button of a card', opener: '[data-role="contact-card"] [data-action="contacts.edit"]', leave: '[data-action="contacts.closeForm"]' },
  ];
  for (const c of CONTACT_FORM) {
    const how = c.leave === KEY.ESCAPE ? 'Escape' : 'Annuler';
    test(`contacts: the form opened from ${c.from} takes the keyboard, ${how} gives it back`, async () => {
      const form = 'form[data-form="contact"]';
      await focusOn(session, '[data-action="app.panel"][data-panel="contacts"]');
      await pressKeys(session, [KEY.ENTER]);
      const row = '[data-action="contacts.select"][data-contact-id="c-jeanne"]';
      await session.waitFor(shown(row), 'the contacts panel with its contact');
      if (c.opener.includes('contacts.edit')) {
        await focusOn(session, row);
        await pressKeys(session, [KEY.ENTER]);
        await session.waitFor(shown(c.opener), 'the card');
      }
      await focusOn(session, c.opener);
      await pressKeys(session, [KEY.ENTER]);
      await session.waitFor(shown(form), 'the form');
      await session.waitFor(focused(`${form} input[name="givenName"]`), 'the keyboard in the form');
      await shot(session, `dialog-focus-contacts-${how.toLowerCase()}.png`);
      if (c.leave === KEY.ESCAPE) await pressKeys(session, [KEY.ESCAPE]);
      else {
        await focusOn(session, `${form} ${c.leave}`);
        await pressKeys(session, [KEY.ENTER]);
      }
      await session.waitFor(`return document.querySelector(${JSON.stringify(form)}) === null;`, 'the form closed');
      await session.waitFor(focused(c.opener), 'the keyboard back on the button that opened it');
      await settled();
      assert.equal(await session.execute(focused(c.opener)), true);
    });
  }
});
