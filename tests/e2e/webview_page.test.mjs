// The framework's page side, on its own test program: policy, bridge, events, frames, navigation.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { once } from 'node:events';
import { after, before, test } from 'node:test';
import { startDesktop } from './harness.mjs';

const APP = process.env.WEBVIEW_TEST_APP;

// The page of a framed local application, on loopback: it reports what it can reach.
const FRAME_PAGE = `<!doctype html><meta charset="utf-8"><script>
(async function () {
  const r = {};
  r.bridge = typeof window.__QUILLANE__;
  r.ipc = typeof window.__QUILLANE_IPC__;
  r.chrome = typeof window.chrome;
  try { window.chrome = { runtime: {} }; } catch (e) {}
  r.chromeAfterAssign = typeof window.chrome;
  const d = Object.getOwnPropertyDescriptor(window, 'chrome');
  r.chromeWritable = d ? d.writable : null;
  r.chromeConfigurable = d ? d.configurable : null;
  try { Object.defineProperty(window, '__QUILLANE__', { value: {} }); r.redefined = true; } catch (e) { r.redefined = false; }
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillane;
  r.handler = !!h;
  if (h) {
    try { r.plain = await h.postMessage(JSON.stringify({ kind: 'invoke', cmd: 'echo', args: {} })); } catch (e) { r.plain = 'rejet: ' + e; }
    try { r.forged = await h.postMessage(JSON.stringify({ secret: '0'.repeat(64), kind: 'invoke', cmd: 'echo', args: {} })); } catch (e) { r.forged = 'rejet: ' + e; }
  }
  parent.postMessage(r, '*');
})();
</script>`;

let desktop;
let session;
let server;
let frameOrigin;
let stray;
let strayOrigin;
let strayHits = 0;

before(async () => {
  server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(FRAME_PAGE);
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  frameOrigin = `http://127.0.0.1:${server.address().port}`;
  stray = createServer((req, res) => {
    strayHits += 1;
    res.end(FRAME_PAGE);
  });
  stray.listen(0, '127.0.0.1');
  await once(stray, 'listening');
  strayOrigin = `http://127.0.0.1:${stray.address().port}`;
  desktop = await startDesktop();
  session = await desktop.session(APP, { args: ['--frame-origin', frameOrigin] });
  await session.waitFor('return !!window.essai;', 'test page');
});

after(async () => {
  if (desktop) await desktop.cleanup();
  for (const srv of [server, stray]) {
    if (!srv) continue;
    srv.closeAllConnections();
    srv.close();
  }
});

test('the page loads from the own scheme under the policy', async () => {
  assert.equal(await session.url(), 'quillane://app/index.html');
  const page = await session.execute('return window.essai;');
  assert.equal(page.inlineRan, false, 'an inline script without a hash must not run');
  assert.ok(page.violations.some((v) => v.directive.startsWith('script-src') && v.blocked === 'inline'));
  assert.equal(page.secure, true, 'secure context with Web Crypto');
});

test('module scripts, workers and WebAssembly work on the own scheme', async () => {
  const r = await session.executeAsync(`
    const m = await import('./module.mjs');
    const w = new Worker('./worker.js');
    const echo = await new Promise((ok) => { w.onmessage = (e) => ok(e.data); w.postMessage('ping'); });
    w.terminate();
    const bytes = await (await fetch('./empty.wasm')).arrayBuffer();
    const mod = await WebAssembly.compile(bytes);
    return { answer: m.answer, echo, wasm: mod instanceof WebAssembly.Module };`);
  assert.deepEqual(r, { ok: { answer: 42, echo: 'écho : ping', wasm: true } });
});

test('the scheme answers with the completed policy on pages only and refuses other hosts', async () => {
  const r = await session.executeAsync(`
    const page = await fetch('./index.html');
    const script = await fetch('./test.js');
    const other = await fetch('quillane://autre/index.html').then(() => 'servi', () => 'refusé');
    return { csp: page.headers.get('content-security-policy'), type: script.headers.get('content-type'),
             scriptCsp: script.headers.get('content-security-policy'), other };`);
  assert.ok(r.ok, JSON.stringify(r));
  const directives = Object.fromEntries(r.ok.csp.split('; ').map((d) => [d.split(' ')[0], d.slice(d.indexOf(' ') + 1)]));
  assert.match(directives['script-src'], /^'self' 'wasm-unsafe-eval'( 'sha256-[A-Za-z0-9+/]{43}=')+$/);
  assert.equal(directives['script-src'].split(' ').length, 2 + 3, 'one hash per script asset');
  assert.equal(directives['style-src'], "'self' 'unsafe-inline'");
  assert.equal(directives['frame-src'], frameOrigin);
  assert.equal(r.ok.type, 'text/javascript; charset=utf-8');
  assert.equal(r.ok.scriptCsp, null);
  assert.equal(r.ok.other, 'refusé');
});

test('invoke resolves with the result and rejects with the error text', async () => {
  const cases = [
    ['echo', { a: [1, 'deux'], b: null }, { ok: { command: 'echo', args: { a: [1, 'deux'], b: null } } }],
    ['fail', { texte: 'élan' }, { err: 'échec voulu : élan' }],
    ['nope', {}, { err: 'Command nope not found' }],
    ['Echo', {}, { err: 'Command Echo not found' }],
    ['', {}, { err: 'Command  not found' }],
  ];
  for (const [cmd, args, expected] of cases) assert.deepEqual(await session.invoke(cmd, args), expected, cmd);
});

