// A scriptable stand-in for the local agent, speaking its JSON-lines protocol on stdin/stdout.
//
// Run as `node fake-agent.mjs` (the shell does this when QUILLANE_AGENT_ENTRY names this file).
// Behaviour comes from a script, given as JSON text in FAKE_AGENT_SCRIPT_JSON or as a file named by
// FAKE_AGENT_SCRIPT:
//
//   {
//     "onStart": [line, ...],        lines written at start (see "Lines" below)
//     "onEof": "exit" | "ignore",    what to do when stdin ends (default "exit"; "ignore" keeps running)
//     "exitCode": 0,                 exit status for "exit" on EOF
//     "methods": { "<name>": rule }  per-method rules; a method without a rule uses the built-ins
//   }
//
// A rule: { "delayMs": n } waits before answering, then one of
//   "result": v          answer {"id", "result": v}
//   "error": v           answer {"id", "error": v}
//   "reply": {...}       answer {"id", ...fields} (e.g. {} for a reply without result)
//   "text": "..."        answer {"id":…,"result":<this text as it stands>} (exact bytes of a result)
//   "lines": [line, ...] write these lines instead of an answer (then exit, with "exit" beside it)
//   "hold": true         keep the call until a "release" call
//   "exit": code         exit at once, without answering
//   "silent": true       never answer
//
// Built-in methods (used when no rule matches):
//   echo (and any unknown name)  result {method, params, line}: `line` is the request exactly as read
//   env                          result {dataDir, log, version, pid} from the QUILLANE_* variables
//   emit                         writes params.lines (see "Lines"), then answers true
//   release                      answers every held call in reverse order of arrival, then true
//   received                     the ids of every request line read so far, in the order read
//   exit                         exits at once with params.code (default 0), without answering
//   stopReading                  answers true, then stops reading stdin (so the pipe fills up)
//   pauseReading                 the same for params.ms milliseconds (default 1000)
//   stderr                       writes params.text and a line feed to stderr, answers true
//   spawnChild                   starts a long `sleep` in the agent's process group, answers {pid}
//
// Page methods (script member "page", see page-agent.mjs): the methods the page calls are answered
// from seeded state, every call is logged, and "page.once" queues one-shot rules per method.
//
// Lines: a string is written as is; {"hex": "..."} writes raw bytes; {"repeat": s, "times": n}
// writes s n times; any other value is written as its JSON text. Each gets a line feed.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';

const script = loadScript();
const methods = script.methods ?? {};
const held = [];
const received = [];
// ---- Page methods: seeded state and the page's agent methods (page-agent.mjs, when it lies
// beside this file; a copy of this file alone keeps the built-ins only). ----
const page = script.page === false ? null : await loadPageAgent();

async function loadPageAgent() {
  try {
    const { createPageAgent } = await import('./page-agent.mjs');
    return createPageAgent(script.page ?? {}, (line) => writeLines([line]));
  } catch {
    return null;
  }
}
let buffered = Buffer.alloc(0);

function loadScript() {
  if (process.env.FAKE_AGENT_SCRIPT_JSON) return JSON.parse(process.env.FAKE_AGENT_SCRIPT_JSON);
  if (process.env.FAKE_AGENT_SCRIPT) return JSON.parse(readFileSync(process.env.FAKE_AGENT_SCRIPT, 'utf8'));
  return {};
}

function lineBytes(line) {
  if (typeof line === 'string') return Buffer.from(line, 'utf8');
  if (line && typeof line === 'object' && typeof line.hex === 'string') return Buffer.from(line.hex, 'hex');
  if (line && typeof line === 'object' && typeof line.repeat === 'string') {
    return Buffer.from(line.repeat.repeat(line.times ?? 1), 'utf8');
  }
  return Buffer.from(JSON.stringify(line), 'utf8');
}

function writeLines(lines) {
  for (const line of lines ?? []) process.stdout.write(Buffer.concat([lineBytes(line), Buffer.from('\n')]));
}

