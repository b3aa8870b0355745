// The full message as the reading pane reads it from the agent's answer: every field checked,
// whatever is missing or of the wrong type left empty, so a malformed answer never breaks the pane.
import type { AuthenticationInput } from '../display/sender';
import { normalizeTags } from '../tags';

export interface ReadAttachment {
  readonly id: string;
  readonly filename: string;
  readonly mimeType: string;
  readonly size: number;
}

export interface ReadMessage {
  readonly id: string;
  readonly folder: string;
  readonly subject: string;
  readonly from: string;
  /** The Sender header when it differs from From, else null. */
  readonly sender: string | null;
  readonly to: readonly string[];
  readonly cc: readonly string[];
  readonly bcc: readonly string[];
  readonly replyTo: readonly string[];
  readonly date: string;
  readonly seen: boolean;
  readonly flagged: boolean;
  readonly priority: 'high' | 'normal' | 'low';
  readonly headerSignals: boolean;
  readonly html: string | null;
  readonly text: string | null;
  readonly attachments: readonly ReadAttachment[];
  readonly messageId: string;
  readonly authentication: AuthenticationInput | null;
  readonly serverSpam: boolean;
  readonly tags: readonly string[];
  readonly dispositionNotificationTo: string;
  readonly listPost: string;
  readonly sensitivity: 'personal' | 'private' | 'confidential' | null;
  readonly expiry: string | null;
  readonly flagRequest: FlagRequest | null;
  readonly voting: Voting | null;
  readonly votingReply: string | null;
  readonly votingTally: VotingTally | null;
  readonly deliveryReport: DeliveryReport | null;
}

export interface FlagRequest {
  readonly action: string | null;
  readonly replyBy: string | null;
}

export interface Voting {
  readonly options: readonly string[];
  /** The own earlier answer, one of the options. */
  readonly response: string | null;
}

export interface VotingTally {
  readonly counts: readonly { readonly option: string; readonly count: number }[];
  readonly responders: readonly { readonly from: string; readonly option: string; readonly date: string }[];
  readonly awaiting: readonly string[];
  readonly awaitingCount: number;
}

export const DELIVERY_OUTCOMES = ['failed', 'delayed', 'delivered'] as const;
export const DELIVERY_REASONS = ['unknownRecipient', 'mailboxFull', 'messageTooLarge', 'blockedByPolicy', 'routingFailure', 'securityFailure', 'temporary', 'unknown'] as const;
export const DELIVERY_ACTIONS = ['delivered', 'relayed', 'expanded'] as const;

export interface DeliveryRecipient {
  readonly recipient: string;
  readonly originalRecipient: string;
  readonly action: string;
  readonly reason: (typeof DELIVERY_REASONS)[number];
  readonly retryUntil: string;
  readonly diagnostic: string;
}

