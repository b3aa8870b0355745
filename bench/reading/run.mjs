// Opening a newsletter in the real quillane-desktop with the fake agent: a 150 KB HTML message
// with 60 remote images (all blocked), from the click on its row to its body painted in the
// reading pane, beside the baseline measured in the same page and run: the fake agent's
// getMessage round trip plus the same frame document painted in a bare sandboxed frame.
// Run by hand: cmake --build <dir> --target bench_reading (inside dbus-run-session).
// Usage: node bench/reading/run.mjs <quillane-desktop> <fake-agent.mjs> [rounds]
import { loadavg } from 'node:os';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDesktop } from '../../tests/e2e/harness.mjs';

const [binary, fakeAgent, roundsText = '15'] = process.argv.slice(2);
const rounds = Number(roundsText);
const SEED = JSON.parse(readFileSync(new URL('../../tests/fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const ACCOUNT = 'account_cabinet';

function newsletter() {
  const blocks = [];
  for (let i = 0; i < 60; i++) {
    blocks.push(`<tr><td><img src="https://images.infos-sante.invalid/lettre/${i}.png" width="560" height="200" alt=""></td></tr>`
      + `<tr><td><h2>Rubrique ${i + 1}</h2><p>${'Actualités de la formation continue et des recommandations de bonne pratique. '.repeat(30)}</p></td></tr>`);
  }
  return `<table role="presentation" width="600" align="center">${blocks.join('')}</table>`;
}

const html = newsletter();
const script = structuredClone(SEED);
script.page.messages[ACCOUNT] = [{
  id: 'n-1', uid: 3, folder: 'INBOX', messageId: '<lettre@infos-sante.invalid>', subject: 'Lettre d’information',
  from: 'Infos Santé <lettre@infos-sante.invalid>', to: ['dr.martin@cabinet.invalid'], date: '2026-12-18T11:30:00Z', seen: true,
  body: { html },
}, ...script.page.messages[ACCOUNT].map((m) => ({ ...m, seen: true }))];

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const desktop = await startDesktop();
try {
  // The newsletter is larger than one environment variable may be: the script goes in a file.
  const scriptFile = join(desktop.home, 'agent-script.json');
  writeFileSync(scriptFile, JSON.stringify(script));
  const session = await desktop.session(binary, {
    env: { QUILLANE_AGENT_ENTRY: fakeAgent, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT: scriptFile },
  });
  await session.waitFor('return document.querySelectorAll("[data-component=message-row]").length === 3;', 'the rows', 120_000);
  const PAINTED = `const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const loaded = async (find) => { for (;;) { const f = find(); if (f?.contentDocument?.readyState === "complete" && f.contentDocument.images.length === 60) return f; await new Promise((r) => setTimeout(r, 1)); } };`;
  const open = [];
  const bare = [];
  let documentHtml = '';
  for (let i = 0; i < rounds; i++) {
    // Another message first, so that each opening starts from a pane without the newsletter.
    const r = await session.executeAsync(`${PAINTED}
      document.querySelector('[data-component=message-row][data-message-id="m-1"]').click();
      for (;;) { const p = document.querySelector("[data-component=reading-pane]"); if (p?.getAttribute("data-message-id") === "m-1" && p.getAttribute("data-state") === "open") break; await new Promise((r) => setTimeout(r, 5)); }
      await painted();
      const t0 = performance.now();
      document.querySelector('[data-component=message-row][data-message-id="n-1"]').click();
      const frame = await loaded(() => document.querySelector('[data-component=reading-pane][data-message-id="n-1"] iframe[data-role=message-html-body]'));
      await painted();
      const t1 = performance.now();
      return { ms: t1 - t0, doc: frame.getAttribute("srcdoc"), blocked: frame.contentDocument.querySelectorAll("img[data-quillane-blocked-src]").length };`);
    if ('err' in r) throw new Error(r.err);
    if (r.ok.blocked !== 60) throw new Error(`blocked ${r.ok.blocked} images`);
    open.push(r.ok.ms);
    documentHtml = r.ok.doc;
    const b = await session.executeAsync(`${PAINTED}
      const t0 = performance.now();
      await window.__QUILLANE__.invoke("agent_call", { method: "getMessage", params: { accountId: arguments[0], messageId: "n-1" } });
      const frame = document.createElement("iframe");
      frame.setAttribute("sandbox", "allow-same-origin");
      frame.style.cssText = "position:fixed;inset:0;width:60vw;height:80vh;border:0;background:#fff;z-index:9999";
      frame.srcdoc = arguments[1];
      document.body.append(frame);
      await loaded(() => frame);
      await painted();
      const t1 = performance.now();
      frame.remove();
      return t1 - t0;`, ACCOUNT, documentHtml);
    if ('err' in b) throw new Error(b.err);
    bare.push(b.ok);
  }
  const a = median(open);
  const base = median(bare);
  console.log(`reading pane benchmark, real shell + fake agent, ${rounds} rounds, load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log(`newsletter ${(html.length / 1024).toFixed(0)} KB, 60 images blocked; frame document ${(documentHtml.length / 1024).toFixed(0)} KB`);
  console.log(`click to body painted: median ${a.toFixed(1)} ms (min ${Math.min(...open).toFixed(1)})`);
  console.log(`getMessage round trip + bare sandboxed frame painted: median ${base.toFixed(1)} ms (min ${Math.min(...bare).toFixed(1)})`);
  console.log(`ratio ${(a / base).toFixed(2)} (target ≤ 1.5)`);
} finally {
  await desktop.cleanup();
}