// Exits once everything written so far has left (a big line may still be queued in Node).
function exitAfterOutput(code) {
  process.stdout.write('', () => process.exit(code));
}

function answer(id, fields) {
  process.stdout.write(JSON.stringify({ id, ...fields }) + '\n');
}

function builtin(req, raw) {
  const { id, method, params } = req;
  switch (method) {
    case 'env':
      return answer(id, {
        result: {
          dataDir: process.env.QUILLANE_AGENT_DATA_DIR ?? null,
          log: process.env.QUILLANE_DIAGNOSTIC_LOG ?? null,
          version: process.env.QUILLANE_APP_VERSION ?? null,
          pid: process.pid,
        },
      });
    case 'emit':
      writeLines(params?.lines);
      return answer(id, { result: true });
    case 'received':
      return answer(id, { result: received });
    case 'release': {
      const calls = held.splice(0).reverse();
      for (const call of calls) builtin(call.req, call.raw);
      return answer(id, { result: true });
    }
    case 'exit':
      return process.exit(params?.code ?? 0);
    case 'stopReading':
      answer(id, { result: true });
      process.stdin.pause();
      // A paused stdin does not keep the process alive.
      setInterval(() => {}, 1 << 30);
      return undefined;
    case 'pauseReading':
      answer(id, { result: true });
      process.stdin.pause();
      setTimeout(() => process.stdin.resume(), params?.ms ?? 1000);
      return undefined;
    case 'stderr':
      process.stderr.write(String(params?.text ?? '') + '\n');
      return answer(id, { result: true });
    case 'spawnChild': {
      const child = spawn('sleep', ['1000'], { stdio: 'ignore' });
      return answer(id, { result: { pid: child.pid } });
    }
    default:
      // ---- Page methods: answered from the seeded state when the page calls them. ----
      if (page && method !== 'echo' && typeof method === 'string' && page.handles(method)) {
        return answer(id, page.answer(method, params));
      }
      return answer(id, { result: { method, params, line: raw } });
  }
}

function apply(rule, req, raw) {
  const { id } = req;
  if ('result' in rule) return answer(id, { result: rule.result });
  if ('error' in rule) return answer(id, { error: rule.error });
  if ('reply' in rule) return answer(id, rule.reply);
  if ('text' in rule) return void writeLines([`{"id":${JSON.stringify(id)},"result":${rule.text}}`]);
  if ('lines' in rule) {
    writeLines(rule.lines);
    if ('exit' in rule) exitAfterOutput(rule.exit);
    return undefined;
  }
  if (rule.hold) return held.push({ req: { ...req, method: 'echo' }, raw });
  if ('exit' in rule) return process.exit(rule.exit);
  if (rule.silent) return undefined;
  return builtin(req, raw);
}

function handle(raw) {
  let req;
  try {
    req = JSON.parse(raw);
  } catch {
    return;
  }
  received.push(req?.id ?? null);
  // ---- Page methods: every call is logged; a one-shot rule of "page.once" comes first. ----
  if (page && typeof req.method === 'string') {
    page.record(req.method, req.params);
    const once = page.takeOnce(req.method);
    if (once) return once.delayMs ? void setTimeout(() => apply(once, req, raw), once.delayMs) : apply(once, req, raw);
  }
  const rule = methods[req.method];
  if (!rule) return builtin(req, raw);
  if (rule.delayMs) return void setTimeout(() => apply(rule, req, raw), rule.delayMs);
  return apply(rule, req, raw);
}

writeLines(script.onStart);

process.stdin.on('data', (chunk) => {
  buffered = buffered.length ? Buffer.concat([buffered, chunk]) : chunk;
  let nl;
  while ((nl = buffered.indexOf(10)) >= 0) {
    const raw = buffered.subarray(0, nl).toString('utf8');
    buffered = buffered.subarray(nl + 1);
    handle(raw);
  }
});

process.stdin.on('end', () => {
  if ((script.onEof ?? 'exit') === 'exit') process.exit(script.exitCode ?? 0);
  // Ignoring the end of input: stay alive until killed.
  setInterval(() => {}, 1 << 30);
});
