// The contacts panel with 10,000 contacts (1 to 3 addresses each, in groups) in the real
// quillane-desktop with the fake agent, beside list.js 2.3.1 searching and sorting the same rows
// in the same engine and window, and beside a static page holding the panel's own markup. Timed to
// the painted frame: opening the panel, each keystroke of a three-letter search, a sort change.
// Every step's rows are checked against the expected ones on both sides. Prints the figures;
// asserts nothing about speed.
// Usage: node run.mjs <quillane-desktop> <fake agent> [rounds]
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDesktop, tempDir } from '../../tests/e2e/harness.mjs';
import { loadAverage, median, paintStepScript } from '../startup/measure.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [shell, fakeAgent, roundsArg] = process.argv.slice(2);
const rounds = Math.max(3, Number(roundsArg ?? 7));
const require = createRequire(join(here, '../../package.json'));
const listJs = readFileSync(join(dirname(require.resolve('list.js/package.json')), 'dist', 'list.min.js'), 'utf8');

// 100 given names by 100 family names: 10,000 people, every name once. ASCII only, so that
// list.js (which folds case but not accents) and the page match the same rows.
const GIVEN = ('Adele Agnes Alain Albert Alice Amandine Andre Anne Antoine Arnaud Aurelie Bastien Benoit Bernard Blanche Brigitte Bruno Camille Carole Cecile '
  + 'Celine Charles Chloe Christian Claire Claude Clement Colette Damien Daniel David Denis Didier Dominique Edith Elise Emile Emma Eric Estelle '
  + 'Etienne Fabien Fabrice Florence Francis Gabriel Gaelle Georges Gerard Gilles Guy Helene Henri Hugo Irene Isabelle Jacques Jeanne Jerome Josette '
  + 'Julie Julien Laura Laurent Lea Louis Lucie Luc Manon Marc Marie Martine Mathieu Maxime Michel Monique Nadia Nathalie Nicolas Noemie '
  + 'Olivier Pascal Patrick Paul Pauline Philippe Pierre Quentin Raymond Remi Robert Roger Sandrine Simon Sophie Sylvie Thierry Thomas Valerie Yves').split(' ');
const FAMILY = ('Adam Andre Arnaud Aubert Bailly Barbier Baron Benard Bernard Bertin Blanc Bonnet Bouvier Brun Caron Carpentier Chevalier Clement Colin Cousin '
  + 'Denis Deschamps Dubois Dufour Dumas Dupont Durand Duval Fabre Faure Fleury Fontaine Fournier Francois Garnier Gauthier Gautier Gerard Girard Guerin '
  + 'Guillaume Hubert Jacob Joly Lacroix Lambert Laurent Leclerc Lefebvre Legrand Lemaire Lemoine Leroux Leroy Lucas Marchand Marie Martin Masson Mathieu '
  + 'Mercier Meunier Meyer Michel Moreau Morel Morin Muller Nicolas Noel Perrin Petit Picard Pierre Poirier Renard Renaud Revel Richard Rolland Robert '
  + 'Robin Roche Rousseau Roussel Roux Roy Schmitt Simon Thomas Vidal Vincent Bouchet Collet Hamel Lebrun Marechal Moulin Pages Riviere').split(' ').map((n) => n.normalize('NFD').replace(/\p{M}/gu, ''));
if (new Set(GIVEN).size !== 100 || new Set(FAMILY).size !== 100 || FAMILY.length !== 100) throw new Error(`names: ${GIVEN.length} given, ${new Set(FAMILY).size} family`);
const DOMAINS = ['cabinet-centre.fr', 'msp-riviere.fr', 'chu-nord.fr', 'labo-ouest.fr', 'pharmacie-gare.fr'];
const GROUPS = ['Garde', 'Infirmiers', 'Kinés', 'Laboratoires', 'Pharmacies', 'Radiologie', 'Secrétariat', 'Spécialistes', 'Hôpital', 'Famille', 'Formation', 'Remplaçants'];
const contacts = [];
const slug = (s) => s.toLowerCase();
for (let i = 0; i < 10000; i++) {
  const given = GIVEN[(i * 37) % 100];
  const family = FAMILY[Math.floor(i / 100)];
  const n = 1 + (i % 3);
  const emails = [{ address: `${slug(given)}.${slug(family)}@${DOMAINS[i % 5]}`, label: 'work' }];
  if (n > 1) emails.push({ address: `${slug(given[0])}${slug(family)}${i}@${DOMAINS[(i + 2) % 5]}`, label: 'home' });
  if (n > 2) emails.push({ address: `secretariat${i}@${DOMAINS[(i + 3) % 5]}`, label: null });
  contacts.push({
    id: `c-${i}`, source: 'local', displayName: `${given} ${family}`, givenName: given, familyName: family, emails, phones: [],
    organization: i % 4 === 0 ? `Cabinet ${family}` : null,
  });
}
const groups = GROUPS.map((name, g) => ({ id: `g-${g}`, name, contactIds: contacts.filter((_, i) => i % 12 === g || (i % 5 === 0 && (i * 7) % 12 === g)).map((c) => c.id) }));

