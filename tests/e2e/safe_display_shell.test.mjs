// Message bodies in the real quillane-desktop, beside a loopback tripwire: a blocked body fetches
// nothing (neither after the blocking passes nor, for the raw body, under the frame's own policy
// alone); a body frame runs no script and so cannot reach the page bridge through window.parent;
// and, with remote content allowed, what the page's policy lets through inside a srcdoc frame.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { build } from 'esbuild';
import { startDesktop, startWithoutAgent } from './harness.mjs';
import { startTripwire } from '../tripwire/tripwire.mjs';

const BINARY = process.env.QUILLANE_DESKTOP;
const OUTPUT = process.env.E2E_OUTPUT ?? process.cwd();
const ROOT = fileURLToPath(new URL('../..', import.meta.url));

// The display module and the French texts, bundled for Node from the front end's sources.
async function loadDisplay() {
  const out = await build({
    stdin: {
      contents: "export * from './apps/host/ui/src/mail/display/index.ts'; export { createAppLocaleStore } from './apps/host/ui/src/i18n/index.ts';",
      resolveDir: ROOT, loader: 'ts', sourcefile: 'entry.ts',
    },
    bundle: true, format: 'esm', platform: 'node', write: false, logLevel: 'silent',
  });
  return import(`data:text/javascript;base64,${Buffer.from(out.outputFiles[0].text).toString('base64')}`);
}