export interface DeliveryReport {
  readonly outcome: (typeof DELIVERY_OUTCOMES)[number];
  readonly recipients: readonly DeliveryRecipient[];
  readonly originalSubject: string;
  readonly reportingServer: string;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const list = (v: unknown): string[] => {
  if (typeof v === 'string') return v.trim() === '' ? [] : [v];
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string' && x.trim() !== '') : [];
};

function attachments(v: unknown): ReadAttachment[] {
  if (!Array.isArray(v)) return [];
  return v.flatMap((raw, i): ReadAttachment[] => {
    if (typeof raw !== 'object' || raw === null) return [];
    const a = raw as Record<string, unknown>;
    const size = typeof a['size'] === 'number' && Number.isFinite(a['size']) && a['size'] >= 0 ? Math.round(a['size']) : 0;
    return [{ id: str(a['id']) || String(i), filename: str(a['filename']), mimeType: str(a['mimeType']) || 'application/octet-stream', size }];
  });
}

function authentication(v: unknown): AuthenticationInput | null {
  if (typeof v !== 'object' || v === null) return null;
  const a = v as Record<string, unknown>;
  const r = (typeof a['results'] === 'object' && a['results'] !== null ? a['results'] : {}) as Record<string, unknown>;
  return { server: str(a['server']), results: { spf: str(r['spf']), dkim: str(r['dkim']), dmarc: str(r['dmarc']) } };
}

const record = (v: unknown): Record<string, unknown> | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

// Voting texts: 1 to 255 characters, no control or direction-control character.
const VOTE_TEXT = /^[^\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]{1,255}$/u;
const voteText = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '' && VOTE_TEXT.test(v);

function voting(v: unknown): Voting | null {
  const r = record(v);
  const options = Array.isArray(r?.['options']) ? (r!['options'] as unknown[]) : null;
  if (!options || options.length < 1 || options.length > 32 || !options.every(voteText)) return null;
  const response = r!['response'];
  return { options, response: typeof response === 'string' && options.includes(response) ? response : null };
}

// A tally is taken whole or not at all: one malformed part rejects it.
function votingTally(v: unknown): VotingTally | null {
  const r = record(v);
  if (!r) return null;
  const counts = r['counts'];
  if (!Array.isArray(counts) || counts.length < 1 || counts.length > 32) return null;
  const counted: { option: string; count: number }[] = [];
  for (const c of counts) {
    const e = record(c);
    if (!e || !voteText(e['option']) || !Number.isInteger(e['count']) || (e['count'] as number) < 0) return null;
    counted.push({ option: e['option'], count: e['count'] as number });
  }
  const options = new Set(counted.map((c) => c.option));
  const responders = r['responders'] ?? [];
  if (!Array.isArray(responders) || responders.length > 200) return null;
  const answered: { from: string; option: string; date: string }[] = [];
  for (const x of responders) {
    const e = record(x);
    if (!e || typeof e['from'] !== 'string' || typeof e['option'] !== 'string' || !options.has(e['option']) || (e['date'] !== undefined && typeof e['date'] !== 'string')) return null;
    answered.push({ from: e['from'], option: e['option'], date: str(e['date']) });
  }
  const awaiting = r['awaiting'] ?? [];
  if (!Array.isArray(awaiting) || awaiting.length > 200 || !awaiting.every((a) => typeof a === 'string')) return null;
  const awaitingCount = r['awaitingCount'] ?? awaiting.length;
  if (!Number.isInteger(awaitingCount) || (awaitingCount as number) < awaiting.length) return null;
  return { counts: counted, responders: answered, awaiting: awaiting as string[], awaitingCount: awaitingCount as number };
}

const oneOf = <T extends string>(values: readonly T[], v: unknown, fallback: T): T => (values.includes(v as T) ? (v as T) : fallback);

function deliveryReport(v: unknown): DeliveryReport | null {
  const r = record(v);
  if (!r || !(DELIVERY_OUTCOMES as readonly unknown[]).includes(r['outcome'])) return null;
  const recipients = (Array.isArray(r['recipients']) ? r['recipients'] : []).flatMap((x): DeliveryRecipient[] => {
    const e = record(x);
    if (!e) return [];
    return [{
      recipient: str(e['recipient']),
      originalRecipient: str(e['originalRecipient']),
      action: str(e['action']),
      reason: oneOf(DELIVERY_REASONS, e['reason'], 'unknown'),
      retryUntil: str(e['retryUntil']),
      diagnostic: str(e['diagnostic']),
    }];
  });
  return { outcome: r['outcome'] as DeliveryReport['outcome'], recipients, originalSubject: str(r['originalSubject']), reportingServer: str(r['reportingServer']) };
}

function flagRequest(v: unknown): FlagRequest | null {
  const r = record(v);
  if (!r) return null;
  const action = typeof r['action'] === 'string' && r['action'] !== '' ? r['action'] : null;
  const replyBy = typeof r['replyBy'] === 'string' && Number.isFinite(Date.parse(r['replyBy'])) ? r['replyBy'] : null;
  return action === null && replyBy === null ? null : { action, replyBy };
}

/** The message of a `getMessage` answer, shown under `id` (the row's id in the unified inbox). */
export function readFullMessage(raw: unknown, id: string): ReadMessage | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const m = raw as Record<string, unknown>;
  const from = str(m['from']);
  const sender = str(m['sender']).trim();
  const priority = m['priority'] === 'high' || m['priority'] === 'low' ? m['priority'] : 'normal';
  return {
    id,
    folder: str(m['folder']),
    subject: str(m['subject']),
    from,
    sender: sender !== '' && sender !== from.trim() ? sender : null,
    to: list(m['to']),
    cc: list(m['cc']),
    bcc: list(m['bcc']),
    replyTo: list(m['replyTo']),
    date: str(m['date']),
    seen: m['seen'] !== false,
    flagged: m['flagged'] === true,
    priority,
    headerSignals: Array.isArray(m['headerSignals']) ? m['headerSignals'].length > 0 : m['headerSignals'] === true,
    html: typeof m['html'] === 'string' ? m['html'] : null,
    text: typeof m['text'] === 'string' ? m['text'] : null,
    attachments: attachments(m['attachments']),
    messageId: str(m['messageId']),
    authentication: authentication(m['authentication']),
    serverSpam: m['serverSpam'] === true,
    tags: normalizeTags(m['tags']),
    dispositionNotificationTo: str(m['dispositionNotificationTo']).trim(),
    listPost: str(m['listPost']).trim(),
    sensitivity: m['sensitivity'] === 'personal' || m['sensitivity'] === 'private' || m['sensitivity'] === 'confidential' ? m['sensitivity'] : null,
    expiry: typeof m['expiry'] === 'string' && Number.isFinite(Date.parse(m['expiry'])) ? m['expiry'] : null,
    flagRequest: flagRequest(m['flagRequest']),
    voting: voting(m['voting']),
    votingReply: voteText(m['votingReply']) ? m['votingReply'] : null,
    votingTally: votingTally(m['votingTally']),
    deliveryReport: deliveryReport(m['deliveryReport']),
  };
}
