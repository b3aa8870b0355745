// Attachment previews in the real quillane-desktop with the fake agent, beside the same libraries
// rendering the same files bare in the same page and run: a 30-page PDF (from the click to the
// first and the last page shown), a 50-page DOCX and a 1000 × 20 spreadsheet (to the preview
// frame loaded and painted). The baseline is the agent's getAttachment round trip plus the bare
// library drawing into the page with its defaults (pdf.js with the same worker, docx-preview's
// renderAsync, read-excel-file read into a plain table, from a stored copy of the file since its
// unzipper's workers cannot start under the page's policy); asserts nothing about speed.
// Run by hand: cmake --build <dir> --target bench_attachment_previews (inside dbus-run-session).
// Usage: node bench/attachments/previews.mjs <quillane-desktop> <fake-agent.mjs> [rounds]
import { build } from 'esbuild';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDesktop } from '../../tests/e2e/harness.mjs';

const [binary, fakeAgent, roundsText = '5'] = process.argv.slice(2);
const rounds = Number(roundsText);
const root = fileURLToPath(new URL('../..', import.meta.url));
const cache = join(root, 'node_modules/.cache');
mkdirSync(cache, { recursive: true });
const dir = mkdtempSync(join(cache, 'ql-bench-previews-'));
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));

const made = spawnSync('/usr/bin/python3', ['-c', String.raw`
import sys, datetime
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas
import docx, openpyxl
out = sys.argv[1]
c = canvas.Canvas(out + '/rapport.pdf', pagesize=A4)
for n in range(1, 31):
    c.setFont('Helvetica-Bold', 36)
    c.drawString(72, 760, 'Compte rendu, page %d' % n)
    c.setFont('Helvetica', 11)
    for line in range(60):
        c.drawString(72, 720 - line * 11, 'Ligne %d de la page %d : examen clinique, constantes et conclusions.' % (line + 1, n))
    c.showPage()
c.save()
d = docx.Document()
for n in range(1, 51):
    d.add_heading('Chapitre %d' % n, 1)
    for p in range(8):
        d.add_paragraph('Paragraphe %d du chapitre %d : antécédents, traitement en cours, surveillance et suite de la prise en charge. ' % (p + 1, n) * 3)
    if n < 50:
        d.add_page_break()
d.save(out + '/dossier.docx')
wb = openpyxl.Workbook()
ws = wb.active
for r in range(1000):
    ws.append([('Patient %d' % r) if c == 0 else datetime.date(2026, 1, 1) + datetime.timedelta(days=(r + c) % 365) if c == 1 else r * c * 0.5 for c in range(20)])
wb.save(out + '/tableau.xlsx')
# The same spreadsheet stored: under the page's policy read-excel-file cannot start the blob:
# workers its unzipper uses for compressed entries, so the bare library reads this copy.
import zipfile
with zipfile.ZipFile(out + '/tableau.xlsx') as z, zipfile.ZipFile(out + '/tableau-stored.xlsx', 'w', zipfile.ZIP_STORED) as w:
    for n in z.namelist():
        w.writestr(n, z.read(n))
`, dir], { encoding: 'utf8' });
if (made.status !== 0) throw new Error(made.stderr);

// The bare libraries, bundled for the page as one script that sets window.__bare.
const bareFile = join(dir, 'bare.js');
await build({
  stdin: {
    contents: `import { getDocument, GlobalWorkerOptions } from 'pdfjs-dist';
      import { renderAsync } from 'docx-preview';
      import readXlsxFile from 'read-excel-file/browser';
      const shown = (imgs) => Promise.all(imgs.map((i) => i.decode()));
      window.__bare = {
        async pdf(bytes, host) {
          GlobalWorkerOptions.workerSrc = '/dist/pdf.worker.mjs';
          const task = getDocument({ data: bytes, cMapUrl: '/dist/pdfjs/cmaps/', cMapPacked: true, standardFontDataUrl: '/dist/pdfjs/standard_fonts/', wasmUrl: '/dist/pdfjs/wasm/' });
          const pdf = await task.promise;
          const imgs = [];
          for (let n = 1; n <= Math.min(30, pdf.numPages); n++) {
            const page = await pdf.getPage(n);
            const viewport = page.getViewport({ scale: 1.5 });
            const canvas = document.createElement('canvas');
            canvas.width = Math.floor(viewport.width);
            canvas.height = Math.floor(viewport.height);
            await page.render({ canvas, canvasContext: canvas.getContext('2d'), viewport }).promise;
            const img = document.createElement('img');
            img.src = canvas.toDataURL('image/png');
            imgs.push(img);
          }
          host.append(...imgs);
          await shown([imgs[0], imgs[imgs.length - 1]]);
          await task.destroy();
        },
        async docx(bytes, host) {
          await renderAsync(bytes, host);
        },
        async xlsx(bytes, host) {
          const sheets = await readXlsxFile(bytes.buffer);
          const table = document.createElement('table');
          for (const s of sheets) for (const row of s.data.slice(0, 1000)) {
            const tr = table.insertRow();
            for (const cell of row) tr.insertCell().textContent = cell instanceof Date ? cell.toISOString().slice(0, 10) : cell === null ? '' : String(cell);
          }
          host.append(table);
        },
      };`,
    resolveDir: root,
  },
  bundle: true, format: 'iife', minify: true, outfile: bareFile, logLevel: 'silent', target: 'es2022',
});
const bare = readFileSync(bareFile, 'utf8');

