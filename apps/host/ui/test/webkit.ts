// A real WebKitGTK for tests and benchmarks: its own Xvfb, its own D-Bus session, WebKitWebDriver on
// a free port driving Debian's MiniBrowser, and pages bundled with esbuild into a temp directory.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { build } from 'esbuild';

export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

export interface WebKitPage {
  /** Runs a function body in the page; its return value comes back as JSON. */
  run<T>(body: string, ...args: unknown[]): Promise<T>;
  /** Runs an async function body (awaited in the page). */
  runAsync<T>(body: string, ...args: unknown[]): Promise<T>;
  /** Types text into the focused element through real key events. */
  typeInto(selector: string, text: string): Promise<void>;
  close(): Promise<void>;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

function startXvfb(): Promise<{ display: string; proc: ChildProcess }> {
  return new Promise((resolve, reject) => {
    // -noreset: programs started one after another must not meet the reset after the last one leaves.
    const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp', '-noreset'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let text = '';
    proc.stdio[3]!.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve({ display: `:${text.trim()}`, proc });
    });
    proc.once('error', reject);
    proc.once('exit', (code) => reject(new Error(`Xvfb exited (${code})`)));
  });
}

/** Bundles `entry` into a temp directory beside an HTML page that loads it; answers its file URL. */
export async function bundlePage(entry: string): Promise<{ url: string; dir: string }> {
  const dir = mkdtempSync(join(tmpdir(), 'ql-webkit-'));
  await build({ entryPoints: [entry], bundle: true, format: 'iife', outfile: join(dir, 'page.js'), target: 'es2022', logLevel: 'silent' });
  writeFileSync(join(dir, 'index.html'), '<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>h</title></head><body><div id="app"></div><script src="page.js"></script></body></html>');
  return { url: pathToFileURL(join(dir, 'index.html')).href, dir };
}

/** Opens `url` in a fresh MiniBrowser. Every process started here ends with `close`. */
export async function openWebKit(url: string): Promise<WebKitPage> {
  const xvfb = await startXvfb();
  const port = await freePort();
  const home = mkdtempSync(join(tmpdir(), 'ql-webkit-home-'));
  mkdirSync(join(home, 'run'), { mode: 0o700 });
  // A session bus that activates nothing, so that no portal or keyring daemon outlives the test.
  mkdirSync(join(home, 'services'));
  writeFileSync(join(home, 'bus.conf'), `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><keep_umask/><listen>unix:dir=${join(home, 'run')}</listen><auth>EXTERNAL</auth>
<servicedir>${join(home, 'services')}</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`);
  // The engine paints on the CPU: its GPU painting threads on Mesa's software GL (Xvfb has no
  // graphics card) crash the web process now and then on a loaded machine, as in the shell tests.
  const driver = spawn('dbus-run-session', [`--config-file=${join(home, 'bus.conf')}`, '--', 'WebKitWebDriver', `--port=${port}`], {
    env: { ...process.env, DISPLAY: xvfb.display, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'), XDG_CONFIG_HOME: join(home, 'config'), XDG_RUNTIME_DIR: join(home, 'run'), GDK_BACKEND: 'x11', WEBKIT_DISABLE_COMPOSITING_MODE: '1', WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' },
    stdio: 'ignore',
    detached: true,
  });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method: string, path: string, body?: unknown): Promise<unknown> => {
    const response = await fetch(base + path, { method, headers: { 'content-type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body) });
    const json = (await response.json()) as { value: unknown };
    if (!response.ok) throw new Error(`WebDriver ${path}: ${JSON.stringify(json.value).slice(0, 500)}`);
    return json.value;
  };
  const driverExited = new Promise<void>((resolve) => driver.once('exit', () => resolve()));
  const stop = async (): Promise<void> => {
    try { if (driver.pid) process.kill(-driver.pid, 'SIGTERM'); } catch { /* already gone */ }
    xvfb.proc.kill('SIGTERM');
    await Promise.race([driverExited, new Promise((r) => setTimeout(r, 3000))]);
    // The session's document portal may keep its mount a moment longer.
    for (let attempt = 0; attempt < 20; attempt += 1) {
      try {
        rmSync(home, { recursive: true, force: true });
        return;
      } catch {
        await new Promise((r) => setTimeout(r, 100));
      }
    }
  };
  let session = '';
  try {
    for (let i = 0; ; i += 1) {
      try {
        await call('GET', '/status');
        break;
      } catch (error) {
        // A loaded machine may take a while to start the driver; a minute is what the shell tests allow.
        if (i > 600) throw error;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    const created = (await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
    })) as { sessionId: string };
    session = created.sessionId;
    await call('POST', `/session/${session}/timeouts`, { script: 600000 });
    await call('POST', `/session/${session}/url`, { url });
  } catch (error) {
    await stop();
    throw error;
  }
  const run = async <T>(body: string, ...args: unknown[]): Promise<T> => (await call('POST', `/session/${session}/execute/sync`, { script: body, args })) as T;
  return {
    run,
    runAsync: async <T>(body: string, ...args: unknown[]): Promise<T> =>
      (await call('POST', `/session/${session}/execute/async`, {
        script: `const done = arguments[arguments.length - 1]; (async (...a) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1)).then(done, (e) => done({ __error: String(e && e.stack || e) }));`,
        args,
      })) as T,
    async typeInto(selector, text) {
      const found = (await call('POST', `/session/${session}/element`, { using: 'css selector', value: selector })) as Record<string, string>;
      const id = Object.values(found)[0]!;
      await call('POST', `/session/${session}/element/${id}/value`, { text });
    },
    async close() {
      try {
        await call('DELETE', `/session/${session}`);
      } catch {
        // The browser may already be gone.
      }
      await stop();
    },
  };
}

/** True when this machine can run the real engine. */
export function webkitAvailable(): boolean {
  try {
    readFileSync(MINIBROWSER);
    return true;
  } catch {
    return false;
  }
}

export function removeDir(dir: string): void {
  rmSync(dir, { recursive: true, force: true });
}

/** Bundles `entry` and opens it in a fresh MiniBrowser; closing the page also removes the bundle. */
export async function openBundledPage(entry: string): Promise<WebKitPage> {
  const { url, dir } = await bundlePage(entry);
  try {
    const page = await openWebKit(url);
    return { ...page, close: async () => { await page.close(); removeDir(dir); } };
  } catch (error) {
    removeDir(dir);
    throw error;
  }
}
