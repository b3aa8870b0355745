// The contacts panel in the real quillane-desktop with the fake agent, by keyboard only: the list
// with its letter headings, the accent-blind search, a contact created and edited, saving over a
// collected address, the duplicate refusal, directories, a CardDAV address book whose credentials
// stay while the agenda's server account shares them, an oversized import skipped and a photo
// cropped by the engine's canvas, French texts, and screenshots.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startDesktop, startWithFakeAgent } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const OUTPUT = process.env.E2E_OUTPUT ?? join(here, 'output');

async function press(session, ...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }));
  const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions: [...down, ...up] }] });
  await session.command('DELETE', '/actions');
}

async function type(session, text) {
  const actions = [...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions }] });
  await session.command('DELETE', '/actions');
}

async function shot(session, name) {
  mkdirSync(OUTPUT, { recursive: true });
  // Two frames and a pause, so the picture shows what the page has just drawn.
  await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); await new Promise((r) => setTimeout(r, 300));');
  writeFileSync(join(OUTPUT, name), await session.screenshot());
}
const ENTER = '\uE007';

// The CardDAV form's credentials are the session's first secret; the agenda's server account is
// seeded with that reference, as the iCloud offer would share it.
const SHARED_REF = 'fake-secret-1';

const person = (id, displayName, address, extra = {}) => ({ id, displayName, emails: address ? [{ address, label: null }] : [], phones: [], groupIds: [], source: 'local', ...extra });

