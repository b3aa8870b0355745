// Readers of agent answers and event payloads: malformed entries are dropped, never trusted.
import type { FocusOverride, MailTip, OutlookCategory, Pop3FailureReason, Pop3RelayStatus, TagColour } from './mail-types';

type Rec = Record<string, unknown>;

function isRecord(v: unknown): v is Rec {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function isDateText(v: unknown): v is string {
  return typeof v === 'string' && !Number.isNaN(Date.parse(v));
}

const POP3_REASONS: readonly Pop3FailureReason[] = ['insecure', 'auth-failed', 'unsupported', 'unreachable', 'failed'];

/** A POP3 relay status, or null when the value is not an object. */
export function normalisePop3Status(value: unknown): Pop3RelayStatus | null {
  if (!isRecord(value)) return null;
  const out: Pop3RelayStatus = {};
  if (isDateText(value['lastSuccessAt'])) out.lastSuccessAt = value['lastSuccessAt'];
  const failure = value['failure'];
  if (isRecord(failure) && isDateText(failure['at'])) {
    const reason = POP3_REASONS.includes(failure['reason'] as Pop3FailureReason) ? (failure['reason'] as Pop3FailureReason) : 'failed';
    out.failure = { reason, at: failure['at'] };
  }
  return out;
}

/** The statuses per account; a null answer counts as none. */
export function normalisePop3Statuses(value: unknown): Record<string, Pop3RelayStatus> {
  const out: Record<string, Pop3RelayStatus> = {};
  if (!isRecord(value)) return out;
  for (const [accountId, status] of Object.entries(value)) {
    const s = normalisePop3Status(status);
    if (s) out[accountId] = s;
  }
  return out;
}

/** The count of a pairing request: a safe positive integer, else 0. */
export function pairingCount(value: unknown): number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value > 0 ? value : 0;
}

/** The domain texts of a "sync-domains-changed" payload. */
export function syncDomains(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const entry of value) if (isRecord(entry) && typeof entry['domain'] === 'string') out.push(entry['domain']);
  return out;
}

const MAX_AUTOMATIC_REPLY = 280;

function optionalBoolean(v: unknown): boolean {
  return v === undefined || v === null || typeof v === 'boolean';
}

// A positive safe integer, or a text of 1 to 15 digits; null when absent, undefined when of the
// wrong type.
function messageSize(v: unknown): number | null | undefined {
  if (v === undefined || v === null) return null;
  if (typeof v === 'string') return /^\d{1,15}$/.test(v) && Number(v) > 0 ? Number(v) : undefined;
  return typeof v === 'number' && Number.isSafeInteger(v) && v > 0 ? v : undefined;
}

/**
 * The per-recipient mail tips kept: objects with a text address and a boolean `mailboxFull` whose
 * other members are absent or of their type. Addresses are lower-cased; automatic replies have
 * their blanks collapsed and are cut to 280 characters, an empty one counting as none.
 */
export function normaliseMailTips(value: unknown): MailTip[] {
  if (!Array.isArray(value)) return [];
  const out: MailTip[] = [];
  for (const entry of value) {
    if (!isRecord(entry)) continue;
    const { address, mailboxFull, automaticReply } = entry;
    if (typeof address !== 'string' || typeof mailboxFull !== 'boolean') continue;
    if (automaticReply !== undefined && automaticReply !== null && typeof automaticReply !== 'string') continue;
    const size = messageSize(entry['maxMessageSize']);
    if (size === undefined) continue;
    if (!optionalBoolean(entry['deliveryRestricted']) || !optionalBoolean(entry['moderated']) || !optionalBoolean(entry['invalidRecipient'])) continue;
    const reply = typeof automaticReply === 'string' ? automaticReply.replace(/\s+/g, ' ').trim().slice(0, MAX_AUTOMATIC_REPLY) : '';
    const tip: MailTip = { address: address.toLowerCase(), mailboxFull, automaticReply: reply === '' ? null : reply };
    if (size !== null) tip.maxMessageSize = size;
    for (const k of ['deliveryRestricted', 'moderated', 'invalidRecipient'] as const) {
      if (typeof entry[k] === 'boolean') tip[k] = entry[k];
    }
    out.push(tip);
  }
  return out;
}

