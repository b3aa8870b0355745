// The adaptive junk filter: a token model trained by the user's "junk" and "not junk" moves, and
// its verdict on a message (none until each side holds three messages).

export interface JunkModel {
  junk: Record<string, number>;
  ham: Record<string, number>;
  junkMessages: number;
  hamMessages: number;
}

export interface JunkInput {
  from: string;
  subject: string;
  headerSignals?: readonly string[];
  body: string;
}

export const JUNK_TOKENS_PER_SIDE = 4000;
export const JUNK_TOKENS_PER_MESSAGE = 200;
const BODY_CHARS = 20_000;
const JUNK_THRESHOLD = 0.9;
const MIN_MESSAGES = 3;

export function emptyJunkModel(): JunkModel {
  return { junk: {}, ham: {}, junkMessages: 0, hamMessages: 0 };
}

function readCounts(raw: unknown): Record<string, number> {
  const out: Record<string, number> = {};
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return out;
  for (const [token, value] of Object.entries(raw as Record<string, unknown>)) {
    if (token === '' || typeof value !== 'number' || !Number.isFinite(value)) continue;
    const n = Math.floor(value);
    if (n > 0) out[token] = n;
  }
  return out;
}

function readCount(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? Math.floor(value) : 0;
}

/** A stored model as read: counts floored, empty tokens and non-positive counts dropped. */
export function readJunkModel(raw: unknown): JunkModel {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return emptyJunkModel();
  const r = raw as Record<string, unknown>;
  return { junk: readCounts(r['junk']), ham: readCounts(r['ham']), junkMessages: readCount(r['junkMessages']), hamMessages: readCount(r['hamMessages']) };
}

const WORD = /[\p{L}\p{N}]+/gu;

/** The message's tokens: words of 3 to 24 characters by field, each once, the first 200. */
export function junkTokens(input: JunkInput): string[] {
  const seen = new Set<string>();
  const add = (prefix: string, text: string): void => {
    for (const m of text.matchAll(WORD)) {
      if (seen.size >= JUNK_TOKENS_PER_MESSAGE) return;
      const w = m[0];
      const length = [...w].length;
      if (length >= 3 && length <= 24) seen.add(`${prefix}${w.toLowerCase()}`);
    }
  };
  add('f:', input.from ?? '');
  add('s:', input.subject ?? '');
  for (const h of input.headerSignals ?? []) add('h:', h);
  add('b:', (input.body ?? '').slice(0, BODY_CHARS));
  return [...seen];
}

function keepTop(counts: Record<string, number>): Record<string, number> {
  const entries = Object.entries(counts);
  if (entries.length <= JUNK_TOKENS_PER_SIDE) return counts;
  entries.sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  return Object.fromEntries(entries.slice(0, JUNK_TOKENS_PER_SIDE));
}

/** A new model with the message counted on the junk or the legitimate side. */
export function trainJunkModel(model: JunkModel, input: JunkInput, isJunk: boolean): JunkModel {
  const side = { ...(isJunk ? model.junk : model.ham) };
  for (const token of junkTokens(input)) side[token] = (side[token] ?? 0) + 1;
  return isJunk
    ? { ...model, junk: keepTop(side), junkMessages: model.junkMessages + 1 }
    : { ...model, ham: keepTop(side), hamMessages: model.hamMessages + 1 };
}

/** True for likely junk, false for legitimate, null while either side has fewer than 3 messages. */
export function junkVerdict(model: JunkModel, input: JunkInput): boolean | null {
  if (model.junkMessages < MIN_MESSAGES || model.hamMessages < MIN_MESSAGES) return null;
  const ps: number[] = [];
  for (const token of junkTokens(input)) {
    const jc = model.junk[token] ?? 0;
    const hc = model.ham[token] ?? 0;
    if (jc === 0 && hc === 0) continue;
    const j = Math.min(1, jc / Math.max(1, model.junkMessages));
    const h = Math.min(1, (2 * hc) / Math.max(1, model.hamMessages));
    ps.push(Math.min(0.99, Math.max(0.01, j / (j + h))));
  }
  const strongest = ps.sort((a, b) => Math.abs(b - 0.5) - Math.abs(a - 0.5)).slice(0, 15);
  let junk = 1;
  let ham = 1;
  for (const p of strongest) {
    junk *= p;
    ham *= 1 - p;
  }
  const probability = strongest.length === 0 || (junk === 0 && ham === 0) ? 0.5 : junk / (junk + ham);
  return probability >= JUNK_THRESHOLD;
}
