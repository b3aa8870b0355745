// Builds the served front end (ui-servi/) from the sources of apps/host/ui with esbuild.
// Usage: node apps/host/ui/build.mjs [--out <dir>]   (default: ui-servi/ at the repository root)
// Inputs that do not exist yet are skipped; the output directory is rebuilt from scratch.
import { build } from 'esbuild';
import { existsSync, mkdirSync, readdirSync, rmSync, copyFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { tmpdir } from 'node:os';
import { mkdtempSync } from 'node:fs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../../..');
const argOut = process.argv.indexOf('--out');
const out = argOut > 0 ? resolve(process.argv[argOut + 1]) : join(root, 'ui-servi');
const src = join(here, 'src');

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'dist'), { recursive: true });

const common = { bundle: true, minify: true, legalComments: 'none', target: 'es2022', logLevel: 'warning' };

const page = join(here, 'index.html');
if (existsSync(page)) copyFileSync(page, join(out, 'index.html'));

// The start script: a classic script, independent of the bundle.
const start = join(src, 'start/main.ts');
if (existsSync(start)) {
  await build({ ...common, entryPoints: [start], outfile: join(out, 'main.js'), format: 'iife' });
}

// The application bundle and the language packs share chunks: one ESM build with splitting.
const entries = {};
const host = join(src, 'main/host.ts');
if (existsSync(host)) entries['host'] = host;
const packs = join(src, 'i18n/packs');
if (existsSync(packs)) {
  for (const f of readdirSync(packs).sort()) {
    const m = /^([a-z]{2,3})\.ts$/.exec(f);
    if (m && m[1] !== 'fr' && m[1] !== 'en') entries[m[1]] = join(packs, f);
  }
}
// The attachment viewers: chunks of their own, loaded on demand by the bundle.
const viewers = join(src, 'mail/attachments/viewers');
for (const [name, file] of [['pdf', 'pdf.ts'], ['docx-preview', 'docx.ts'], ['browser', 'xlsx.ts']]) {
  if (existsSync(join(viewers, file))) entries[name] = join(viewers, file);
}
if (Object.keys(entries).length > 0) {
  await build({
    ...common,
    entryPoints: entries,
    outdir: join(out, 'dist'),
    format: 'esm',
    splitting: true,
    // The bundle keeps its fixed name; the packs carry a content hash.
    entryNames: '[name]-[hash]',
    chunkNames: 'chunk-[hash]',
    write: true,
  });
  // esbuild has one entry-name pattern: give the bundle back its fixed name.
  for (const f of readdirSync(join(out, 'dist'))) {
    if (/^host-[A-Z0-9]{8}\.js$/.test(f)) {
      const { renameSync } = await import('node:fs');
      renameSync(join(out, 'dist', f), join(out, 'dist', 'host.js'));
    }
  }
}

// pdf.js's worker and the files it fetches (character maps, standard fonts, image decoders and the
// CMYK profile), served as the shell's own assets.
const pdfjs = join(root, 'node_modules/pdfjs-dist');
if (existsSync(pdfjs)) {
  copyFileSync(join(pdfjs, 'build/pdf.worker.min.mjs'), join(out, 'dist/pdf.worker.mjs'));
  for (const [dir, kind] of [['cmaps', /\.bcmap$/], ['standard_fonts', /\.(pfb|ttf)$/], ['wasm', /\.wasm$/], ['iccs', /\.icc$/]]) {
    mkdirSync(join(out, 'dist/pdfjs', dir), { recursive: true });
    for (const f of readdirSync(join(pdfjs, dir))) {
      if (kind.test(f)) copyFileSync(join(pdfjs, dir, f), join(out, 'dist/pdfjs', dir, f));
    }
  }
}

// The style sheet, computed by the front end's own builder when it exists.
let css = '';
const sheet = join(src, 'desktop-stylesheet/index.ts');
if (existsSync(sheet)) {
  const tmp = mkdtempSync(join(tmpdir(), 'quillane-css-'));
  try {
    const file = join(tmp, 'sheet.mjs');
    await build({ ...common, minify: false, entryPoints: [sheet], outfile: file, format: 'esm', platform: 'node' });
    const mod = await import(pathToFileURL(file).href);
    css = String(mod.buildStylesheet());
  } finally {
    rmSync(tmp, { recursive: true, force: true });
  }
}
writeFileSync(join(out, 'dist/host.css'), css);
