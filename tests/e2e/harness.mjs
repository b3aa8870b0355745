// End-to-end harness: drives a program built on the shell's web-view framework (the real
// quillane-desktop or a test program) through WebKit's own WebDriver, under a private Xvfb.
// Run test files inside `dbus-run-session` (CTest does), so that every test has its own bus.
// See README.md for the API.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// Tests stay on this machine. The programs they start look for updates after 30 s on the update
// server of the build: every outside host is reached only through a proxy that is not there, so
// such a request fails at once on loopback; loopback itself goes direct.
for (const name of ['https_proxy', 'HTTPS_PROXY', 'http_proxy', 'HTTP_PROXY']) process.env[name] = 'http://127.0.0.1:9';
for (const name of ['no_proxy', 'NO_PROXY']) process.env[name] = '127.0.0.1,localhost,::1';
// Xvfb has no graphics card: the engine's GPU painting threads would run on Mesa's software GL,
// which crashes the web process now and then on a loaded machine (a segfault in swrast_dri.so in
// a "SkiaGPUWorker" thread, and the driver's "session deleted because of page crash or hang").
// The engine's own CPU painting draws the same page without GL.
process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING = '1';

// The processes whose parent is `pid` (read from /proc; empty when it has none or is gone).
function childPids(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The fields after the command name (which may hold spaces) start at the last ")".
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {
      // Ended while we looked.
    }
  }
  return out;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Ends processes that are not our children (SIGTERM, then SIGKILL after `graceMs`).
async function stopPids(pids, graceMs = 5000) {
  for (const pid of pids) if (alive(pid)) process.kill(pid, 'SIGTERM');
  for (let waited = 0; waited < graceMs && pids.some(alive); waited += 50) await sleep(50);
  for (const pid of pids) if (alive(pid)) process.kill(pid, 'SIGKILL');
}

// Ends a child process and waits for it (at most `graceMs`, then SIGKILL).
export async function stopProcess(proc, graceMs = 5000) {
  if (proc.exitCode !== null || proc.signalCode !== null) return;
  const exited = once(proc, 'exit');
  proc.kill('SIGTERM');
  const timer = setTimeout(() => proc.kill('SIGKILL'), graceMs);
  await exited;
  clearTimeout(timer);
}

// A free loopback port (released just before use; good enough on a test machine).
export async function freePort() {
  const srv = createServer();
  srv.listen(0, '127.0.0.1');
  await once(srv, 'listening');
  const { port } = srv.address();
  srv.close();
  await once(srv, 'close');
  return port;
}

