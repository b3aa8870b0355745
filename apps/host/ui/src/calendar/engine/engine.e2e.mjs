// Runs the date and zone checks in WebKitGTK (through the end-to-end harness and the web-view
// test program) and in Node, and compares them. Run inside dbus-run-session with
// WEBVIEW_TEST_APP set; CTest does both.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build } from 'esbuild';
import { startDesktop } from '../../../../../../tests/e2e/harness.mjs';

const entry = fileURLToPath(new URL('./checks.ts', import.meta.url));
const bundle = async (format) =>
  (await build({ entryPoints: [entry], bundle: true, write: false, format, globalName: 'qlChecks', platform: 'neutral', logLevel: 'silent' })).outputFiles[0].text;

let desktop;
let session;

before(async () => {
  desktop = await startDesktop();
  session = await desktop.session(process.env.WEBVIEW_TEST_APP);
  await session.waitFor("return document.readyState === 'complete';", 'test page');
});

after(async () => {
  if (desktop) await desktop.cleanup();
});

test('zones, recurrence across a DST change and the date finder agree with Node', async () => {
  const iife = await bundle('iife');
  // The page's zone is the machine's; the Node side runs in the same one.
  const inPage = await session.execute(`${iife}\nreturn JSON.stringify(qlChecks.runChecks());`);
  const esm = await bundle('esm');
  const mod = await import(`data:text/javascript;base64,${Buffer.from(esm).toString('base64')}`);
  const inNode = mod.runChecks();
  assert.deepEqual(JSON.parse(inPage), JSON.parse(JSON.stringify(inNode)));
  assert.equal(inNode.zones[0], 'Europe/Paris');
  assert.deepEqual(inNode.instants[0], { instant: Date.UTC(2025, 2, 30, 1, 30), exact: true });
  // 09:30 in Paris every day: 08:30 UTC before 30 March, 07:30 UTC after.
  assert.equal(inNode.series[4], Date.UTC(2025, 2, 29, 8, 30));
  assert.equal(inNode.series[5], Date.UTC(2025, 2, 30, 7, 30));
});
