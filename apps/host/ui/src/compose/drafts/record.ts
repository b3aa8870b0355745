// A local draft as the store gives it back, checked before the page trusts it: the fields keep
// their types, and a record that cannot be a draft is dropped.
import type { OutgoingAttachment } from '../../agent/mail-types';
import type { ComposeFields, ComposeMode } from '../fields';
import type { DraftRecord } from '../send';

const MODES: readonly ComposeMode[] = ['new', 'reply', 'reply-all', 'forward'];
type Rec = Record<string, unknown>;
const isRec = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The draft, or null when the record has no id, no fields or no account. */
export function draftRecordOf(value: unknown): DraftRecord | null {
  if (!isRec(value) || typeof value['id'] !== 'string' || !isRec(value['fields'])) return null;
  const f = value['fields'];
  if (typeof f['accountId'] !== 'string' || f['accountId'] === '') return null;
  const attachments = Array.isArray(f['attachments'])
    ? (f['attachments'] as unknown[]).filter((a): a is OutgoingAttachment => isRec(a) && typeof a['filename'] === 'string' && a['data'] instanceof Uint8Array)
    : [];
  const fields: ComposeFields = {
    ...(f as unknown as ComposeFields),
    accountId: f['accountId'],
    mode: MODES.includes(f['mode'] as ComposeMode) ? (f['mode'] as ComposeMode) : 'new',
    to: texts(f['to']),
    cc: texts(f['cc']),
    bcc: texts(f['bcc']),
    subject: text(f['subject']),
    bodyHtml: text(f['bodyHtml']),
    bodyText: text(f['bodyText']),
    isHtml: f['isHtml'] !== false,
    attachments,
    references: texts(f['references']),
  };
  return { id: value['id'], fields, updatedAt: text(value['updatedAt']) };
}
