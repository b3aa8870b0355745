// Builders of the fields of a new message, a reply, a forward, a forward with the message
// attached, an edit-as-new copy and a reopened draft. The pure part works on the message as the
// agent gives it; `fetch*` wrappers read the parts they need through the mail transport.
import type { FullMessage, MailTransport, OutgoingAttachment } from '../agent/mail-types';
import { html, joinHtml } from '../html';
import {
  addressKey,
  bytesToLatin1,
  dedupeAddresses,
  isValidMessageId,
  ownAddresses,
  receivingAlias,
  replyReferences,
  splitAddressList,
  type AddressEntry,
} from '../mail/format';
import { styledElement } from './body-markup';
import { escapeWithBreaks, htmlToText } from './convert';
import { placeSignature } from './signatures/model';
import { addAutomaticCopies, freshFields, renameDuplicates, type ComposeAccount, type ComposeFields } from './fields';
import { sanitiseRichText } from './sanitise';
import { fileNameFromText } from '../mail/attachments/file-name';

export type Translate = (key: string, params?: Readonly<Record<string, string | number>>) => string;

/** The source message as the builders read it (what `getMessage` answers). */
export interface SourceMessage extends FullMessage {
  replyTo?: string[];
  listPost?: string;
  bcc?: string[];
  votingOptions?: unknown;
  votingResponse?: unknown;
}

export interface ReplyOptions {
  all?: boolean;
  list?: boolean;
  /** Text selected in the reading pane: quoted in place of the body. */
  selection?: string;
}

// The identity of the account on a fresh composition: the automatic copies, then the signature of
// the mode (after a new message, above the quote of a reply or forward).
export function applyIdentity(fields: ComposeFields, account: ComposeAccount): ComposeFields {
  const copied = addAutomaticCopies(fields, account);
  return account.signatures ? placeSignature(copied, account.signatures) : copied;
}

export const QUOTE_STYLE = 'margin:0 0 0 0.8ex;border-left:2px solid #ccc;padding-left:1ex;';

function ownOf(account: ComposeAccount): AddressEntry[] {
  return ownAddresses({ address: account.email, displayName: account.displayName, identity: { senderName: account.fromName ?? '', aliases: account.aliases } });
}

const listOf = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : typeof v === 'string' ? splitAddressList(v) : []);

/** A date as the interface language writes it, in the given date style with a short time. */
export function formatDate(date: string, locale: string, dateStyle: 'long' | 'medium' = 'long'): string {
  const t = Date.parse(date);
  if (!Number.isFinite(t)) return date;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle, timeStyle: 'short' }).format(t);
  } catch {
    return new Date(t).toISOString();
  }
}

/** The new message of an account: its identity applied. */
export function newMessage(account: ComposeAccount): ComposeFields {
  return applyIdentity(freshFields(account.id), account);
}

/** The recipients of a reply: To and Cc, own addresses never among them. */
export function replyRecipients(source: SourceMessage, account: ComposeAccount, options: ReplyOptions = {}): { to: string[]; cc: string[] } {
  const own = ownOf(account);
  const ownKeys = new Set(own.map((o) => o.address.toLowerCase()));
  const clean = (list: string[]): string[] => dedupeAddresses(list).filter((a) => !ownKeys.has(addressKey(a)));
  if (options.list && source.listPost) return { to: [source.listPost], cc: [] };
  const replyTo = listOf(source.replyTo);
  let to = clean(replyTo.length > 0 ? replyTo : listOf(source.from));
  const sourceTo = listOf(source.to);
  const usedSourceTo = to.length === 0;
  if (usedSourceTo) to = clean(sourceTo);
  if (!options.all) return { to, cc: [] };
  const inTo = new Set(to.map(addressKey));
  const cc = clean([...(usedSourceTo ? [] : sourceTo), ...listOf(source.cc)]).filter((a) => !inTo.has(addressKey(a)));
  return { to, cc };
}

