// The record of one message being written, the sending account as composition sees it, the
// sending addresses, the automatic copies and the size estimate. Pure.
import type { OutgoingAttachment } from '../agent/mail-types';
import type { AccountEntry } from '../settings/accounts';
import { addressKey } from '../mail/format';
import { signatureSetOf, type SignatureSet } from './signatures/model';

export type ComposeMode = 'new' | 'reply' | 'reply-all' | 'forward';

export const FLAG_REQUEST_ACTIONS = [
  'followUp',
  'call',
  'doNotForward',
  'forYourInformation',
  'forward',
  'noResponseNecessary',
  'read',
  'reply',
  'replyToAll',
  'review',
] as const;
export type FlagRequestAction = (typeof FLAG_REQUEST_ACTIONS)[number];

export interface MergeName {
  title: string;
  firstname: string;
  lastname: string;
  name: string;
}

/** One message being composed; optional members are absent, never undefined-valued on purpose. */
export interface ComposeFields {
  accountId: string;
  mode: ComposeMode;
  to: string[];
  cc: string[];
  bcc: string[];
  subject: string;
  bodyHtml: string;
  bodyText: string;
  isHtml: boolean;
  attachments: OutgoingAttachment[];
  references: string[];
  inReplyTo?: string;
  forwardOf?: string;
  fromAddress?: string;
  signature?: string;
  priority?: 'high' | 'low';
  sensitivity?: 'personal' | 'private' | 'confidential';
  expiry?: string;
  flagRequestAction?: FlagRequestAction;
  replyBy?: string;
  votingOptions?: string[];
  votingResponse?: string;
  requestReadReceipt?: true;
  requestDeliveryReceipt?: true;
  sendIndividually?: true;
  mergeNames?: Record<string, MergeName>;
}

export interface IdentityAlias {
  address: string;
  name?: string;
}