describe('body frames in the real shell', () => {
  let desktop;
  let session;
  let wire;
  let display;
  let texts;

  before(async () => {
    display = await loadDisplay();
    const locale = display.createAppLocaleStore();
    texts = { locale: 'fr', t: locale.t, plural: locale.plural };
    wire = await startTripwire();
    desktop = await startDesktop();
    session = await startWithoutAgent(desktop, BINARY);
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
    if (wire) await wire.close();
  });

  // Places frame markup in the page, waits for every frame to finish loading, then a moment more.
  async function place(markup, settleMs = 1500) {
    const r = await session.executeAsync(`
      let host = document.getElementById('safe-display-probe');
      if (!host) {
        host = document.createElement('div');
        host.id = 'safe-display-probe';
        document.body.appendChild(host);
      }
      host.innerHTML = arguments[0];
      const frames = [...host.querySelectorAll('iframe')];
      const started = Date.now();
      while (frames.some((f) => !f.contentDocument || f.contentDocument.readyState !== 'complete') && Date.now() - started < 10000) {
        await new Promise((r) => setTimeout(r, 50));
      }
      return frames.length;`, markup);
    assert.ok(!('err' in r), r.err);
    await sleep(settleMs);
  }

  const frameFor = (body, remoteContentAllowed) =>
    display.bodyFrameView(texts, { body, remoteContentAllowed, dark: false, linksClickable: false }).html;

  // Every way a body can reach a server, pointed at the tripwire over both schemes.
  const hostileBody = () => {
    const u = (scheme, path) => wire.url(scheme, path);
    return [
      `<img src="${u('http', '/img')}"><img src="${u('https', '/img')}"><img src="//127.0.0.1:${wire.httpPort}/proto-relative">`,
      `<img srcset="${u('http', '/srcset')} 2x"><picture><source srcset="${u('http', '/picture')}"><img alt="p"></picture>`,
      `<video poster="${u('http', '/poster')}" src="${u('http', '/video')}"></video><audio src="${u('http', '/audio')}" autoplay></audio>`,
      `<iframe src="${u('http', '/iframe')}"></iframe><object data="${u('http', '/object')}"></object><embed src="${u('http', '/embed')}">`,
      `<input type="image" src="${u('http', '/input')}"><svg><image href="${u('http', '/svg-image')}"/><use href="${u('http', '/use')}#a"/></svg>`,
      `<link rel="stylesheet" href="${u('http', '/sheet')}"><link rel="preload" as="image" href="${u('http', '/preload')}">`,
      `<table background="${u('http', '/background')}"><tr><td>t</td></tr></table>`,
      `<div style="background-image:url(${u('http', '/style-attr')})">s</div>`,
      `<style>@import "${u('http', '/import')}"; @font-face{font-family:q;src:url(${u('http', '/font')})} p{font-family:q;background:-webkit-image-set("${u('http', '/image-set')}" 1x)} b{background:\\75 rl(${u('http', '/escaped')})}</style><p>texte</p><b>b</b>`,
      `<iframe srcdoc="&lt;img src=&quot;${u('http', '/nested')}&quot;&gt;"></iframe>`,
    ].join('\n');
  };

  test('a blocked body fetches nothing, blocked by the passes and, raw, by the frame policy alone', async () => {
    wire.reset();
    const safe = display.safeBody(hostileBody() + `<meta http-equiv="refresh" content="0;url=${wire.url('http', '/refresh')}">`, false);
    assert.ok(safe.blockedRemoteContentCount >= 20, `blocked ${safe.blockedRemoteContentCount}`);
    const framed = display.frameBody(texts, safe.safeHtml, { linksClickable: false });
    await place(frameFor(framed.body, false) + frameFor(hostileBody(), false), 2500);
    assert.deepEqual(wire.hits, []);
    const shape = await session.execute(`
      return [...document.querySelectorAll('#safe-display-probe iframe')].map((f) => ({
        sandbox: f.getAttribute('sandbox'),
        first: f.contentDocument.head.firstElementChild.outerHTML,
      }));`);
    for (const frame of shape) {
      assert.equal(frame.sandbox, 'allow-same-origin');
      assert.match(frame.first, /^<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:; media-src data:">$/);
    }
  });

  test('a body frame runs no script, so it cannot reach the page bridge through window.parent', async () => {
    await session.execute(`
      window.__bridgeCalls = [];
      const bridge = window.__QUILLANE__;
      const invoke = bridge.invoke.bind(bridge);
      bridge.invoke = (...a) => { window.__bridgeCalls.push(a[0]); return invoke(...a); };
      return 1;`);
    const reach = "parent.__QUILLANE__.invoke('agent_call',{method:'openExternalLink',params:{url:'https://evil.test/'}});parent.__reached=true";
    const body = `<script>${reach}</script><img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" onload="${reach}" onerror="${reach}">`
      + `<svg onload="${reach}"></svg><body onload="${reach}"><a id="go" href="javascript:${reach}">x</a>`
      + `<iframe srcdoc="&lt;script&gt;parent.parent.__reached=true&lt;/script&gt;"></iframe>`;
    await place(frameFor(body, false));
    const state = await session.execute(`
      const frame = document.querySelector('#safe-display-probe iframe');
      frame.contentDocument.getElementById('go').click();
      return { reached: window.__reached === true, calls: window.__bridgeCalls, sameOrigin: frame.contentWindow.parent === window && !!frame.contentDocument };`);
    await sleep(500);
    const later = await session.execute('return { reached: window.__reached === true, calls: window.__bridgeCalls };');
    // The frame is same-origin (the page can read it), which is exactly why it must never run scripts.
    assert.deepEqual({ ...state, ...later }, { reached: false, calls: [], sameOrigin: true });
  });

  test('with remote content allowed, the page policy still decides inside the srcdoc frame', async () => {
    const kinds = {
      'https image': `<img src="${wire.url('https', '/img')}">`,
      'http image': `<img src="${wire.url('http', '/img')}">`,
      'https font': `<style>@font-face{font-family:q;src:url(${wire.url('https', '/font')})}p{font-family:q}</style><p>texte</p>`,
      'http font': `<style>@font-face{font-family:q;src:url(${wire.url('http', '/font')})}p{font-family:q}</style><p>texte</p>`,
      'https media': `<video src="${wire.url('https', '/video')}" preload="auto"></video>`,
      'http media': `<audio src="${wire.url('http', '/audio')}" preload="auto"></audio>`,
      'https style sheet': `<link rel="stylesheet" href="${wire.url('https', '/sheet')}">`,
    };
    const loaded = {};
    for (const [kind, body] of Object.entries(kinds)) {
      wire.reset();
      await place(frameFor(display.safeBody(body, true).safeHtml, true));
      loaded[kind] = wire.hits.length > 0;
    }
    console.log(`[safe-display] loads with remote content allowed: ${JSON.stringify(loaded)}`);
    writeFileSync(join(OUTPUT, 'safe-display-remote.json'), JSON.stringify(loaded, null, 2));
    // The page allows images from https: only, and nothing else from outside.
    assert.deepEqual(loaded, {
      'https image': true, 'http image': false, 'https font': false, 'http font': false,
      'https media': false, 'http media': false, 'https style sheet': false,
    });
  });

  test('a dark body is inverted and its images are turned back', async () => {
    const body = '<p style="color:#202124">Texte noir sur fond blanc</p><img alt="" src="data:image/gif;base64,R0lGODlhAQABAIAAAP8AAP///yH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==" width="40" height="40">';
    const markup = display.bodyFrameView(texts, { body, remoteContentAllowed: false, dark: true, linksClickable: false }).html;
    await place(`<div style="position:fixed;inset:0;z-index:9999;padding:16px;background:#1f1f1f">${markup}</div>`, 300);
    const filters = await session.execute(`
      const doc = document.querySelector('#safe-display-probe iframe').contentDocument;
      return { body: getComputedStyle(doc.body).filter, image: getComputedStyle(doc.querySelector('img')).filter, scheme: getComputedStyle(doc.documentElement).colorScheme };`);
    assert.match(filters.body, /invert\(0\.92\) hue-rotate\(180deg\)/);
    assert.match(filters.image, /invert\(1\) hue-rotate\(180deg\) contrast\(1\.19\)/);
    assert.equal(filters.scheme, 'dark');
    writeFileSync(join(OUTPUT, 'safe-display-dark.png'), await session.screenshot());
  });

  test('a tracker stays blocked when images are shown; the panels read as a new user sees them', async () => {
    wire.reset();
    const html = `<p>Bonjour,</p><p>Votre <a href="https://evil.test/login">banque.test</a> vous écrit.</p>`
      + `<img src="${wire.url('http', '/track/open?id=1')}" width="1" height="1">`
      + `<div class="gmail_quote">Le 3 mars, Marie a écrit :<blockquote>ancien message</blockquote></div>`;
    const safe = display.safeBody(html, true);
    assert.deepEqual(safe.trackers, ['127.0.0.1']);
    const framed = display.frameBody(texts, safe.safeHtml, { linksClickable: false });
    const { links, emailLinks } = display.extractFromHtml(html);
    const panels = display.protectionPanelView(texts, { messageId: 'm1', firstContactTip: 'Vous ne recevez pas souvent de messages de lettre@banque.test.', trackers: safe.trackers, blockedRemoteContentCount: 0, remoteContentAllowed: true, canRememberSender: true, open: true }).html
      + display.linkPanelView(texts, { messageId: 'm1', links, emailLinks, clickable: false, pending: null }).html;
    await place(`<div style="position:fixed;inset:0;z-index:9999;overflow:auto;padding:16px;background:var(--ql-bg,#fff)">${panels}${frameFor(framed.body, true)}</div>`);
    assert.deepEqual(wire.hitsFor('http', '/track'), []);
    writeFileSync(join(OUTPUT, 'safe-display.png'), await session.screenshot());
    await session.execute('document.getElementById("safe-display-probe").remove(); return 1;');
  });
});