test('invoke with raw bytes carries the body and the headers', async () => {
  const r = await session.executeAsync(`
    const bytes = new Uint8Array(70000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = i % 251;
    return await window.__QUILLANE__.invoke('bytes', bytes, { headers: { 'X-Filename': 'r%C3%A9sum%C3%A9.pdf' } });`);
  let sum = 0;
  for (let i = 0; i < 70000; i++) sum += i % 251;
  assert.deepEqual(r, { ok: { size: 70000, sum, headers: { 'x-filename': 'r%C3%A9sum%C3%A9.pdf' } } });
  assert.deepEqual(await session.invoke('bytes', {}), { err: 'contenu attendu en octets bruts' });
});

test('listen receives events emitted from a worker thread, payloads as data', async () => {
  const payloads = ['"); alert(1); ("', { texte: 'é\u2028</script>', n: [1, 2.5, null] }, null];
  const r = await session.executeAsync(`
    const got = [];
    const unlisten = await window.__QUILLANE__.listen('essai://x', (e) => got.push(e));
    const onMain = [];
    for (const payload of arguments[0]) {
      onMain.push(await window.__QUILLANE__.invoke('emit_from_worker', { event: 'essai://x', payload }));
    }
    await window.__QUILLANE__.invoke('emit_from_worker', { event: 'essai://autre', payload: 1 });
    for (let i = 0; i < 1200 && got.length < arguments[0].length; i++) await new Promise((ok) => setTimeout(ok, 25));
    unlisten();
    await window.__QUILLANE__.invoke('emit_from_worker', { event: 'essai://x', payload: 'après' });
    await new Promise((ok) => setTimeout(ok, 200));
    return { got, onMain };`, payloads);
  assert.ok(r.ok, JSON.stringify(r));
  assert.deepEqual(r.ok.onMain, [false, false, false], 'emitted off the main thread');
  assert.deepEqual(r.ok.got.map((e) => e.payload), payloads);
  for (const e of r.ok.got) {
    assert.equal(e.event, 'essai://x');
    assert.equal(typeof e.id, 'number');
  }
});

test('a sub-frame has no bridge, cannot attach one and is refused by the shell', async () => {
  await session.execute(`const f = document.createElement('iframe'); f.src = arguments[0] + '/cadre.html';
    document.body.appendChild(f);`, frameOrigin);
  await session.waitFor('return window.essai.frameReports.length > 0;', 'report of the frame');
  const [report] = await session.execute('return window.essai.frameReports;');
  assert.equal(report.origin, frameOrigin);
  const r = report.data;
  assert.equal(r.bridge, 'undefined');
  assert.equal(r.ipc, 'undefined');
  assert.equal(r.chrome, 'undefined');
  assert.equal(r.chromeAfterAssign, 'undefined');
  assert.equal(r.chromeWritable, false);
  assert.equal(r.chromeConfigurable, false);
  assert.equal(r.redefined, false);
  // WebKit exposes the message handler to every frame: only the secret keeps the frame out.
  assert.equal(r.handler, true);
  assert.deepEqual(JSON.parse(r.plain), { err: 'message refusé' });
  assert.deepEqual(JSON.parse(r.forged), { err: 'message refusé' });
  // The top frame keeps its bridge.
  assert.equal(await session.execute('return typeof window.__QUILLANE__.invoke;'), 'function');
});

test('a frame on an address the policy does not list is never requested', async () => {
  await session.execute(`for (const src of arguments) { const f = document.createElement('iframe'); f.src = src;
    document.body.appendChild(f); }`, strayOrigin + '/interdit.html', frameOrigin + '/cadre.html');
  // The allowed frame, added after the refused one, reports back; the refused one never asked.
  await session.waitFor('return window.essai.frameReports.length > 1;', 'report of the second frame');
  assert.equal(strayHits, 0);
});

test('the main frame stays on the own scheme; new windows are refused', async () => {
  for (const target of [frameOrigin + '/', 'https://example.invalid/', 'about:blank']) {
    await session.execute('window.essai.marker = arguments[0]; location.href = arguments[0];', target);
    // The refusal leaves the page in place: the marker set before the attempt survives.
    await new Promise((ok) => setTimeout(ok, 300));
    assert.equal(await session.url(), 'quillane://app/index.html', target);
    assert.equal(await session.execute('return window.essai.marker;'), target);
  }
  assert.equal(await session.execute(`return window.open('quillane://app/index.html') === null;`), true);
  assert.equal(await session.url(), 'quillane://app/index.html');
});

test('window operations through the bridge', async () => {
  const r = await session.executeAsync(`
    const w = window.__QUILLANE__.window;
    await w.setSize(1000, 700);
    for (let i = 0; i < 1500; i++) {
      const s = await w.innerSize();
      if (s.width === 1000) break;
      await new Promise((ok) => setTimeout(ok, 20));
    }
    return { size: await w.innerSize(), max: await w.isMaximized(), scale: await w.scaleFactor(),
             visible: await w.isVisible(), bad: await w.setSize(-1, 2).catch((e) => 'rejet: ' + e) };`);
  assert.deepEqual(r.ok, { size: { width: 1000, height: 700 }, max: false, scale: 1, visible: true, bad: 'rejet: taille invalide' });
});