const COLOURS: readonly TagColour[] = ['red', 'orange', 'yellow', 'green', 'teal', 'blue', 'purple', 'pink', 'brown', 'gray'];
// Outlook's preset colours 0 to 24 onto the page's palette.
const PRESETS: readonly TagColour[] = [
  'red', 'orange', 'brown', 'yellow', 'green', 'teal', 'green', 'blue', 'purple', 'pink',
  'gray', 'gray', 'gray', 'gray', 'gray',
  'red', 'orange', 'brown', 'yellow', 'green', 'teal', 'green', 'blue', 'purple', 'pink',
];

export function categoryColour(value: unknown): TagColour {
  if (typeof value === 'string') {
    const lower = value.trim().toLowerCase();
    if (COLOURS.includes(lower as TagColour)) return lower as TagColour;
    const preset = /^preset(\d{1,2})$/.exec(lower);
    if (preset) return PRESETS[Number(preset[1])] ?? 'gray';
  }
  if (typeof value === 'number' && Number.isInteger(value)) return PRESETS[value] ?? 'gray';
  return 'gray';
}

const MAX_CATEGORIES = 500;

export function normaliseOutlookCategories(value: unknown): OutlookCategory[] | null {
  if (value === null) return null;
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: OutlookCategory[] = [];
  for (const entry of value) {
    if (out.length >= MAX_CATEGORIES) break;
    if (!isRecord(entry)) continue;
    const raw = typeof entry['displayName'] === 'string' && entry['displayName'].trim() ? entry['displayName'] : entry['name'];
    if (typeof raw !== 'string' || !raw.trim()) continue;
    const name = raw.trim();
    const key = name.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    out.push({ name, color: categoryColour(entry['color']) });
  }
  return out;
}

// An address with a local part and a domain holding a dot, without blanks or delimiters.
const ADDRESS = /^[^\s@<>"(),;:\\[\]]+@[^\s@<>"(),;:\\[\]]+\.[^\s@<>"(),;:\\[\]]+$/;

/** True when the text is exactly one address, bare or as "Name <address>". */
export function isSingleAddress(value: string): boolean {
  const trimmed = value.trim();
  const angle = /^[^<>]*<([^<>]+)>$/.exec(trimmed);
  return ADDRESS.test(angle ? angle[1]!.trim() : trimmed);
}

const MAX_OVERRIDES = 2000;

export function normaliseFocusOverrides(value: unknown): FocusOverride[] | null {
  if (value === null) return null;
  if (!Array.isArray(value)) return [];
  const ids = new Set<string>();
  const out: FocusOverride[] = [];
  for (const entry of value) {
    if (out.length >= MAX_OVERRIDES) break;
    if (!isRecord(entry)) continue;
    const { id, sender, focus } = entry;
    if (typeof id !== 'string' || !id || ids.has(id)) continue;
    const f = typeof focus === 'string' ? focus.toLowerCase() : '';
    if (f !== 'focused' && f !== 'other') continue;
    if (typeof sender !== 'string' || !isSingleAddress(sender)) continue;
    ids.add(id);
    out.push({ id, sender: sender.trim(), focus: f });
  }
  return out.sort((a, b) => (a.sender < b.sender ? -1 : a.sender > b.sender ? 1 : 0));
}

export type HubAnswer = { ok: true; tokenSecretRef?: string; answer: Record<string, unknown> } | { ok: false; refusal: string };

/** A hub answer: an object with a boolean `ok`, else a refusal. */
export function readHubAnswer(value: unknown): HubAnswer {
  if (!isRecord(value) || typeof value['ok'] !== 'boolean') return { ok: false, refusal: 'réponse de l agent illisible' };
  if (!value['ok']) return { ok: false, refusal: typeof value['erreur'] === 'string' ? value['erreur'] : 'refus sans raison' };
  const out: HubAnswer = { ok: true, answer: value };
  if (typeof value['tokenSecretRef'] === 'string') out.tokenSecretRef = value['tokenSecretRef'];
  return out;
}

/** The local application's pairing, only on the loopback address with a token; else null. */
export function readLocalAppPairing(value: unknown): { baseUrl: string; token: string } | null {
  if (!isRecord(value)) return null;
  const { baseUrl, token } = value;
  if (typeof baseUrl !== 'string' || typeof token !== 'string' || token === '') return null;
  const m = /^http:\/\/127\.0\.0\.1(?::(\d{1,5}))?$/.exec(baseUrl);
  if (!m || (m[1] !== undefined && (Number(m[1]) < 1 || Number(m[1]) > 65535))) return null;
  return { baseUrl, token };
}
