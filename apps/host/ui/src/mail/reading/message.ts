// The full message as the reading pane reads it from the agent's answer: every field checked,
// whatever is missing or of the wrong type left empty, so a malformed answer never breaks the pane.
import type { AuthenticationInput } from '../display/sender';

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
  };
}