/** The sending account as composition reads it from the registry entry. */
export interface ComposeAccount {
  id: string;
  email: string;
  displayName: string;
  /** "exchange", "ews", "pop3" or absent for IMAP. */
  protocol?: string;
  /** The account's kind ("mssante" for the secure health messaging service), when given. */
  type?: string;
  fromName?: string;
  aliases: IdentityAlias[];
  replyTo?: string;
  autoCc: string[];
  autoBcc: string[];
  /** The identity's signatures; none when absent. */
  signatures?: SignatureSet;
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string' && x.trim() !== '') : []);
// Names shown in From: control characters become blanks.
const cleanName = (v: string): string => v.replace(/[\u0000-\u001f\u007f]/g, ' ').trim();

export function composeAccountOf(entry: AccountEntry): ComposeAccount {
  const a = entry.account;
  const id = entry.identity;
  const aliases: IdentityAlias[] = [];
  for (const x of Array.isArray(id['aliases']) ? id['aliases'] : []) {
    const address = typeof x === 'object' && x !== null ? text((x as Record<string, unknown>)['address']).trim() : '';
    if (address === '') continue;
    const name = cleanName(text((x as Record<string, unknown>)['name']));
    aliases.push(name ? { address, name } : { address });
  }
  const out: ComposeAccount = {
    id: a.id,
    email: text(a['email']),
    displayName: text(a['displayName']),
    aliases,
    autoCc: texts(id['autoCc']),
    autoBcc: texts(id['autoBcc']),
    signatures: signatureSetOf(id),
  };
  const protocol = text(a['protocol']);
  if (protocol) out.protocol = protocol;
  const type = text(a['type']);
  if (type) out.type = type;
  const fromName = cleanName(text(id['fromName']));
  if (fromName) out.fromName = fromName;
  const replyTo = text(id['replyTo']).trim();
  if (replyTo) out.replyTo = replyTo;
  return out;
}

export const isExchange = (account: ComposeAccount): boolean => account.protocol === 'exchange' || account.protocol === 'ews';

/** A fresh record for an account: empty lists and texts, rich text, no attachments. */
export function freshFields(accountId: string, mode: ComposeMode = 'new'): ComposeFields {
  return { accountId, mode, to: [], cc: [], bcc: [], subject: '', bodyHtml: '', bodyText: '', isHtml: true, attachments: [], references: [] };
}

/** Appends the identity's automatic Cc and Bcc, each only when its address is not among To, Cc and Bcc. */
export function addAutomaticCopies(fields: ComposeFields, account: ComposeAccount): ComposeFields {
  const present = new Set([...fields.to, ...fields.cc, ...fields.bcc].map(addressKey));
  const add = (list: string[], extra: string[]): string[] => {
    const out = [...list];
    for (const a of extra) {
      const k = addressKey(a);
      if (k === '' || present.has(k)) continue;
      present.add(k);
      out.push(a);
    }
    return out;
  };
  const cc = add(fields.cc, account.autoCc);
  return { ...fields, cc, bcc: add(fields.bcc, account.autoBcc) };
}

/** Removes the identity's automatic copies (on switching to another account). */
export function removeAutomaticCopies(fields: ComposeFields, account: ComposeAccount): ComposeFields {
  const cc = new Set(account.autoCc.map(addressKey));
  const bcc = new Set(account.autoBcc.map(addressKey));
  return { ...fields, cc: fields.cc.filter((a) => !cc.has(addressKey(a))), bcc: fields.bcc.filter((a) => !bcc.has(addressKey(a))) };
}

/** One sending address of a configured account. */
export interface FromChoice {
  id: string;
  accountId: string;
  name?: string;
  email: string;
}

/** The sending addresses of every account: its own address, then its aliases. */
export function fromChoices(accounts: readonly ComposeAccount[]): FromChoice[] {
  const out: FromChoice[] = [];
  for (const a of accounts) {
    const name = a.fromName || cleanName(a.displayName);
    out.push(name ? { id: a.id, accountId: a.id, name, email: a.email } : { id: a.id, accountId: a.id, email: a.email });
    for (const alias of a.aliases) {
      const n = alias.name || name;
      const id = JSON.stringify([a.id, alias.address.toLowerCase()]);
      out.push(n ? { id, accountId: a.id, name: n, email: alias.address } : { id, accountId: a.id, email: alias.address });
    }
  }
  return out;
}

/** The choice shown as selected: the account's one whose address is `fromAddress`, else its first. */
export function selectedFromChoice(choices: readonly FromChoice[], fields: ComposeFields): FromChoice | undefined {
  const mine = choices.filter((c) => c.accountId === fields.accountId);
  const wanted = fields.fromAddress?.toLowerCase();
  return (wanted && mine.find((c) => c.email.toLowerCase() === wanted)) || mine[0];
}

/** Bytes of Base64 with a line break every 76 characters. */
export function base64Size(n: number): number {
  const encoded = 4 * Math.ceil(n / 3);
  return encoded + 2 * Math.floor(encoded / 76);
}

/** The estimated size of the message: subject, edited body and encoded attachments. */
export function estimatedSize(fields: ComposeFields): number {
  const body = fields.isHtml ? fields.bodyHtml : fields.bodyText;
  return fields.subject.length + body.length + fields.attachments.reduce((sum, a) => sum + base64Size(a.data.byteLength), 0);
}

/**
 * Gives every attachment whose name repeats an earlier one (case-insensitively) " (n)" before its
 * extension, n being the first number from 2 not yet used.
 */
export function renameDuplicates(list: readonly OutgoingAttachment[]): OutgoingAttachment[] {
  const used = new Set<string>();
  return list.map((a) => {
    let name = a.filename;
    if (used.has(name.toLowerCase())) {
      const dot = name.lastIndexOf('.');
      const [stem, ext] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
      let n = 2;
      while (used.has(`${stem} (${n})${ext}`.toLowerCase())) n++;
      name = `${stem} (${n})${ext}`;
    }
    used.add(name.toLowerCase());
    return name === a.filename ? a : { ...a, filename: name };
  });
}
