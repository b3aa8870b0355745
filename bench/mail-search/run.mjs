// Bundles the benchmark runner for Node and runs it: `node bench/mail-search/run.mjs [--quick]`.
import { build } from 'esbuild';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// Inside node_modules so that the bundle finds the packages it leaves external.
const cache = fileURLToPath(new URL('../../node_modules/.cache', import.meta.url));
mkdirSync(cache, { recursive: true });
const dir = mkdtempSync(join(cache, 'ql-bench-mail-search-'));
const out = join(dir, 'runner.mjs');
await build({
  entryPoints: [fileURLToPath(new URL('./runner.ts', import.meta.url))],
  bundle: true, platform: 'node', format: 'esm', outfile: out, packages: 'external', logLevel: 'silent',
  define: { 'import.meta.url': JSON.stringify(pathToFileURL(fileURLToPath(new URL('./runner.ts', import.meta.url))).href) },
});
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
await import(pathToFileURL(out).href);