const SEED = JSON.parse(readFileSync(new URL('../../tests/fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const script = structuredClone(SEED);
const m1 = script.page.messages.account_cabinet[0];
const file = (id, filename, mimeType) => ({ id, filename, mimeType, size: 1000, fixture: join(dir, filename) });
m1.hasAttachments = true;
m1.body.attachments = [
  file('pdf', 'rapport.pdf', 'application/pdf'),
  file('docx', 'dossier.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'),
  file('xlsx', 'tableau.xlsx', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'),
  file('xlsx-stored', 'tableau-stored.xlsx', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'),
];

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const desktop = await startDesktop();
try {
  const session = await desktop.session(binary, {
    env: { QUILLANE_AGENT_ENTRY: fakeAgent, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script) },
  });
  await session.waitFor('return document.querySelectorAll("[data-component=message-row]").length === 2;', 'the rows', 120_000);
  await session.execute(`document.querySelector('[data-component=message-row][data-message-id="${m1.id}"]').click();`);
  await session.waitFor('return document.querySelectorAll("[data-component=reading-pane-attachments] [data-role=message-attachment]").length === 4;', 'the list');
  await session.execute(bare);
  // One preview may take long on a loaded machine; each call stays under the harness's own limit.
  await session.command('POST', '/timeouts', { script: 58_000 });
  const HELPERS = `const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const until = async (test) => { for (;;) { const v = test(); if (v) return v; await new Promise((r) => setTimeout(r, 2)); } };`;
  const ours = { pdf: [], docx: [], xlsx: [] };
  const base = { pdf: [], docx: [], xlsx: [] };
  for (let round = 0; round < rounds; round++) {
    for (const kind of ['pdf', 'docx', 'xlsx']) {
      const r = await session.executeAsync(`${HELPERS}
        document.querySelector('[data-action="attachment.closePreview"]')?.click();
        await until(() => !document.querySelector('[data-role=attachment-preview]'));
        await painted();
        // The frame's load is caught from its insertion, before it can have happened.
        const loaded = new Promise((resolve) => {
          const watch = new MutationObserver(() => {
            const frame = document.querySelector('[data-role=attachment-preview] iframe[data-role=attachment-preview-document]');
            if (!frame) return;
            watch.disconnect();
            frame.addEventListener('load', resolve, { once: true });
          });
          watch.observe(document.body, { childList: true, subtree: true });
        });
        const t0 = performance.now();
        document.querySelector('[data-action="attachment.preview"][data-attachment-id="${kind}"]').click();
        if ('${kind}' === 'pdf') {
          const pages = await until(() => { const p = document.querySelectorAll('[data-role=attachment-preview] .ql-attachment-page'); return p.length ? p : null; });
          await Promise.all([pages[0].decode(), pages[pages.length - 1].decode()]);
        } else {
          await loaded;
        }
        await painted();
        return performance.now() - t0;`);
      // The baseline: the same round trip to the agent, then the bare library in a plain host.
      const b = await session.executeAsync(`${HELPERS}
        document.querySelector('[data-action="attachment.closePreview"]')?.click();
        await until(() => !document.querySelector('[data-role=attachment-preview]'));
        await painted();
        const t2 = performance.now();
        const answer = await window.__QUILLANE__.invoke('agent_call', { method: 'getAttachment', params: { accountId: 'account_cabinet', messageId: '${m1.id}', attachmentId: '${kind === 'xlsx' ? 'xlsx-stored' : kind}' } });
        const bytes = Uint8Array.from(atob(answer.dataBase64), (c) => c.charCodeAt(0));
        const host = document.createElement('div');
        document.body.append(host);
        await window.__bare['${kind}'](bytes, host);
        await painted();
        const t3 = performance.now();
        host.remove();
        return t3 - t2;`);
      if (!('ok' in r) || !('ok' in b)) throw new Error(`${kind}: ${JSON.stringify([r, b])}`);
      ours[kind].push(r.ok);
      base[kind].push(b.ok);
    }
  }
  console.log(`Attachment previews, median of ${rounds}; load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  for (const [kind, what] of [['pdf', '30-page PDF, first and last page shown'], ['docx', '50-page DOCX, frame painted'], ['xlsx', '1000 × 20 XLSX, frame painted']]) {
    const o = median(ours[kind]);
    const b = median(base[kind]);
    console.log(`  ${what.padEnd(40)} ours ${o.toFixed(0).padStart(6)} ms   bare library ${b.toFixed(0).padStart(6)} ms   ratio ${(o / b).toFixed(2)}`);
  }
} finally {
  await desktop.cleanup();
}