export function replySubject(subject: string): string {
  return /^re:\s*/i.test(subject) ? subject : `Re: ${subject}`;
}

export function forwardSubject(subject: string): string {
  return /^fwd?:\s*/i.test(subject) ? subject : `Fwd: ${subject}`;
}

const sourceText = (m: SourceMessage): string => (m.text && m.text !== '' ? m.text : htmlToText(m.html ?? ''));

// The quoted block of a rich body: the source HTML sanitised with remote content blocked, else text.
function quotedBlock(source: SourceMessage, text: string | null): string {
  const inner = text === null && source.html ? sanitiseRichText(source.html, { blockRemote: true }).html : escapeWithBreaks(text ?? sourceText(source));
  return styledElement('blockquote', QUOTE_STYLE, inner);
}

function alias(source: SourceMessage, account: ComposeAccount): string | undefined {
  return receivingAlias(listOf(source.to), listOf(source.cc), account.aliases)?.address;
}

/** A reply, a reply to all or a reply to the list. */
export function buildReply(source: SourceMessage, account: ComposeAccount, t: Translate, locale: string, options: ReplyOptions = {}): ComposeFields {
  const fields = freshFields(account.id, options.all ? 'reply-all' : 'reply');
  const { to, cc } = replyRecipients(source, account, options);
  fields.to = to;
  fields.cc = cc;
  fields.subject = replySubject(source.subject ?? '');
  const header = t('compose.quote.wroteOn', { date: formatDate(source.date, locale), from: source.from ?? '' });
  const selection = options.selection && options.selection.trim() !== '' ? options.selection : null;
  const quoted = selection ?? sourceText(source);
  fields.bodyText = `\n\n${header}\n${quoted.replace(/\r\n|\r/g, '\n').split('\n').map((l) => `> ${l}`).join('\n')}`;
  fields.bodyHtml = `<br><br><p>${html`${header}`.html}</p>${quotedBlock(source, selection)}`;
  const from = alias(source, account);
  if (from) fields.fromAddress = from;
  const refs = replyReferences(source.messageId, (source.references ?? []).join(' '), source.inReplyTo);
  if (refs) {
    fields.inReplyTo = refs.inReplyTo;
    fields.references = refs.references;
  }
  return applyIdentity(fields, account);
}

/** A forward; `attachments` are the source message's files, already fetched. */
export function buildForward(source: SourceMessage, account: ComposeAccount, t: Translate, locale: string, attachments: OutgoingAttachment[] = []): ComposeFields {
  const fields = freshFields(account.id, 'forward');
  fields.subject = forwardSubject(source.subject ?? '');
  const from = alias(source, account);
  if (from) fields.fromAddress = from;
  if (source.messageId && isValidMessageId(source.messageId.trim())) fields.forwardOf = source.messageId.trim();
  fields.attachments = renameDuplicates(attachments);
  const lines = [
    t('compose.forward.divider'),
    t('compose.forward.from', { from: source.from ?? '' }),
    t('compose.forward.date', { date: formatDate(source.date, locale) }),
    t('compose.forward.subject', { subject: source.subject ?? '' }),
    t('compose.forward.to', { to: listOf(source.to).join(', ') }),
  ];
  fields.bodyText = `\n\n${lines.join('\n')}\n\n${sourceText(source)}`;
  fields.bodyHtml = `<br><br><p>${joinHtml(lines.map((l) => html`${l}`), '<br>').html}</p>${quotedBlock(source, null)}`;
  return applyIdentity(fields, account);
}

/** The file name of a forwarded message: its subject made safe, then ".eml". */
export function messageFileName(subject: string): string {
  return fileNameFromText(subject, 'message', '.eml');
}

/**
 * The raw message without its Bcc header lines (with their folded continuations). Only the header
 * block changes; every other byte is kept as it came.
 */