// A temporary directory removed by cleanup().
export function tempDir(prefix = 'quillane-e2e-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

// Starts Xvfb on a display it chooses itself (-displayfd). Returns {display, stop()}.
// -noreset: by default the server resets when its last client leaves, and a program started in
// that moment cannot open the display (programs run one after another would fail at random).
export async function startXvfb({ width = 1400, height = 1000 } = {}) {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  let text = '';
  for await (const chunk of proc.stdio[3]) {
    text += chunk.toString();
    if (text.includes('\n')) break;
  }
  const n = parseInt(text, 10);
  if (!Number.isInteger(n)) throw new Error('Xvfb did not report a display');
  return {
    display: `:${n}`,
    stop: () => stopProcess(proc),
  };
}

// Saves a PNG of the whole X screen (the window as the desktop shows it).
export async function screenshotScreen(display, file) {
  const proc = spawn('import', ['-display', display, '-window', 'root', file], { stdio: 'ignore' });
  const [code] = await once(proc, 'exit');
  if (code !== 0) throw new Error(`import exited with ${code}`);
  return file;
}

// The colour of one pixel of a PNG as "#rrggbb" (ImageMagick).
export async function pixel(file, x, y) {
  const r = await runProgram('convert', [file, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']);
  const m = /#([0-9A-Fa-f]{6})/.exec(r.stdout);
  if (!m) throw new Error(`no pixel read from ${file}: ${r.stderr}`);
  return `#${m[1].toLowerCase()}`;
}

// Waits are for what the screen shows, never for speed: the limit leaves a loaded machine (the
// CI runs every suite at once) time to get there.
async function waitUntil(fn, what, limitMs = 60000) {
  const end = Date.now() + limitMs;
  let last;
  // Asked again soon at first (most effects show within a few frames), then every 100 ms.
  for (let pause = 10; Date.now() < end; pause = Math.min(100, pause * 2)) {
    try {
      if (await fn()) return;
    } catch (e) {
      last = e;
    }
    await sleep(pause);
  }
  throw new Error(`${what} did not happen${last ? `: ${last.message}` : ''}`);
}

// The selectors a wait script looks up (`querySelector("…")` and the like, quoted plainly), so a
// timed-out wait can say what they match now.
function selectorsIn(script) {
  const found = [];
  const re = /querySelector(?:All)?\(\s*(["'`])((?:\\.|(?!\1)[^\\$])*)\1\s*\)/g;
  for (let m; (m = re.exec(script)) !== null && found.length < 4;) {
    const selector = m[2].replace(/\\(.)/g, '$1');
    if (!found.includes(selector)) found.push(selector);
  }
  return found;
}

// Runs in the page when a wait times out: where the keyboard is, what the wait's selectors match,
// and the start of the visible text, so that a failure on a loaded machine tells its cause.
const DESCRIBE_PAGE = `
  const clip = (t, n) => { t = String(t ?? '').replace(/\\s+/g, ' ').trim(); return t.length > n ? t.slice(0, n) + '…' : t; };
  const name = (el) => {
    if (!el) return 'none';
    const attrs = ['id', 'role', 'data-role', 'data-panel', 'data-component', 'name', 'aria-label', 'type']
      .filter((a) => el.hasAttribute(a)).map((a) => a + '="' + clip(el.getAttribute(a), 40) + '"');
    const value = 'value' in el && typeof el.value === 'string' ? ' value="' + clip(el.value, 60) + '"' : '';
    const text = el === document.body ? '' : ' "' + clip(el.innerText ?? el.textContent, 80) + '"';
    return '<' + el.tagName.toLowerCase() + (attrs.length ? ' ' + attrs.join(' ') : '') + value + '>' + text;
  };
  const lines = ['  focus: ' + name(document.activeElement) + (document.hasFocus() ? '' : ' (the document has no focus)')];
  const dialog = document.querySelector('dialog[open], [role=dialog], [role=alertdialog]');
  if (dialog) lines.push('  dialog: ' + name(dialog));
  for (const s of arguments[0]) {
    let all;
    try { all = document.querySelectorAll(s); } catch { continue; }
    lines.push('  ' + s + ': ' + (all.length === 0 ? 'no match' : all.length + ' match(es), first ' + clip(all[0].outerHTML, 300)));
  }
  lines.push('  page text: "' + clip(document.body?.innerText, 400) + '"');
  return 'The page shows:\\n' + lines.join('\\n');
`;

// A WebDriver session on one program. Create with startSession().
export class Session {
  constructor(base, id, driver, logs) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.logs = logs;
  }

  async command(method, path, body) {
    const res = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      signal: AbortSignal.timeout(60000),
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) {
      let text = `WebDriver ${method} ${path}: ${JSON.stringify(json.value)}`;
      // A lost session (the program crashed or ended) is told by what the program wrote last.
      if (json.value?.error === 'invalid session id') text += `\n${this.outputTail()}`;
      throw new Error(text);
    }
    return json.value;
  }

  // The last lines the driver and the program wrote on their error output.
  outputTail(lines = 40) {
    const tail = this.logs.stderr.trimEnd().split('\n').slice(-lines).join('\n');
    return `Last output of the program and its driver:\n${tail || '(none)'}`;
  }

  // Runs `script` (a function body) in the page's top frame and returns its value.
  execute(script, ...args) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // Runs an async function body in the page; its resolved value (or rejection text) comes back
  // as {ok} or {err}.
  executeAsync(script, ...args) {
    const wrapped = `const done = arguments[arguments.length - 1];
      (async function () { ${script} }).apply(null, Array.prototype.slice.call(arguments, 0, -1))
        .then(function (v) { done({ ok: v === undefined ? null : v }); },
              function (e) { done({ err: typeof e === 'string' ? e : String(e && e.message || e) }); });`;
    return this.command('POST', '/execute/async', { script: wrapped, args });
  }

  // Calls the page bridge: resolves with {ok: value} or {err: text}.
  invoke(cmd, args) {
    return this.executeAsync('return await window.__QUILLANE__.invoke(arguments[0], arguments[1]);', cmd, args);
  }

  // Asks the program to end through a command that answers and then exits; the answer may be
  // lost with the program, so errors are ignored. Then closes the session.
  async quit(command = 'quit', args = {}) {
    try {
      await this.invoke(command, args);
    } catch {
      // The program went away first.
    }
    await this.close();
  }

  url() {
    return this.command('GET', '/url');
  }

  // Real key presses through WebDriver's actions: all keys down in order, then up in reverse.
  async press(...keys) {
    const down = keys.map((value) => ({ type: 'keyDown', value }));
    const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions: [...down, ...up] }] });
    await this.command('DELETE', '/actions');
  }

  async waitFor(script, what, limitMs) {
    await this.waitForValue(script, what, limitMs, (v) => v === true);
  }

  // Runs `script` (with `args`) until it answers a value `accepted` takes (by default anything but
  // null), and answers that value: one round trip both waits and reads.
  async waitForValue(script, what, limitMs, accepted = (v) => v !== null, ...args) {
    let value;
    try {
      await waitUntil(async () => accepted((value = await this.execute(script, ...args))), what, limitMs);
    } catch (e) {
      let seen;
      try {
        seen = await this.execute(DESCRIBE_PAGE, selectorsIn(script));
      } catch (d) {
        seen = `(the page could not be read: ${d.message})`;
      }
      e.message += `\n${seen}`;
      throw e;
    }
    return value;
  }

  // The web processes of the program (WebKit's, which run its page), by process id.
  pageProcesses() {
    const programs = this.driver.pid ? childPids(this.driver.pid) : [];
    return programs.flatMap(childPids).filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces');
      } catch {
        return false;
      }
    });
  }

  // The page as WebKit renders it (PNG bytes).
  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  async close() {
    // The program is the driver's child. One that outlives its session would keep its bus name,
    // and the next start of the same program would take itself for a second instance.
    const programs = this.driver.pid ? childPids(this.driver.pid) : [];
    if (this.driver.exitCode === null && this.driver.signalCode === null) {
      try {
        await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE', signal: AbortSignal.timeout(10000) });
      } catch {
        // The program may already be gone.
      }
    }
    await stopProcess(this.driver);
    await stopPids(programs);
  }
}

