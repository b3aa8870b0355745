// The six checks that can stop a message before it leaves, in the order they are shown. Each is
// skipped when its word was confirmed. Everything runs in the page: no text of the message leaves
// it for a check (the mail tips send the recipients' addresses only).
import { externalRecipients, splitAddress, visibleRecipientWarning } from '../../mail/format';
import { estimatedSize, type ComposeAccount, type ComposeFields } from '../fields';
import { createMentionSearch, mentionMatcher, ownText } from './attachment-mention';
import type { MailTips } from './mail-tips';
import { createLineSearch, findSensitiveData, SENSITIVE_KINDS, type SensitiveKind } from './sensitive';

export const WARNING_WORDS = ['without-subject', 'sensitive-data', 'external-recipients', 'mail-tips', 'visible-recipients', 'without-attachment'] as const;
export type WarningWord = (typeof WARNING_WORDS)[number];

/** The warnings of one send; a member is present only when its check warned. */
export interface PreSendWarnings {
  'without-subject'?: true;
  'sensitive-data'?: SensitiveKind[];
  'external-recipients'?: string[];
  'mail-tips'?: MailTips;
  'visible-recipients'?: number;
  'without-attachment'?: true;
}

/** What the checks read of the settings and the interface. */
export interface CheckOptions {
  warnExternalRecipients: boolean;
  attachmentReminder: boolean;
  keywords: readonly string[];
  /** The forward divider of the interface language, which ends the writer's own text. */
  forwardDivider: string;
  /** The server's tips for the recipients, or null (raced and cleaned by the caller). */
  mailTips?: (recipients: string[], estimatedSize: number) => Promise<MailTips | null>;
}

/** The words whose check warned, in the order of the section. */
export function activeWords(warnings: PreSendWarnings | null): WarningWord[] {
  return warnings ? WARNING_WORDS.filter((w) => warnings[w] !== undefined) : [];
}

/** The active words followed by the confirmed ones, once each, joined by blanks. */
export function confirmationValue(active: readonly string[], confirmed: readonly string[]): string {
  return [...new Set([...active, ...confirmed])].join(' ');
}

// The domains of the account's sending addresses.
function ownDomains(account: ComposeAccount): string[] {
  return [account.email, ...account.aliases.map((a) => a.address)].map((a) => a.slice(a.lastIndexOf('@') + 1)).filter((d) => d !== '');
}

const recipientsOf = (f: ComposeFields): string[] => [...f.to, ...f.cc, ...f.bcc];

// The last answer of a check over a long body, kept with what it was asked: sending again once
// the warnings were answered (a subject added, a recipient changed) finds the body as it was and
// its answer at once. Strings compare by their text.
function lastAnswer<K extends readonly (string | boolean)[], V>(compute: (...key: K) => V): (...key: K) => V {
  let asked: K | null = null;
  let answer: V;
  return (...key) => {
    if (asked === null || key.some((part, i) => part !== asked![i])) {
      answer = compute(...key);
      asked = key;
    }
    return answer;
  };
}

// No number runs across a line feed, so the subject and the body are searched apart, and the body
// line by line, again only where it changed.
const bodySensitiveData = lastAnswer(createLineSearch());

// A missing account (removed meanwhile) finds no external recipient and reports every kind.
export function sensitiveKinds(fields: ComposeFields, account: ComposeAccount | undefined): SensitiveKind[] {
  const socialSecurity = account?.type !== 'mssante';
  const found = new Set([...findSensitiveData(fields.subject, socialSecurity), ...bodySensitiveData(fields.bodyText, socialSecurity)]);
  return SENSITIVE_KINDS.filter((k) => found.has(k));
}

export function externalOf(fields: ComposeFields, account: ComposeAccount | undefined, options: CheckOptions): string[] {
  if (!options.warnExternalRecipients || !account) return [];
  return [...new Set(externalRecipients(recipientsOf(fields), ownDomains(account)))];
}

// The body's own text is searched again only where it changed.
const searchMentions = createMentionSearch();
const bodyMentions = lastAnswer((isHtml: boolean, body: string, divider: string, keywords: string) => {
  const own = ownText(isHtml ? { isHtml, bodyHtml: body, bodyText: '' } : { isHtml, bodyHtml: '', bodyText: body }, divider);
  return searchMentions(own, keywords === '' ? [] : keywords.split('\n'));
});

export function mentionsMissingAttachment(fields: ComposeFields, options: CheckOptions): boolean {
  if (!options.attachmentReminder || fields.attachments.length > 0) return false;
  if (mentionMatcher(options.keywords)(fields.subject)) return true;
  return bodyMentions(fields.isHtml, fields.isHtml ? fields.bodyHtml : fields.bodyText, options.forwardDivider, options.keywords.join('\n'));
}

/** The addresses sent to the mail tips: the part in angle brackets, else the whole text. */
export const tipAddresses = (fields: ComposeFields): string[] => recipientsOf(fields).map((r) => splitAddress(r).address).filter((a) => a !== '');

/** Runs the checks not confirmed, in order; answers the warnings (empty when none warned). */
export async function runPreSendChecks(fields: ComposeFields, account: ComposeAccount | undefined, confirmed: ReadonlySet<string>, options: CheckOptions): Promise<PreSendWarnings> {
  const w: PreSendWarnings = {};
  const skip = (word: WarningWord): boolean => confirmed.has(word);
  // The server is asked first: the checks in the page run while its answer travels.
  const recipients = !skip('mail-tips') && options.mailTips ? tipAddresses(fields) : [];
  const tips = recipients.length && options.mailTips ? options.mailTips(recipients, estimatedSize(fields)) : null;
  if (!skip('without-subject') && fields.subject.trim() === '') w['without-subject'] = true;
  if (!skip('sensitive-data')) {
    const kinds = sensitiveKinds(fields, account);
    if (kinds.length) w['sensitive-data'] = kinds;
  }
  if (!skip('external-recipients')) {
    const external = externalOf(fields, account, options);
    if (external.length) w['external-recipients'] = external;
  }
  if (!skip('visible-recipients')) {
    const n = visibleRecipientWarning(fields.to, fields.cc);
    if (n > 0) w['visible-recipients'] = n;
  }
  if (!skip('without-attachment') && mentionsMissingAttachment(fields, options)) w['without-attachment'] = true;
  const answered = tips ? await tips : null;
  if (answered) w['mail-tips'] = answered;
  return w;
}

/**
 * The quick reply's checks, without confirmations and without the subject: the first that warns
 * stops the send, and its warning alone is answered; null when all passed.
 */
export async function firstQuickReplyWarning(fields: ComposeFields, account: ComposeAccount | undefined, options: CheckOptions): Promise<PreSendWarnings | null> {
  const all = new Set<string>(WARNING_WORDS);
  for (const word of WARNING_WORDS) {
    if (word === 'without-subject') continue;
    all.delete(word);
    const w = await runPreSendChecks(fields, account, all, options);
    all.add(word);
    if (w[word] !== undefined) return { [word]: w[word] } as PreSendWarnings;
  }
  return null;
}
