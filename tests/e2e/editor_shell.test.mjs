// The rich-text editor of the compose form in the real engine, by keyboard where a person would
// use it: formatting commands and their pressed state, the link and table panels, table tools
// with spans, paste from the X clipboard (rich, plain and an image, scaled in a signature), find
// and replace with the named highlights, symbols, the segmenter's word count and the folded
// toolbar (looked at in a screenshot).
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from './harness.mjs';
import { KEY, pressKeys, tabTo as tabToKey } from './keyboard.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));

const { TAB, ENTER, SHIFT, CTRL, ESCAPE, HOME, END, RIGHT, DOWN } = KEY;

describe('the rich-text editor', () => {
  let desktop;
  let session;

  const keys = (...sequence) => pressKeys(session, ...sequence);
  const tabTo = (selector, backwards = false) => tabToKey(session, selector, backwards);
  const body = () => session.execute('return document.querySelector("[data-role=body-html]").innerHTML;');
  // Every key's effect is waited for on screen before the next key: the engine applies a chord
  // after its events have been delivered, later than WebDriver answers.
  const until = (condition, what) => session.waitFor(`return ${condition};`, what);
  const bodyBecomes = (markup, what = markup) => session.waitFor('return document.querySelector("[data-role=body-html]").innerHTML === arguments[0];'.replace('arguments[0]', JSON.stringify(markup)), what);
  const focusIs = (role) => until(`document.activeElement?.getAttribute("data-role") === ${JSON.stringify(role)}`, `the focus on ${role}`);
  const setBody = (markup, caretSelector) =>
    session.execute(`
      const b = document.querySelector('[data-role=body-html]');
      b.innerHTML = arguments[0];
      b.focus();
      const target = arguments[1] ? b.querySelector(arguments[1]) : b;
      const r = document.createRange();
      r.selectNodeContents(target); r.collapse(true);
      getSelection().removeAllRanges(); getSelection().addRange(r);
      return 1;`, markup, caretSelector ?? null);
  // xclip owns the clipboard in the background (a next offer takes it over, or it is stopped),
  // once the clipboard gives back what it offers.
  const offerClipboard = async (type, data) => {
    const env = { ...process.env, DISPLAY: desktop.display };
    const p = spawn('xclip', ['-selection', 'clipboard', '-t', type, '-i'], { env, stdio: ['pipe', 'ignore', 'ignore'] });
    p.stdin.end(data);
    setTimeout(() => p.kill('SIGKILL'), 60_000).unref();
    const offered = Buffer.from(data);
    for (let i = 0; ; i++) {
      const r = spawnSync('xclip', ['-selection', 'clipboard', '-t', type, '-o'], { env, timeout: 10_000 });
      if (r.status === 0 && Buffer.compare(r.stdout, offered) === 0) return;
      if (i === 300) throw new Error(`the clipboard never offered ${type}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  const pasteByKeys = (shift = false) => execFileSync('xdotool', ['key', '--clearmodifiers', shift ? 'ctrl+shift+v' : 'ctrl+v'], { env: { ...process.env, DISPLAY: desktop.display } });

  before(async () => {
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 2;', 'the account inbox');
    await tabTo('[data-action="compose.new"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("[data-role=body-html]") !== null;', 'the compose form');
    await tabTo('[data-role="body-html"]');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('shortcuts run the engine commands and the toolbar shows their state', async () => {
    await setBody('<div>ligne</div>', 'div');
    // One step at a time, each seen on screen before the next key, as a person would: the engine
    // applies a shortcut after its key events have been delivered.
    await keys([SHIFT, END]);
    await session.waitFor('return getSelection().toString() === "ligne";', 'the line selected');
    await keys([CTRL, 'i']);
    await session.waitFor('return document.querySelector("[data-role=body-html]").innerHTML === "<div><i>ligne</i></div>";', 'italic');
    await keys([CTRL, 'u']);
    await session.waitFor('return document.querySelector("[data-role=body-html]").innerHTML === "<div><i><u>ligne</u></i></div>";', 'italic then underline');
    assert.equal(await body(), '<div><i><u>ligne</u></i></div>');
    const pressed = await session.execute('return ["italic","underline","bold"].map((c) => document.querySelector(`[data-editor-command=${c}]`).getAttribute("aria-pressed"));');
    assert.deepEqual(pressed, ['true', 'true', 'false']);
    await keys([CTRL, SHIFT, 'e']);
    await until('/text-align: center/.test(document.querySelector("[data-role=body-html]").innerHTML)', 'centred');
    // Indent eleven times stops at 400 px; outdenting from 40 px removes the margin.
    await setBody('<p>retrait</p>', 'p');
    for (let i = 1; i <= 10; i++) {
      await keys([CTRL, ']']);
      await bodyBecomes(`<p style="margin-left: ${40 * i}px;">retrait</p>`, `indent ${i}`);
    }
    // The eleventh changes nothing: a letter typed after it shows that it has been handled.
    await keys([CTRL, ']'], 'x');
    await until('document.querySelector("[data-role=body-html]").textContent === "xretrait"', 'the letter after the eleventh indent');
    assert.equal(await body(), '<p style="margin-left: 400px;">xretrait</p>');
    await setBody('<p style="margin-left: 40px;">retrait</p>', 'p');
    await keys([CTRL, '[']);
    await bodyBecomes('<p>retrait</p>', 'outdented');
  });

  test('the link panel normalises addresses and refuses other schemes', async () => {
    await setBody('<div>voir</div>', 'div');
    await keys([SHIFT, END]);
    await until('getSelection().toString() === "voir"', 'the word selected');
    await keys([CTRL, 'k']);
    await focusIs('editor-link-url');
    await keys('javascript:alert(1)', [ENTER]);
    await until('document.querySelector("[data-role=editor-link-url]").getAttribute("aria-invalid") === "true"', 'the address refused');
    await focusIs('editor-link-url');
    assert.equal(await body(), '<div>voir</div>');
    await keys([CTRL, 'a'], 'exemple.fr:8443/cr', [ENTER]);
    await bodyBecomes('<div><a href="https://exemple.fr:8443/cr">voir</a></div>', 'the link');
    assert.equal(await session.execute('return document.querySelector("[data-role=editor-link]").hidden;'), true);
  });

  test('the table panel refuses 21 rows and inserts a 2 by 2 table', async () => {
    await setBody('<p>x</p>', 'p');
    await session.execute('document.querySelector("[data-role=format-more]").open = true; document.querySelector("[data-editor-command=insertTable]").click(); return 1;');
    await focusIs('editor-table-rows');
    await keys([CTRL, 'a'], '21', [ENTER]);
    await until('document.querySelector("[data-role=editor-table-rows]").getAttribute("aria-invalid") === "true"', '21 rows refused');
    assert.equal(await session.execute('return document.querySelector("[data-role=body-html] table");'), null);
    await keys([CTRL, 'a'], '2');
    await until('document.activeElement.value === "2"', 'two rows typed');
    await keys([TAB]);
    await focusIs('editor-table-columns');
    await keys([CTRL, 'a'], '2', [ENTER]);
    await session.waitFor('return document.querySelectorAll("[data-role=body-html] td").length === 4;', 'a 2 by 2 table');
  });

  test('table tools with spans, and Tab in the last cell adds a row', async () => {
    // A spanning first row: inserting a column keeps the span and adds a cell where it belongs.
    await setBody('<table><tbody><tr><td colspan="2">a</td></tr><tr><td>b</td><td>c</td></tr></tbody></table>', 'tr:nth-child(2) td:nth-child(2)');
    await session.waitFor('return !document.querySelector("[data-role=editor-table-tools]").hidden;', 'the table tools');
    await session.execute('document.querySelector("[data-editor-command=tableColumnRight]").click(); return 1;');
    const grid = () => session.execute('return [...document.querySelectorAll("[data-role=body-html] tr")].map((r) => [...r.cells].map((c) => (c.colSpan > 1 ? c.colSpan + ":" : "") + c.textContent));');
    assert.deepEqual(await grid(), [['2:a', ''], ['b', 'c', '']]);
    await session.execute('document.querySelector("[data-editor-command=tableDeleteColumn]").click(); return 1;');
    assert.deepEqual(await grid(), [['2:a'], ['b', 'c']]);
    await setBody('<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>', 'td:nth-child(2)');
    await keys([TAB]);
    await until('document.querySelectorAll("[data-role=body-html] tr").length === 2', 'a row added');
    assert.deepEqual(await grid(), [['a', 'b'], ['', '']]);
  });

  test('paste from the X clipboard: sanitised rich text and plain text', async () => {
    await setBody('<div><br></div>', 'div');
    await offerClipboard('text/html', '<b>gras</b><script>alert(1)</script><img src="https://pisteur.invalid/p.gif">');
    pasteByKeys();
    await session.waitFor('return /gras/.test(document.querySelector("[data-role=body-html]").textContent);', 'the pasted text');
    const pasted = await body();
    assert.doesNotMatch(pasted, /script|pisteur/);
    await setBody('<div><br></div>', 'div');
    await offerClipboard('text/html', '<i>penché</i>');
    // The engine binds no paste to Ctrl+Shift+V: it arms the next paste as plain text.
    pasteByKeys(true);
    pasteByKeys();
    await session.waitFor('return /penché/.test(document.querySelector("[data-role=body-html]").textContent);', 'the plain paste');
    assert.doesNotMatch(await body(), /<i>/);
    assert.equal(await session.execute('return document.querySelector("[data-role=body-html]").textContent;'), 'penché');
  });

  // WebKitGTK pastes an X clipboard image as its own blob: markup, not as a file the page reads:
  // the page keeps it as a data: image while the blob lives.
  test('an image pasted into the body keeps its full size', async () => {
    // A 900 x 300 PNG pasted into the body stays at full size, its bytes kept.
    const png = execFileSync('convert', ['-size', '900x300', 'xc:#3b6fd6', 'png:-']);
    await setBody('<div><br></div>', 'div');
    await offerClipboard('image/png', png);
    pasteByKeys();
    await session.waitFor('return document.querySelector("[data-role=body-html] img")?.getAttribute("src").startsWith("data:image/png;base64,") === true;', 'the pasted image kept');
    const size = await session.executeAsync('const i = document.querySelector("[data-role=body-html] img"); await i.decode(); return [i.naturalWidth, i.naturalHeight];');
    assert.deepEqual(size, { ok: [900, 300] }, await session.execute('return document.querySelector("[data-role=body-html]").innerHTML.slice(0, 200);'));
    const src = await session.execute('return document.querySelector("[data-role=body-html] img").getAttribute("src");');
    assert.ok(Buffer.from(src.slice(src.indexOf(',') + 1), 'base64').equals(png), 'the clipboard bytes as they were');
    assert.equal(await session.execute('return document.querySelectorAll("[data-role=body-html] img").length;'), 1);
  });

  test('find and replace highlights matches and replaces from the last', async () => {
    await setBody('<p>bilan du bilan</p><p>Bilan</p>', 'p');
    await keys([CTRL, 'h']);
    await focusIs('compose-find-query');
    await keys('bilan');
    await until('document.querySelector("[data-role=compose-find-query]").value === "bilan" && document.querySelector("[data-role=compose-find-status]").textContent === "1 sur 3"', 'three matches');
    const state = await session.execute(`return { status: document.querySelector('[data-role=compose-find-status]').textContent,
      all: CSS.highlights.get('quillane-compose-find')?.size, current: CSS.highlights.get('quillane-compose-find-current')?.size };`);
    assert.deepEqual(state, { status: '1 sur 3', all: 3, current: 1 });
    await keys([ENTER]);
    await until('document.querySelector("[data-role=compose-find-status]").textContent === "2 sur 3"', 'the second match');
    await tabTo('[data-role="compose-find-replacement"]');
    await keys('bilan complet');
    await until('document.activeElement.value === "bilan complet"', 'the replacement typed');
    await session.execute('document.querySelector("[data-compose-find=replaceAll]").click(); return 1;');
    await until('document.querySelector("[data-role=compose-find-status]").textContent === "Remplacements : 3"', 'three replaced');
    assert.equal(await session.execute('return document.querySelector("[data-role=body-html]").textContent;'), 'bilan complet du bilan completbilan complet');
    await keys([ESCAPE]);
    await until('document.querySelector("[data-role=compose-find]").hidden', 'the find panel closed');
    assert.equal(await session.execute('return [document.querySelector("[data-role=compose-find]").hidden, CSS.highlights.has("quillane-compose-find"), document.activeElement.getAttribute("data-role")];').then(String), 'true,false,body-html');
  });

  test('symbols by keyboard, the word count and the folded toolbar', async () => {
    await setBody('<p>Bonjour</p>', 'p');
    await keys([END]);
    await until('(() => { const s = getSelection(); if (!s.isCollapsed) return false; const r = s.getRangeAt(0).cloneRange(); r.setEnd(r.endContainer.ownerDocument.querySelector("[data-role=body-html]"), r.endContainer.ownerDocument.querySelector("[data-role=body-html]").childNodes.length); return r.toString() === ""; })()', 'the caret at the end');
    await session.execute('document.querySelector("[data-role=format-more]").open = true; document.querySelector("[data-compose-symbols][data-panel-kind=symbols]").click(); return 1;');
    const symbolAt = (i) => until(`document.activeElement === document.querySelectorAll("[data-role=compose-symbols] [data-compose-symbol]")[${i}]`, `symbol ${i + 1} focused`);
    await symbolAt(0);
    await keys([RIGHT]);
    await symbolAt(1);
    await keys([RIGHT]);
    await symbolAt(2);
    await keys([ENTER]);
    await until('document.querySelector("[data-role=body-html]").textContent === "Bonjour„"', 'the symbol inserted');
    await keys([HOME], [ESCAPE]);
    await session.waitFor('return document.querySelector("data[data-count=words]").value === "1" && document.querySelector("data[data-count=characters]").value === "8";', 'one word, eight graphemes');
    await session.execute('document.querySelector("[data-role=format-more]").open = false; return 1;');
    // The window's narrowest width, with the largest text zoom, leaves the first row too little room.
    const r = await session.executeAsync('return await window.__QUILLANE__.window.setSize(720, 700);');
    assert.ok(!('err' in r), r.err);
    await session.execute('document.documentElement.setAttribute("data-text-zoom", "150"); return 1;');
    await session.waitFor('return document.querySelectorAll("[data-role=format-more-commands] [data-format-folded]").length > 0;', 'commands folded into the overflow');
    const room = await session.execute('return document.querySelector("[data-role=format-toolbar]").style.getPropertyValue("--format-more-room");');
    assert.match(room, /^\d+px$/);
    if (OUTPUT) {
      mkdirSync(OUTPUT, { recursive: true });
      await session.execute('document.querySelector("[data-role=format-more]").open = true; return 1;');
      writeFileSync(join(OUTPUT, 'editor-folded-toolbar.png'), await session.screenshot());
    }
  });

  test('a signature field scales a pasted image to 400 pixels', async () => {
    await session.execute(`
      const field = document.createElement('div');
      field.setAttribute('data-role', 'signature-field');
      const tb = document.querySelector('[data-role=format-toolbar]').cloneNode(true);
      tb.querySelectorAll('[data-compose-find], [data-compose-symbols]').forEach((b) => b.remove());
      const ed = document.createElement('div');
      ed.contentEditable = 'true';
      ed.innerHTML = '<div><br></div>';
      field.append(tb, ed);
      document.querySelector('.app-compose-bar').append(field);
      ed.focus();
      return 1;`);
    const png = execFileSync('convert', ['-size', '900x300', 'xc:#c0392b', 'png:-']);
    await offerClipboard('image/png', png);
    pasteByKeys();
    await session.waitFor('return document.querySelector("[data-role=signature-field] img")?.getAttribute("src").startsWith("data:image/png") === true;', 'the signature image');
    const size = await session.executeAsync('const i = document.querySelector("[data-role=signature-field] img"); await i.decode(); return [i.naturalWidth, i.naturalHeight];');
    assert.deepEqual(size.ok, [400, 133]);
  });
});
