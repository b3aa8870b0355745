// The "Veille" panel in the real quillane-desktop with the fake agent, by keyboard only: the feed
// tree and the unread badge, an entry read in a frame whose sandbox is empty, remote content
// allowed for one entry only, the tracker count, links that never reach the browser unless they
// are http(s), a feed added (and refused when not https), a 3 MiB OPML file refused without any
// call, French texts, and screenshots.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { cabinetScript, callsOf, callsUntil, focusOn, shot, startOnAccount } from './panel-session.mjs';
import { KEY, pressKeys } from './keyboard.mjs';


const entry = (id, title, contentHtml, extra = {}) => ({ id, title, author: 'Rédaction', link: `https://revue.exemple.invalid/${id}`, publishedAt: '2026-12-18T08:30:00Z', fetchedAt: '2026-12-18T09:00:00Z', unread: true, flagged: false, contentHtml, ...extra });

describe('feeds panel', () => {
  let desktop;
  let session;
  const focus = (selector) => focusOn(session, selector);
  const activate = async (selector) => {
    await focus(selector);
    await pressKeys(session, KEY.ENTER);
  };
  const appear = (selector) => session.waitFor(`return document.querySelector(${JSON.stringify(selector)}) !== null;`, selector);
  const calls = (method) => callsOf(session, method);
  const frame = () => session.execute('const f = document.querySelector("[data-role=feeds-body]"); return f ? { sandbox: f.getAttribute("sandbox"), srcdoc: f.getAttribute("srcdoc"), referrer: f.getAttribute("referrerpolicy") } : null;');
  const noticeIs = (text) => session.waitFor(`return document.querySelector("[data-role=feeds-notice]")?.textContent === ${JSON.stringify(text)};`, text);

  before(async () => {
    const script = cabinetScript();
    script.page.feeds = [
      { id: 'f-revue', url: 'https://revue.exemple.invalid/rss', title: 'Revue de santé', folder: '', refreshMinutes: 2, lastRefreshAt: '2026-12-18T09:00:00Z', lastError: null },
      { id: 'f-has', url: 'https://has.exemple.invalid/flux', title: 'Recommandations', folder: 'Institutions', refreshMinutes: null, lastRefreshAt: null, lastError: 'HTTP 503' },
    ];
    script.page.feedEntries = {
      'f-revue': [
        entry('e-1', 'Vaccination : le calendrier 2027', '<p onclick="alert(1)">Le calendrier change.</p><script>alert(2)</script><img src="https://images.exemple.invalid/schema.png" alt="Schéma"><img src="https://suivi.list-manage.com/track/open.php?u=1" width="1" height="1">'),
        entry('e-2', 'Antibiotiques : rappel', '<p>Rappel <img src="https://images.exemple.invalid/graphique.png" alt="Graphique"></p>', { link: 'javascript:alert(3)' }),
        entry('e-3', 'Note locale', '<p>Sans lien utile.</p>', { link: 'file:///etc/passwd', unread: false }),
      ],
      'f-has': [],
    };
    script.page.feedSources = { 'https://flux.exemple.invalid/rss': { title: 'Veille pharmaceutique', entries: [entry('n-1', 'Nouvelle alerte', '<p>Alerte.</p>')] } };
    ({ desktop, session } = await startOnAccount(script, 1500, 950));
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the panel opens on the feed with unread entries; the tree, details and badge read in French', async () => {
    await session.waitFor('return document.querySelector("button[data-panel=feeds] .app-nav-badge")?.textContent === "2";', 'the unread badge');
    await activate('button[data-action="app.panel"][data-panel="feeds"]');
    await appear('[data-role=feeds-entries]');
    const page = await session.execute(`return {
      tree: [...document.querySelectorAll("[data-role=feeds-tree] .feeds-feed-title")].map((n) => n.textContent),
      folder: document.querySelector(".feeds-folder h3").textContent,
      error: document.querySelector(".feeds-error-mark")?.getAttribute("aria-label"),
      details: document.querySelector("[data-role=feed-details]").textContent,
      entries: [...document.querySelectorAll(".feeds-entry")].map((e) => e.querySelector(".feeds-entry-title").textContent + (e.dataset.unread ? " (non lue)" : "")),
      reading: document.querySelector("[data-role=feeds-reading]").textContent,
    };`);
    assert.deepEqual(page.tree, ['Revue de santé', 'Recommandations']);
    assert.equal(page.folder, 'Institutions');
    assert.equal(page.error, 'La dernière actualisation de ce flux a échoué.');
    assert.match(page.details, /Actualisé toutes les 5 minutes/);
    assert.match(page.details, /Dernière actualisation le 18 déc\. 2026/);
    assert.deepEqual(page.entries, ['Vaccination : le calendrier 2027 (non lue)', 'Antibiotiques : rappel (non lue)', 'Note locale']);
    assert.equal(page.reading, 'Choisissez une entrée pour la lire.');
  });

  test('an entry opens marked read in a frame with an empty sandbox; images are allowed for that entry only', async () => {
    await activate('.feeds-entry[data-entry-id="e-1"]');
    await appear('[data-role=feeds-body]');
    let body = await frame();
    assert.equal(body.sandbox, '');
    assert.equal(body.referrer, 'no-referrer');
    assert.match(body.srcdoc, /default-src 'none'/);
    assert.doesNotMatch(body.srcdoc, /\ssrc="https:/);
    assert.doesNotMatch(body.srcdoc, /<script|\sonclick=/);
    assert.equal(await session.execute('return document.querySelector("[data-role=feeds-remote-blocked]").firstChild.textContent.trim();'), 'Ressources distantes bloquées : 2.');
    await session.waitFor('return document.querySelector("button[data-panel=feeds] .app-nav-badge")?.textContent === "1";', 'the badge lowered');
    assert.deepEqual(await calls('feedEntryMark'), [{ feedId: 'f-revue', entryId: 'e-1', unread: false }]);
    await shot(session, 'feeds-entry.png');

    await activate('[data-action="feeds.showRemote"]');
    await session.waitFor('return /\\ssrc="https:\\/\\/images\\./.test(document.querySelector("[data-role=feeds-body]").getAttribute("srcdoc"));', 'the images allowed');
    body = await frame();
    assert.doesNotMatch(body.srcdoc, /\ssrc="https:\/\/suivi\./);
    assert.equal(await session.execute('return document.querySelector("[data-role=feeds-trackers]").textContent;'), 'Pisteurs d’ouverture neutralisés : 1.');
    assert.equal(await session.execute('return document.querySelector("[data-role=feeds-remote-blocked]");'), null);

    await activate('.feeds-entry[data-entry-id="e-2"]');
    await session.waitFor('return document.querySelector("[data-role=feeds-body]")?.getAttribute("srcdoc").includes("Graphique") === true;', 'the next entry');
    assert.doesNotMatch((await frame()).srcdoc, /\ssrc="https:/);
    assert.ok(await session.execute('return document.querySelector("[data-role=feeds-remote-blocked]") !== null;'));
  });

  test('only http(s) article links reach the browser', async () => {
    assert.equal(await session.execute('return document.querySelector("[data-action=\\"feeds.openOriginal\\"]");'), null, 'no button for javascript:');
    await activate('.feeds-entry[data-entry-id="e-3"]');
    await session.waitFor('return document.querySelector("#feeds-entry-title")?.textContent === "Note locale";', 'the local note');
    assert.equal(await session.execute('return document.querySelector("[data-action=\\"feeds.openOriginal\\"]");'), null, 'no button for file:');
    await activate('.feeds-entry[data-entry-id="e-1"]');
    await session.waitFor('return document.querySelector("#feeds-entry-title")?.textContent === "Vaccination : le calendrier 2027";', 'the first entry');
    await activate('[data-action="feeds.openOriginal"]');
    const opened = await callsUntil(session, 'openExternalLink');
    assert.deepEqual(opened, [{ url: 'https://revue.exemple.invalid/e-1' }]);
  });

  test('a feed address that is not https is refused before any call; an https one is added, then found already followed', async () => {
    await focus('#feeds-add-url');
    await pressKeys(session, 'http://flux.exemple.invalid/rss', KEY.ENTER);
    await session.waitFor('return document.querySelector("#feeds-add-url-invalid")?.textContent === "Adresse refusée : un flux doit être en https, sans identifiants.";', 'the refusal');
    assert.equal((await calls('feedAdd')).length, 0);
    await session.execute('const el = document.querySelector("#feeds-add-url"); el.focus(); el.select();');
    await pressKeys(session, 'https://flux.exemple.invalid/rss', KEY.ENTER);
    await noticeIs('Flux ajouté.');
    assert.equal(await session.execute('return document.querySelector("[data-role=feed-details] h2").textContent;'), 'Veille pharmaceutique');
    assert.deepEqual((await calls('feedRefresh')).map((p) => p.feedId), ['feed-1']);
    await focus('#feeds-add-url');
    await pressKeys(session, 'https://FLUX.exemple.invalid/rss/', KEY.ENTER);
    await noticeIs('Vous suivez déjà ce flux.');
    assert.equal((await calls('feedRefresh')).length, 1);
    await shot(session, 'feeds-added.png');
  });

  test('a 3 MiB OPML file is refused with the error notice and no call', async () => {
    // The file chooser is the desktop's: the picked file is handed to the page's input as the chooser would.
    await session.execute(`HTMLInputElement.prototype.click = function () {
      if (this.type !== 'file') return;
      const picked = new DataTransfer();
      picked.items.add(new File([new Uint8Array(3 * 1024 * 1024)], 'abonnements.opml', { type: 'text/x-opml' }));
      this.files = picked.files;
      this.dispatchEvent(new Event('change'));
    };`);
    await activate('[data-action="feeds.import"]');
    await noticeIs('La veille est indisponible pour le moment. Réessayez.');
    assert.equal((await calls('feedOpmlImport')).length, 0);
  });
});