// What each step must show, computed here: the query's matches in the page's order.
const collator = new Intl.Collator('fr', { sensitivity: 'base', numeric: true });
const byName = [...contacts].sort((a, b) => collator.compare(a.displayName, b.displayName));
const familyKey = (c) => `${c.familyName} ${c.givenName}`;
const byFamily = [...contacts].sort((a, b) => collator.compare(familyKey(a), familyKey(b)) || collator.compare(a.displayName, b.displayName));
const haystack = (c) => [c.displayName, ...c.emails.map((e) => e.address), c.organization ?? ''].join(' ').toLowerCase();
const QUERIES = ['m', 'ma', 'mar'];
const expected = Object.fromEntries(QUERIES.map((q) => [q, byName.filter((c) => haystack(c).includes(q)).map((c) => c.id)]));
const expectedFamily = byFamily.map((c) => c.id);

const desktop = await startDesktop();
const dir = tempDir('quillane-bench-contacts-');
const scriptFile = join(dir, 'script.json');
const script = JSON.parse(readFileSync(join(here, '../../tests/fake-agent/seeds/cabinet.json'), 'utf8'));
script.page.contacts = contacts;
script.page.contactGroups = groups;
writeFileSync(scriptFile, JSON.stringify(script));

const ours = { open: [], sort: [], ...Object.fromEntries(QUERIES.map((q) => [q, []])) };
const theirs = { open: [], sort: [], ...Object.fromEntries(QUERIES.map((q) => [q, []])) };
const mismatches = [];
const same = (what, got, want) => {
  if (got.length !== want.length || got.some((id, i) => id !== want[i])) mismatches.push(`${what}: ${got.length} rows, ${want.length} expected`);
};
try {
  const session = await desktop.session(shell, { env: { QUILLANE_AGENT_ENTRY: fakeAgent, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT: scriptFile } });
  await session.waitFor('return document.querySelector("[data-role=message-list]") !== null;', 'the frame', 120000);
  await session.executeAsync('await window.__QUILLANE__.window.setSize(1400, 950);');
  await session.execute(`${listJs}\n;window.__List = List; return null;`);
  const step = async (act, done) => {
    const r = await session.executeAsync(paintStepScript(act, done));
    if ('err' in r) throw new Error(r.err);
    return r.ok;
  };
  const ROWS = '[data-role=contacts-list] .contacts-row';
  const ourIds = () => session.execute(`return [...document.querySelectorAll(${JSON.stringify(ROWS)})].map((b) => b.dataset.contactId);`);
  const shows = (ids) => `(() => { const r = document.querySelectorAll(${JSON.stringify(ROWS)}); return r.length === ${ids.length} && r[0]?.dataset.contactId === ${JSON.stringify(ids[0])} && r[r.length - 1]?.dataset.contactId === ${JSON.stringify(ids[ids.length - 1])}; })()`;
  const openContacts = `document.querySelector('[data-action="app.panel"][data-panel="contacts"]').click();`;
  const toMail = `document.querySelector('[data-action="app.panel"][data-panel="mail"]').click();`;
  const typed = (q) => `const s = document.querySelector('[data-role=contact-search]'); s.focus(); s.value = ${JSON.stringify(q)}; s.dispatchEvent(new Event('input', { bubbles: true }));`;
  const sorted = (v) => `const s = document.querySelector('form[data-form=contactsSort] select'); s.value = ${JSON.stringify(v)}; s.dispatchEvent(new Event('change', { bubbles: true }));`;
  const all = byName.map((c) => c.id);

  // The address book is read at start; the panel is ready once it lists every contact.
  await step(openContacts, shows(all));
  await step(toMail, 'document.querySelector(".contacts") === null || document.querySelector(".contacts").closest("main").hidden');
  for (let k = 0; k < rounds; k++) {
    // Ours: opening, three keystrokes, the search cleared, the sort changed and back.
    ours.open.push(await step(openContacts, shows(all)));
    if (k === 0) same('ours, opened', await ourIds(), all);
    for (const q of QUERIES) {
      ours[q].push(await step(typed(q), shows(expected[q])));
      if (k === 0) same(`ours, "${q}"`, await ourIds(), expected[q]);
    }
    await step(typed(''), shows(all));
    ours.sort.push(await step(sorted('familyName'), shows(expectedFamily)));
    if (k === 0) same('ours, by family name', await ourIds(), expectedFamily);
    await step(sorted('displayName'), shows(all));

    // The static page: the panel's own markup as one document fragment, over the panel.
    const markup = await session.execute('return document.querySelector("main:not([hidden]) .contacts").outerHTML;');
    await step(toMail, 'document.querySelector(".contacts").closest("main").hidden');
    await session.execute(`const layer = document.createElement('main'); layer.id = 'static-bench'; layer.className = 'app-shell-view';
      const box = document.querySelector('[data-role=message-list]').closest('main').getBoundingClientRect();
      Object.assign(layer.style, { position: 'fixed', left: box.left + 'px', top: box.top + 'px', width: box.width + 'px', height: box.height + 'px', zIndex: 50, background: '#fff' });
      document.body.append(layer); window.__markup = arguments[0]; return null;`, markup);
    theirs.open.push(await step(`document.getElementById('static-bench').innerHTML = window.__markup;`, `document.querySelectorAll('#static-bench .contacts-row').length === ${all.length}`));
    await session.execute('document.getElementById("static-bench").remove(); delete window.__markup; return null;');

    // list.js: the same rows with the panel's row markup, in a layer over the panel's list.
    await step(openContacts, shows(all));
    await session.execute(`const list = document.querySelector('[data-role=contacts-list]').getBoundingClientRect();
      const layer = document.createElement('div'); layer.id = 'listjs-bench'; layer.className = 'contacts';
      Object.assign(layer.style, { position: 'fixed', left: list.left + 'px', top: list.top + 'px', width: list.width + 'px', height: (innerHeight - list.top) + 'px', overflow: 'auto', zIndex: 50, background: '#fff' });
      layer.innerHTML = '<aside class="contacts-sidebar"><ul class="list contacts-list"></ul></aside>';
      document.body.append(layer);
      const item = '<li><button type="button" class="contacts-row"><span class="contacts-avatar" aria-hidden="true"></span><span class="contacts-row-text"><span class="contacts-row-name name"></span><span class="contacts-row-address emails"></span><span class="contacts-row-role org"></span></span></button></li>';
      window.__list = new window.__List(layer, { valueNames: ['name', 'emails', 'org', { data: ['id', 'family'] }], item, listClass: 'list' }, arguments[0]);
      return null;`, byName.map((c) => ({ id: c.id, name: c.displayName, emails: c.emails.map((e) => e.address).join(' '), org: c.organization ?? '', family: familyKey(c) })));
    const listed = (ids) => `(() => { const v = window.__list.visibleItems; return v.length === ${ids.length} && v[0]?.values().id === ${JSON.stringify(ids[0])} && document.querySelectorAll('#listjs-bench .contacts-row').length === ${ids.length}; })()`;
    const listIds = () => session.execute('return window.__list.visibleItems.map((i) => i.values().id);');
    await step('', listed(all));
    for (const q of QUERIES) {
      theirs[q].push(await step(`window.__list.search(${JSON.stringify(q)}, ['name', 'emails', 'org']);`, listed(expected[q])));
      if (k === 0) same(`list.js, "${q}"`, await listIds(), expected[q]);
    }
    await step(`window.__list.search('');`, listed(all));
    theirs.sort.push(await step(`window.__list.sort('family', { order: 'asc' });`, listed(expectedFamily)));
    if (k === 0) same('list.js, by family name', await listIds(), expectedFamily);
    await session.execute('document.getElementById("listjs-bench").remove(); delete window.__list; return null;');
    await step(toMail, 'document.querySelector(".contacts").closest("main").hidden');
  }
  const row = (name, a, b, baseline, target) => {
    const x = median(a);
    const y = median(b);
    console.log(`${name.padEnd(16)} ours ${x.toFixed(1).padStart(7)} ms   ${baseline.padEnd(12)} ${y.toFixed(1).padStart(7)} ms   ratio ${(x / y).toFixed(2)} (target <= ${target})`);
  };
  console.log(`contacts panel with ${contacts.length} contacts (1-3 addresses, ${groups.length} groups), median of ${rounds} rounds, to the painted frame:`);
  row('opening', ours.open, theirs.open, 'static page', '1.5');
  for (const q of QUERIES) row(`keystroke "${q}"`, ours[q], theirs[q], 'list.js', '1.0');
  row('sort change', ours.sort, theirs.sort, 'list.js', '1.0');
  console.log(`rows per step: ${QUERIES.map((q) => `"${q}" ${expected[q].length}`).join(', ')}, all ${all.length}`);
  console.log(mismatches.length ? `rows differ: ${mismatches.join('; ')}` : 'rows checked: the same on both sides at every step');
  console.log(`load average: ${loadAverage()}`);
  if (mismatches.length) process.exitCode = 1;
} finally {
  await desktop.cleanup();
}
