// Reading the compose form back into the fields. The controller hands the raw values by field
// name; everything here is pure.
import { splitAddressList } from '../mail/format';
import { escapeWithBreaks, htmlToText } from './convert';
import { FLAG_REQUEST_ACTIONS, type ComposeFields, type FlagRequestAction } from './fields';
import { keepTypedSpacing } from './editor/spacing';
import { sanitiseRichText } from './sanitise';

export type FormValues = Readonly<Record<string, string | boolean | undefined>>;

const str = (v: string | boolean | undefined): string | undefined => (typeof v === 'string' ? v : undefined);

/** A local date-time "YYYY-MM-DDTHH:MM" as the UTC form "YYYY-MM-DDTHH:MMZ"; null when invalid. */
export function localToUtcMinute(value: string): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(value.trim());
  if (!m) return null;
  const [y, mo, d, h, mi] = m.slice(1).map(Number) as [number, number, number, number, number];
  if (h > 23 || mi > 59) return null;
  const local = new Date(y, mo - 1, d, h, mi);
  if (local.getFullYear() !== y || local.getMonth() !== mo - 1 || local.getDate() !== d) return null;
  return `${local.toISOString().slice(0, 16)}Z`;
}

/** The UTC minute form back as a local date-time input value ("" when absent or unreadable). */
export function utcMinuteToLocal(value: string | undefined): string {
  if (!value) return '';
  const t = Date.parse(value.replace(/Z$/, ':00Z'));
  if (!Number.isFinite(t)) return '';
  const d = new Date(t);
  const two = (n: number): string => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
}

// Control and direction-control characters.
const CONTROLS = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

/** Voting options typed as text: split at ";", each cleaned and cut to 255 characters. */
export function votingOptionsOf(text: string): string[] {
  return text
    .split(';')
    .map((part) => part.replace(CONTROLS, ' ').replace(/\s+/g, ' ').trim().slice(0, 255).trim())
    .filter((part) => part !== '');
}

// The text of the last rich body read: every action reads the whole body, most often unchanged
// since the last read (the autosave's, the send before a confirmation).
let lastText: { html: string; text: string } | null = null;
function textOf(html: string): string {
  if (lastText?.html !== html) lastText = { html, text: htmlToText(html) };
  return lastText.text;
}

/** The fields as the form shows them now. The From and signature choices are applied by the caller. */
export function readForm(values: FormValues, fields: ComposeFields): ComposeFields {
  const next: ComposeFields = { ...fields };
  for (const name of ['to', 'cc', 'bcc'] as const) {
    const v = str(values[name]);
    if (v !== undefined) next[name] = splitAddressList(v);
  }
  const subject = str(values['subject']);
  if (subject !== undefined) next.subject = subject;
  // The rich body is edited keeping its blanks: its typed line feeds and runs of blanks are
  // written so that a reader's view shows them.
  const shown = str(values['bodyHtml']);
  const rich = shown === undefined ? undefined : keepTypedSpacing(shown);
  const plain = str(values['bodyText']);
  if (!fields.isHtml) {
    if (plain !== undefined) next.bodyText = plain;
  } else if (rich !== undefined) {
    next.bodyHtml = sanitiseRichText(rich).html;
    next.bodyText = textOf(rich);
  } else if (plain !== undefined) {
    next.bodyText = plain;
    next.bodyHtml = escapeWithBreaks(plain);
  }
  const choose = <K extends keyof ComposeFields>(key: K, value: ComposeFields[K] | undefined): void => {
    if (value === undefined) delete next[key];
    else next[key] = value;
  };
  if ('priority' in values) {
    const p = str(values['priority']);
    choose('priority', p === 'high' || p === 'low' ? p : undefined);
  }
  if ('sensitivity' in values) {
    const s = str(values['sensitivity']);
    choose('sensitivity', s === 'personal' || s === 'private' || s === 'confidential' ? s : undefined);
  }
  for (const key of ['expiry', 'replyBy'] as const) {
    if (key in values) choose(key, localToUtcMinute(str(values[key]) ?? '') ?? undefined);
  }
  if ('flagRequestAction' in values) {
    const a = str(values['flagRequestAction']) ?? '';
    choose('flagRequestAction', (FLAG_REQUEST_ACTIONS as readonly string[]).includes(a) ? (a as FlagRequestAction) : undefined);
  }
  if ('votingOptions' in values) {
    const list = votingOptionsOf(str(values['votingOptions']) ?? '');
    choose('votingOptions', list.length > 0 ? list : undefined);
  }
  for (const key of ['requestReadReceipt', 'requestDeliveryReceipt'] as const) {
    if (key in values) choose(key, values[key] === true ? true : undefined);
  }
  return next;
}
