// Bundles a benchmark's TypeScript runner for Node and runs it (its arguments are this process's).
import { build } from 'esbuild';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

/** Runs the runner at `runnerUrl` (a file URL of a .ts file); `name` names its temporary directory. */
export async function runRunner(runnerUrl, name) {
  // Inside node_modules so that the bundle finds the packages it leaves external.
  const cache = fileURLToPath(new URL('../node_modules/.cache', import.meta.url));
  mkdirSync(cache, { recursive: true });
  const dir = mkdtempSync(join(cache, `ql-bench-${name}-`));
  const out = join(dir, 'runner.mjs');
  const entry = fileURLToPath(runnerUrl);
  await build({
    entryPoints: [entry],
    bundle: true, platform: 'node', format: 'esm', outfile: out, packages: 'external', logLevel: 'silent',
    define: { 'import.meta.url': JSON.stringify(pathToFileURL(entry).href) },
  });
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  await import(pathToFileURL(out).href);
}