export function withoutBcc(raw: Uint8Array): Uint8Array {
  const text = bytesToLatin1(raw);
  const m = /\r?\n\r?\n/.exec(text);
  const headerEnd = m ? m.index : text.length;
  const lines = text.slice(0, headerEnd).split(/(?<=\n)/);
  const kept: number[] = [];
  let dropping = false;
  let offset = 0;
  let changed = false;
  for (const line of lines) {
    const continuation = /^[ \t]/.test(line);
    if (!continuation) dropping = /^bcc[ \t]*:/i.test(line);
    if (dropping) changed = true;
    else for (let i = 0; i < line.length; i++) kept.push(offset + i);
    offset += line.length;
  }
  if (!changed) return raw;
  const out = new Uint8Array(kept.length + raw.length - headerEnd);
  kept.forEach((at, i) => (out[i] = raw[at]!));
  out.set(raw.subarray(headerEnd), kept.length);
  return out;
}

export interface RawSource {
  subject: string;
  raw: Uint8Array;
  messageId?: string;
}

/** A new message carrying the source messages as attachments (one or several). */
export function buildForwardAsAttachment(account: ComposeAccount, sources: readonly RawSource[]): ComposeFields {
  const fields = applyIdentity(freshFields(account.id, 'forward'), account);
  fields.subject = forwardSubject(sources[0]?.subject ?? '');
  fields.attachments = renameDuplicates(
    sources.map((s) => ({ filename: messageFileName(s.subject), mimeType: 'message/rfc822', data: withoutBcc(s.raw) })),
  );
  const id = sources[0]?.messageId?.trim();
  if (sources.length === 1 && id && isValidMessageId(id)) fields.forwardOf = id;
  return fields;
}

const CONTROL = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/;

/** Stored voting options: 1 to 32, each non-empty, at most 255 characters, no controls; repeats dropped. */
export function storedVotingOptions(value: unknown): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const seen = new Set<string>();
  const out: string[] = [];
  for (const v of value) {
    if (typeof v !== 'string' || v.trim() === '' || v.length > 255 || CONTROL.test(v)) return undefined;
    if (seen.has(v.toLowerCase())) continue;
    seen.add(v.toLowerCase());
    out.push(v);
  }
  return out.length >= 1 && out.length <= 32 ? out : undefined;
}

/** A copy of a stored message as a new one (no signature, no automatic copies); `draft` reopens it as a draft. */
export function buildEditAsNew(source: SourceMessage, account: ComposeAccount, attachments: OutgoingAttachment[], draft = false): ComposeFields {
  const fields = freshFields(account.id);
  fields.to = listOf(source.to);
  fields.cc = listOf(source.cc);
  fields.bcc = listOf(source.bcc);
  fields.subject = source.subject ?? '';
  fields.bodyHtml = source.html ? sanitiseRichText(source.html).html : escapeWithBreaks(source.text ?? '');
  fields.bodyText = sourceText(source);
  fields.attachments = renameDuplicates(attachments);
  if (!draft) return fields;
  const inReplyTo = source.inReplyTo?.trim();
  if (inReplyTo) {
    fields.mode = 'reply';
    fields.inReplyTo = inReplyTo;
    fields.references = source.references && source.references.length > 0 ? [...source.references] : [inReplyTo];
  }
  const options = storedVotingOptions(source.votingOptions);
  if (options) fields.votingOptions = options;
  if (typeof source.votingResponse === 'string' && source.votingResponse.trim() !== '') fields.votingResponse = source.votingResponse;
  return fields;
}

/** Every attachment of a message, as bytes. */
export async function fetchAttachments(mail: MailTransport, accountId: string, source: SourceMessage): Promise<OutgoingAttachment[]> {
  const out: OutgoingAttachment[] = [];
  for (const a of source.attachments ?? []) {
    const data = await mail.getAttachment(accountId, source.id, a.id);
    out.push({ filename: a.filename, mimeType: a.mimeType || 'application/octet-stream', data });
  }
  return out;
}