describe('contacts panel', () => {
  let desktop;
  let session;

  // Focus a control the way Tab would reach it, then act with the real Enter key.
  async function activate(selector) {
    const found = await session.execute('const el = document.querySelector(arguments[0]); if (!el) return false; el.focus(); return document.activeElement === el;', selector);
    assert.ok(found, `no focusable ${selector}`);
    await press(session, ENTER);
  }
  const appear = (selector) => session.waitFor(`return document.querySelector(${JSON.stringify(selector)}) !== null;`, selector);
  async function fill(selector, text) {
    const found = await session.execute('const el = document.querySelector(arguments[0]); if (!el) return false; el.focus(); el.select?.(); return document.activeElement === el;', selector);
    assert.ok(found, `no field ${selector}`);
    await type(session, text);
  }
  // No synchronisation of the address book under way: its buttons take keys again.
  const idleAddressBook = () => session.waitFor('return document.querySelector("[data-action=\'contacts.carddav.sync\']:not([disabled])") !== null;', 'the address book idle');
  const names = () => session.execute('return [...document.querySelectorAll("[data-role=contacts-list] .contacts-row-name")].map((n) => n.textContent);');
  // Under automation the engine answers a file chooser itself, cancelling it unless files wait.
  // So the page's picker input is held open once clicked (key in hand), and receives the file
  // from disk through WebDriver as a person choosing it in the dialog would give it.
  async function choose(action, accept, path) {
    await session.execute(`const wanted = arguments[0];
      const click = HTMLInputElement.prototype.click;
      HTMLInputElement.prototype.click = function () {
        if (this.type !== 'file' || this.accept !== wanted) return click.call(this);
        HTMLInputElement.prototype.click = click;
      };`, accept);
    await activate(action);
    const picker = `body > input[type=file][accept=${JSON.stringify(accept)}]`;
    await appear(picker);
    const input = await session.command('POST', '/element', { using: 'css selector', value: picker });
    await session.command('POST', `/element/${Object.values(input)[0]}/value`, { text: path });
    await session.waitFor(`return document.querySelector(${JSON.stringify(picker)}) === null;`, 'the file taken');
  }
  const saves = async () => {
    const r = await session.invoke('agent_call', { method: 'fakeCallLog', params: {} });
    return r.ok.filter((c) => c.method === 'addressBookSave').map((c) => c.params.contact);
  };

  before(async () => {
    const script = JSON.parse(readFileSync(join(here, '../fake-agent/seeds/cabinet.json'), 'utf8'));
    script.page.contacts = [
      person('c-1', 'Élodie Durand', 'e.durand@msp.invalid', { givenName: 'Élodie', familyName: 'Durand', jobTitle: 'Infirmière', organization: 'MSP du Centre' }),
      person('c-2', 'André Petit', 'andre.petit@labo.invalid', { givenName: 'André', familyName: 'Petit', phones: [{ number: '01 23 45 67 89', label: 'work' }] }),
      person('c-3', 'Zoé Abel', 'zoe.abel@cabinet.invalid'),
      person('c-4', '3M Santé', 'contact@3m.invalid'),
      person('c-5', 'jeanne.martin@cabinet.invalid', 'jeanne.martin@cabinet.invalid', { source: 'collected' }),
    ];
    script.page.carddavServers = { 'https://dav.cabinet.invalid/': [{ url: 'https://dav.cabinet.invalid/ab/cabinet/', displayName: 'Carnet du cabinet' }] };
    script.page.carddavSync = { 'https://dav.cabinet.invalid/ab/cabinet/': { createdLocally: 1, groups: { createdLocally: 1 } } };
    script.page.carddavCards = { 'https://dav.cabinet.invalid/ab/cabinet/': [person('srv-1', 'Bruno Serveur', 'bruno@dav.invalid', { source: 'carddav', carddavHref: '/ab/cabinet/1.vcf' })] };
    script.page.ldapTests = Object.fromEntries(['auth-failed', 'denied', 'failed', 'insecure', 'invalid', 'unreachable'].map((r) => [`${r}.chu.invalid`, { ok: false, reason: r }]));
    script.page.contactGroups = [{ id: 'g-1', name: 'Équipe de garde', contactIds: ['c-1', 'c-2'] }];
    script.page.settings = { ...script.page.settings, calendar: { caldav: [{ serverUrl: 'https://dav.cabinet.invalid/', calendarUrl: 'https://dav.cabinet.invalid/cal/garde/', calendarId: 'cal-garde', credentialsSecretRef: SHARED_REF }] } };
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelector("[data-role=message-list]") !== null;', 'the frame on the account');
    await session.executeAsync('await window.__QUILLANE__.window.setSize(1400, 950);');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the panel opens by keyboard on the list, sorted with letter headings, in French', async () => {
    await activate('button[data-action="app.panel"][data-panel="contacts"]');
    await session.waitFor('return document.querySelectorAll("[data-role=contacts-list] .contacts-row").length === 5;', 'five rows');
    assert.deepEqual(await names(), ['3M Santé', 'André Petit', 'Élodie Durand', 'jeanne.martin@cabinet.invalid', 'Zoé Abel']);
    const page = await session.execute(`return {
      headings: [...document.querySelectorAll("[data-role=contacts-heading]")].map((h) => h.textContent),
      title: document.querySelector("#contacts-heading").textContent,
      placeholder: document.querySelector("[data-role=contact-search]").placeholder,
      state: document.querySelector("[data-role=contacts-main]").dataset.state,
      empty: document.querySelector("[data-role=contacts-main]").textContent,
      groups: [...document.querySelectorAll(".contacts-groups button")].map((b) => b.textContent),
      badge: document.querySelector(".contacts-badge").textContent,
    };`);
    assert.deepEqual(page.headings, ['#', 'A', 'E', 'J', 'Z']);
    assert.equal(page.title, 'Carnet d’adresses');
    assert.equal(page.placeholder, 'Rechercher un contact');
    assert.equal(page.state, 'empty');
    assert.equal(page.empty, 'Sélectionnez un contact pour afficher sa fiche.');
    assert.deepEqual(page.groups, ['Tous les contacts 5', 'Équipe de garde 2']);
    assert.equal(page.badge, 'Collecté');
    await shot(session, 'contacts-list.png');
  });

  test('the search ignores accents and case, keeps the typed text, and says when nothing matches', async () => {
    await fill('[data-role=contact-search]', 'elodie');
    await session.waitFor('return document.querySelectorAll("[data-role=contacts-list] .contacts-row").length === 1;', 'one row');
    assert.deepEqual(await names(), ['Élodie Durand']);
    assert.equal(await session.execute('return document.activeElement.getAttribute("data-role") + "|" + document.activeElement.value;'), 'contact-search|elodie');
    await type(session, ' zz');
    await session.waitFor('return document.querySelector("[data-role=contacts-list-empty]")?.textContent === "Aucun contact ne correspond à la recherche.";', 'no result');
    await fill('[data-role=contact-search]', 'petit 01 23');
    await session.waitFor('return document.querySelectorAll("[data-role=contacts-list] .contacts-row").length === 1;', 'the phone matches');
    await fill('[data-role=contact-search]', '\uE003');
    await session.waitFor('return document.querySelectorAll("[data-role=contacts-list] .contacts-row").length === 5;', 'all rows again');
  });

  test('a new contact over a collected address, typed and saved by keyboard, becomes that local contact', async () => {
    await activate('[data-action="contacts.new"]');
    await session.waitFor('return document.querySelector("[data-role=contacts-main]")?.dataset.state === "form";', 'the form');
    const heading = await session.execute('return document.querySelector("#contact-form-title").textContent + "|" + [...document.querySelectorAll(".contacts-form label")].slice(0, 6).map((l) => l.firstChild.textContent.trim()).join(",") + "|" + document.querySelector(".contacts-form [type=submit]").textContent;');
    assert.equal(heading, 'Ajouter un contact|Civilité,Prénom,Nom de famille,Suffixe,Nom affiché,Surnom|Enregistrer le contact');
    // The form opens on the first name, which the engine is told not to fill from its memory.
    await session.waitFor('return document.activeElement?.matches(".contacts-form [name=givenName]") === true;', 'the focus on the first name');
    assert.equal(await session.execute('return document.activeElement.getAttribute("autocomplete");'), 'off');
    await fill('.contacts-form [name=givenName]', 'Jeanne');
    await press(session, '\uE004');
    await type(session, 'Martin');
    await fill('.contacts-form [name=primaryEmail]', 'Jeanne.Martin@cabinet.invalid');
    await fill('.contacts-form [name="phone:0"]', '06 11 22 33 44');
    await fill('.contacts-form [name=jobTitle]', 'Médecin généraliste');
    await session.execute('document.querySelector(".contacts-form [name=\\"group:g-1\\"]").focus();');
    await press(session, '\uE00D');
    await shot(session, 'contacts-form.png');
    await fill('.contacts-form [name=jobTitle]', '');
    await press(session, ENTER);
    await session.waitFor('return document.querySelector("[data-role=contacts-main]")?.dataset.state === "card";', 'the card');
    const card = await session.execute(`return {
      name: document.querySelector("#contact-card-name").textContent,
      role: document.querySelector(".contacts-card header p")?.textContent,
      notice: document.querySelector("[data-role=contacts-notice]").textContent,
      fields: [...document.querySelectorAll(".contacts-card dt")].map((d) => d.textContent),
      rows: [...document.querySelectorAll("[data-role=contacts-list] .contacts-row-name")].map((n) => n.textContent),
      collected: document.querySelectorAll(".contacts-badge").length,
    };`);
    assert.deepEqual(card, {
      name: 'Jeanne Martin', role: 'Médecin généraliste', notice: 'Contact enregistré.',
      fields: ['Adresse mail', 'Téléphone', 'Groupes'], rows: ['3M Santé', 'André Petit', 'Élodie Durand', 'Jeanne Martin', 'Zoé Abel'], collected: 0,
    });
    const [saved] = (await saves()).slice(-1);
    assert.equal(saved.id, 'c-5', 'the collected record took the values');
    assert.equal(saved.source, 'local');
    assert.deepEqual(saved.phones, [{ number: '06 11 22 33 44', label: null }]);
    assert.equal(await session.execute('return document.querySelector(".contacts-groups button[data-group-id=\\"g-1\\"]").textContent;'), 'Équipe de garde 3');
    await shot(session, 'contacts-card.png');
  });

  test('the edit form keeps the values; an address held by another saved contact is refused', async () => {
    await activate('[data-action="contacts.edit"]');
    await session.waitFor('return document.querySelector("#contact-form-title")?.textContent === "Modifier le contact";', 'the edit form');
    assert.equal(await session.execute('return document.querySelector(".contacts-form [name=primaryEmail]").value;'), 'Jeanne.Martin@cabinet.invalid');
    const before = (await saves()).length;
    await fill('.contacts-form [name=primaryEmail]', 'ZOE.abel@cabinet.invalid');
    await press(session, ENTER);
    await session.waitFor('return document.querySelector("[data-role=contacts-notice]")?.textContent === "Cette adresse est déjà dans vos contacts.";', 'the refusal');
    const state = await session.execute('return { role: document.querySelector("[data-role=contacts-notice]").getAttribute("role"), invalid: document.querySelector(".contacts-form [name=primaryEmail]").getAttribute("aria-invalid"), errors: document.querySelector("[data-role=contact-form-errors] p").textContent, jobTitle: document.querySelector(".contacts-form [name=jobTitle]").value };');
    assert.deepEqual(state, { role: 'alert', invalid: 'true', errors: 'Vérifiez les champs signalés.', jobTitle: 'Médecin généraliste' });
    assert.equal((await saves()).length, before, 'nothing saved');
    await fill('.contacts-form [name=primaryEmail]', 'jeanne.martin@cabinet.invalid');
    await fill('.contacts-form [name=nickname]', 'Dr Jeanne');
    await press(session, ENTER);
    await session.waitFor('return document.querySelector("[data-role=contacts-notice]")?.textContent === "Contact enregistré.";', 'saved');
    assert.equal((await saves()).slice(-1)[0].nickname, 'Dr Jeanne');
    await shot(session, 'contacts-refused.png');
  });

  test('a form without a name shows the French errors and marks the field', async () => {
    await activate('[data-action="contacts.new"]');
    await session.waitFor('return document.querySelector("[data-role=contacts-main]")?.dataset.state === "form";', 'the form');
    await fill('.contacts-form [name=primaryEmail]', 'pas-une-adresse');
    await press(session, ENTER);
    await session.waitFor('return document.querySelector("[data-role=contact-form-errors]") !== null;', 'the errors');
    const errors = await session.execute('return [...document.querySelectorAll("[data-role=contact-form-errors] li")].map((l) => l.textContent);');
    assert.deepEqual(errors, ['Indiquez un nom affiché, ou un prénom ou un nom de famille.', 'Adresse mail invalide : vérifiez la forme nom@domaine.fr.']);
    await activate('[data-action="contacts.closeForm"]');
    await session.waitFor('return document.querySelector("[data-role=contacts-main]")?.dataset.state !== "form";', 'closed');
  });

  test('directories: the form by keyboard, StartTLS on 389, and the French text of every test answer', async () => {
    await activate('[data-role=contacts-options] > summary');
    await session.waitFor('return document.querySelector("[data-role=contacts-options]").open;', 'the options open');
    const texts = {};
    for (const reason of ['ok', 'auth-failed', 'denied', 'failed', 'insecure', 'invalid', 'unreachable']) {
      await activate('[data-action="contacts.directory.add"]');
      await appear('[data-form=ldapDirectory] [name=host]');
      await fill('[data-form=ldapDirectory] [name=host]', `${reason}.chu.invalid`);
      await session.execute('document.querySelector("[data-form=ldapDirectory] [name=encryption]").focus();');
      await press(session, '\uE015');
      await fill('[data-form=ldapDirectory] [name=baseDn]', 'ou=people,dc=chu');
      await press(session, ENTER);
      await session.waitFor('return document.querySelector("[data-form=ldapDirectory]") === null;', 'the form closed');
      const id = await session.execute('return [...document.querySelectorAll("[data-directory-id]")].find((li) => li.querySelector(".contacts-muted")?.textContent.startsWith(arguments[0]))?.getAttribute("data-directory-id");', `${reason}.chu.invalid:`);
      await appear(`button[data-action="contacts.directory.test"][data-directory-id="${id}"]`);
      await activate(`button[data-action="contacts.directory.test"][data-directory-id="${id}"]`);
      await session.waitFor(`return document.querySelector('li[data-directory-id="${id}"] [data-role=directory-test]') !== null;`, 'the answer');
      texts[reason] = await session.execute(`const li = document.querySelector('li[data-directory-id="${id}"]'); return [li.querySelector(".contacts-muted").textContent, li.querySelector("[data-role=directory-test]").textContent].join(" | ");`);
    }
    assert.equal(texts.ok, 'ok.chu.invalid:389 · StartTLS exigé (port 389) · liaison anonyme | Annuaire joignable, identité acceptée. Aucune recherche n’a été émise.');
    assert.match(texts['auth-failed'], /\| Liaison refusée : identifiant ou mot de passe faux, ou liaison anonyme non autorisée\.$/);
    assert.match(texts.denied, /\| Le serveur refuse la lecture de cet annuaire à cette identité\.$/);
    assert.match(texts.failed, /\| L’annuaire n’a pas répondu comme attendu\. Rien n’a été enregistré\.$/);
    assert.match(texts.insecure, /\| Chiffrement impossible : le serveur ne propose pas StartTLS/);
    assert.match(texts.invalid, /\| Réglage d’annuaire invalide : aucune connexion n’a été tentée\.$/);
    assert.match(texts.unreachable, /\| Serveur injoignable ou délai dépassé\. Rien n’a été envoyé\.$/);
    const stored = (await session.invoke('agent_call', { method: 'fakeState', params: {} })).ok.settings.contacts.directories;
    assert.equal(stored.length, 7);
    assert.deepEqual([stored[0].port, stored[0].tls.mode, stored[0].scope, stored[0].maxResults], [389, 'starttls', 'sub', 25]);
    await shot(session, 'contacts-directories.png');
  });

  test('CardDAV: discovery, choice and synchronisation bring the server contacts; the password reaches setSecret only', async () => {
    await activate('[data-action="contacts.carddav.connect"]');
    await appear('[data-form=carddavServer] [name=serverUrl]');
    await fill('[data-form=carddavServer] [name=serverUrl]', 'https://dav.cabinet.invalid/');
    await fill('[data-form=carddavServer] [name=username]', 'dr.martin');
    await fill('[data-form=carddavServer] [name=password]', 'mot-de-passe-dav');
    await press(session, ENTER);
    await appear('[data-action="contacts.carddav.choose"]');
    await activate('[data-action="contacts.carddav.choose"]');
    // The outcome once no synchronisation runs (the background one, 20 s after start, may follow).
    await session.waitFor('return document.querySelector("[data-role=carddav-outcome]") !== null;', 'the outcome');
    await idleAddressBook();
    const outcome = await session.execute('return [...document.querySelectorAll("[data-role=carddav] [role=status]")].map((p) => p.textContent).filter((t) => !t.startsWith("Synchronisation du carnet"));');
    assert.deepEqual(outcome, [
      'Carnet synchronisé — ajoutés : 1, mis à jour : 0, supprimés : 0, supprimés du serveur : 0, envoyés au serveur : 0, laissés de côté : 0.',
      'Groupes — ajoutés : 1, mis à jour : 0, supprimés : 0, envoyés au serveur : 0.',
    ]);
    await session.waitFor('return [...document.querySelectorAll(".contacts-row-name")].some((n) => n.textContent === "Bruno Serveur");', 'the server contact listed');
    const log = await session.invoke('agent_call', { method: 'fakeCallLog', params: {} });
    const text = JSON.stringify(log.ok.filter((c) => c.method !== 'setSecret'));
    assert.ok(!text.includes('mot-de-passe-dav'), 'the password went to setSecret only');
    const account = (await session.invoke('agent_call', { method: 'fakeState', params: {} })).ok.settings.contacts.carddav;
    assert.equal(account.addressBookUrl, 'https://dav.cabinet.invalid/ab/cabinet/');
    await shot(session, 'contacts-carddav.png');
  });

  test('forgetting the address book keeps the credentials the agenda\'s server account shares', async () => {
    const before = (await session.invoke('agent_call', { method: 'fakeState', params: {} })).ok;
    assert.equal(before.settings.contacts.carddav.credentialsSecretRef, SHARED_REF, 'the form\'s credentials are the first secret');
    // A background synchronisation starting between the wait and the key leaves the button
    // disabled for its length: the key is given again once it is idle.
    const forgotten = 'return document.querySelector("[data-action=\'contacts.carddav.forget\']") === null && document.querySelector("[data-action=\'contacts.carddav.connect\']") !== null;';
    for (let attempt = 0; attempt < 5 && !(await session.execute(forgotten)); attempt++) {
      await idleAddressBook();
      await activate('[data-action="contacts.carddav.forget"]');
      for (let i = 0; i < 50 && !(await session.execute(forgotten)); i++) await new Promise((r) => setTimeout(r, 100));
    }
    await session.waitFor(forgotten, 'the address book forgotten');
    const after = (await session.invoke('agent_call', { method: 'fakeState', params: {} })).ok;
    assert.equal(after.settings.contacts.carddav, undefined);
    assert.ok(after.secrets.includes(SHARED_REF), 'the shared secret kept');
    const log = await session.invoke('agent_call', { method: 'fakeCallLog', params: {} });
    assert.deepEqual(log.ok.filter((c) => c.method === 'deleteSecret'), []);
  });

  test('a 6 MiB vCard chosen for import is skipped: nothing imported, the French notice', async () => {
    // A valid card, padded past the 5 MiB limit by its notes: read, it would import.
    const file = join(desktop.home, 'carnet-gros.vcf');
    const card = ['BEGIN:VCARD', 'VERSION:3.0', 'FN:Paul Lefèvre', 'EMAIL:paul.lefevre@labo.invalid', `NOTE:${'x'.repeat(6 * 1024 * 1024)}`, 'END:VCARD', ''].join('\r\n');
    writeFileSync(file, card);
    const before = (await saves()).length;
    const rows = (await names()).length;
    if (!(await session.execute('return document.querySelector("[data-role=contacts-options]").open;'))) {
      await activate('[data-role=contacts-options] > summary');
      await session.waitFor('return document.querySelector("[data-role=contacts-options]").open;', 'the options open');
    }
    await choose('[data-action="contacts.import"]', '.vcf,.csv,text/vcard,text/x-vcard,text/csv', file);
    await session.waitFor('return document.querySelector("[data-role=contacts-notice]")?.textContent.startsWith("Aucun contact importable") === true;', 'the import notice');
    const notice = await session.execute('const n = document.querySelector("[data-role=contacts-notice]"); return n.getAttribute("role") + "|" + n.textContent;');
    assert.equal(notice, 'alert|Aucun contact importable : choisissez un fichier vCard (.vcf) / CSV (.csv) dont les fiches portent une adresse mail valide.');
    assert.equal((await saves()).length, before, 'nothing saved');
    assert.equal((await names()).length, rows);
    await session.waitFor('return document.querySelector("[data-action=\\"contacts.import\\"]:not([disabled])") !== null;', 'the import idle');
    await shot(session, 'contacts-import-skipped.png');
  });

  test('a photo chosen in the form is cropped to a centred 256 px square on white, as JPEG', async () => {
    // 600×300, transparent, with green bands outside the centred square and a red disc at its centre.
    const file = join(desktop.home, 'portrait-large.png');
    execFileSync('/usr/bin/python3', ['-c', `import sys
from PIL import Image, ImageDraw
im = Image.new("RGBA", (600, 300), (0, 0, 0, 0))
d = ImageDraw.Draw(im)
d.rectangle((0, 0, 149, 299), fill=(0, 160, 0, 255))
d.rectangle((450, 0, 599, 299), fill=(0, 160, 0, 255))
d.ellipse((240, 90, 360, 210), fill=(200, 20, 20, 255))
im.save(sys.argv[1])`, file]);
    await activate('[data-action="contacts.new"]');
    await session.waitFor('return document.querySelector("[data-role=contacts-main]")?.dataset.state === "form";', 'the form');
    await fill('.contacts-form [name=givenName]', 'Camille');
    await fill('.contacts-form [name=familyName]', 'Roux');
    await fill('.contacts-form [name=primaryEmail]', 'camille.roux@chu.invalid');
    await choose('.contacts-form [data-action="contacts.photo.choose"]', 'image/jpeg,image/png,image/gif,image/webp', file);
    await session.waitFor('return document.querySelector(".contacts-form .contacts-photo img")?.getAttribute("src")?.startsWith("data:image/jpeg;base64,") === true;', 'the photo in the form');
    const form = await session.execute('return [document.querySelector(".contacts-form [name=givenName]").value, document.querySelector(".contacts-form [data-action=\\"contacts.photo.choose\\"]").textContent].join("|");');
    assert.equal(form, 'Camille|Changer la photo…', 'the typed values kept');
    await shot(session, 'contacts-photo-form.png');
    const before = (await saves()).length;
    await activate('.contacts-form [type=submit]');
    await session.waitFor('return document.querySelector("[data-role=contacts-main]")?.dataset.state === "card" && document.querySelector("#contact-card-name")?.textContent === "Camille Roux";', 'the card');
    const all = await saves();
    assert.equal(all.length, before + 1);
    const photo = all.at(-1).photo;
    assert.match(photo, /^data:image\/jpeg;base64,/);
    const read = execFileSync('/usr/bin/python3', ['-c', `import base64, io, json, sys
from PIL import Image
im = Image.open(io.BytesIO(base64.b64decode(sys.stdin.read())))
rgb = im.convert("RGB")
print(json.dumps({"format": im.format, "size": im.size, "corners": [rgb.getpixel(p) for p in [(2, 2), (253, 2), (2, 253), (253, 253)]], "centre": rgb.getpixel((128, 128))}))`], { input: photo.slice(photo.indexOf(',') + 1) }).toString();
    const image = JSON.parse(read);
    assert.equal(image.format, 'JPEG');
    assert.deepEqual(image.size, [256, 256]);
    const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) <= 12);
    for (const corner of image.corners) assert.ok(near(corner, [255, 255, 255]), `a white corner, not ${corner}`);
    assert.ok(near(image.centre, [200, 20, 20]), `the red centre, not ${image.centre}`);
    await session.waitFor('return document.querySelector("[data-role=contacts-notice]")?.textContent === "Contact enregistré.";', 'saved');
    await shot(session, 'contacts-photo-card.png');
  });
});