// Starts WebKitWebDriver on a free port and, through it, `binary` with "--automation" and `args`,
// in the environment `env` (DISPLAY, XDG_DATA_HOME, …; the bus of this process is kept).
export async function startSession(binary, { args = [], env = {} } = {}) {
  const port = await freePort();
  const logs = { stdout: '', stderr: '' };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout.on('data', (d) => (logs.stdout += d));
  driver.stderr.on('data', (d) => (logs.stderr += d));
  const base = `http://127.0.0.1:${port}`;
  await waitUntil(async () => (await fetch(`${base}/status`)).ok, 'WebKitWebDriver start');
  const res = await fetch(`${base}/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
        },
      },
    }),
  });
  const json = await res.json();
  if (!res.ok) {
    await stopProcess(driver);
    throw new Error(`new session refused: ${JSON.stringify(json.value)}\n${logs.stderr}`);
  }
  return new Session(base, json.value.sessionId, driver, logs);
}

// Whether `name` has an owner on the session bus of this process.
export async function busNameHasOwner(name) {
  const r = await runProgram('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
    '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', name]);
  return r.stdout.includes('true');
}

// Waits until no program owns `name` (e.g. a single-instance identifier) on the session bus.
export async function waitForBusNameGone(name, limitMs = 60000) {
  await waitUntil(async () => !(await busNameHasOwner(name)), `release of ${name}`, limitMs);
}

// Runs `binary` directly (e.g. a second start) and waits for it to end: {code, stdout, stderr}.
export async function runProgram(binary, args = [], env = {}, limitMs = 30000) {
  const proc = spawn(binary, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  proc.stdout.on('data', (d) => (stdout += d));
  proc.stderr.on('data', (d) => (stderr += d));
  const timer = setTimeout(() => proc.kill('SIGKILL'), limitMs);
  const [code, signal] = await once(proc, 'exit');
  clearTimeout(timer);
  return { code, signal, stdout, stderr };
}

// Everything one test needs: a display, a data directory, and a cleanup that undoes it all.
export async function startDesktop() {
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) throw new Error('run the test inside dbus-run-session');
  const xvfb = await startXvfb();
  const home = tempDir();
  const env = {
    DISPLAY: xvfb.display,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: home,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
  };
  const sessions = [];
  return {
    env,
    home,
    display: xvfb.display,
    async session(binary, options = {}) {
      const s = await startSession(binary, { ...options, env: { ...env, ...(options.env ?? {}) } });
      sessions.push(s);
      return s;
    },
    async cleanup() {
      for (const s of sessions) await s.close();
      await xvfb.stop();
      // WebKit's helper processes may still be writing their caches for a moment.
      try {
        rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
      } catch (e) {
        console.error(`[e2e] ${home} left behind: ${e.message}`);
      }
    },
  };
}

// Starts `binary` in `desktop` with an agent that cannot start, and waits for the page to show the
// demonstration inbox (four messages) it then runs on.
export async function startWithoutAgent(desktop, binary) {
  const session = await desktop.session(binary, {
    env: { QUILLANE_AGENT_ENTRY: join(desktop.home, 'no-such-agent.mjs'), QUILLANE_NODE_BIN: process.execPath },
  });
  await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 4;', 'demo inbox');
  return session;
}

// Starts `binary` (the real program unless given) in `desktop` on the fake agent playing `script`
// (tests/fake-agent's seeds and scripted answers), with `env` added; the window is resized to
// `size` ([width, height]) when given. What the page shows first is the test's to wait for.
export async function startWithFakeAgent(desktop, script, { binary = process.env.QUILLANE_DESKTOP, size, env = {}, args } = {}) {
  const session = await desktop.session(binary, {
    args,
    env: { QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script), ...env },
  });
  if (size) await session.executeAsync('await window.__QUILLANE__.window.setSize(arguments[0], arguments[1]);', ...size);
  return session;
}

export function writeFile(path, data) {
  writeFileSync(path, data);
  return path;
}

// The first X window whose title matches `name` (xdotool), waited for up to `limitMs`.
export async function waitForWindow(env, name, limitMs = 60000) {
  const end = Date.now() + limitMs;
  while (Date.now() < end) {
    const id = (await runProgram('xdotool', ['search', '--name', name], env)).stdout.trim().split('\n')[0];
    if (id) return id;
    await sleep(50);
  }
  throw new Error(`no window named ${name}`);
}

// Waits until no X window's title matches `name` any more; answers whether that happened in time.
export async function waitForWindowGone(env, name, limitMs = 30000) {
  const end = Date.now() + limitMs;
  for (;;) {
    if (!(await runProgram('xdotool', ['search', '--name', name], env)).stdout.trim()) return true;
    if (Date.now() > end) return false;
    await sleep(50);
  }
}

/** The steps that type `path` into a save dialog's name field and confirm it. */
export const typePath = (path) => [['key', 'ctrl+a', 'type', path], ['key', 'Return']];

// Answers the desktop's save dialog as a user would: each of `steps` is one xdotool run ("type"
// takes every word after it as text), the first with the dialog focused. A dialog just mapped may
// not take keys yet, and on a loaded machine one may take seconds to handle them: while the same
// dialog stays open the answer is given again, later and waited for longer each time. Keys sent
// again after the dialog took the first ones would reach the window below it (an Enter there may
// open the dialog anew), hence the growing wait.
export async function answerSaveDialog(env, steps, title = 'Enregistrer sous') {
  const id = await waitForWindow(env, title);
  const tried = [];
  for (let attempt = 0; attempt < 6; attempt++) {
    await sleep(500 * (attempt + 1));
    for (const [i, step] of steps.entries()) {
      const r = await runProgram('xdotool', [...(i === 0 ? ['windowfocus', '--sync', id] : []), ...step], env);
      if (r.code !== 0) tried.push(`attempt ${attempt + 1}, xdotool ${step[0]}: ${r.code ?? r.signal} ${r.stderr.trim()}`);
    }
    if (await waitForWindowGone(env, title, 5000 * (attempt + 1))) return;
    const now = (await runProgram('xdotool', ['search', '--name', title], env)).stdout.trim().split('\n');
    if (!now.includes(id)) throw new Error(`the dialog "${title}" closed and another opened (${now.join(', ')} after ${id})`);
  }
  let shown = '';
  if (process.env.E2E_OUTPUT) {
    try {
      shown = ` (the screen: ${await screenshotScreen(env.DISPLAY, join(process.env.E2E_OUTPUT, 'save-dialog-unanswered.png'))})`;
    } catch {
      // No picture then.
    }
  }
  throw new Error(`the dialog "${title}" never took its answer${shown}${tried.length ? `: ${tried.join('; ')}` : ''}`);
}
