// Redirecting a message as it is: the recipients as typed, and the raw message with a
// Resent-* block in front, the delivery headers dropped and CR LF line ends.

export const REDIRECT_MAX_RECIPIENTS = 50;

/** A redirect that cannot be built; the message is the French text shown. */
export class RedirectError extends Error {
  override readonly name = 'RedirectError';
  constructor(readonly reason: 'encoding' | 'headers' | 'address', message: string) {
    super(message);
  }
}

const ADDRESS = /^[\x21-\x7e]+$/;
const FORBIDDEN = /[\s<>"',;()[\]\\]/;

function validAddress(a: string): boolean {
  if (!ADDRESS.test(a) || FORBIDDEN.test(a)) return false;
  const at = a.lastIndexOf('@');
  if (at <= 0 || a.indexOf('@') !== at) return false;
  const domain = a.slice(at + 1);
  return /^[^.]+(\.[^.]+)+$/.test(domain);
}

/** The recipients typed (commas, semicolons or line feeds between), or null when refused. */
export function parseRedirectRecipients(text: string): string[] | null {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const piece of text.split(/[,;\n]/)) {
    const trimmed = piece.trim();
    if (trimmed === '') continue;
    const angled = /<([^<>]*)>/.exec(trimmed);
    const address = (angled ? angled[1]! : trimmed).trim();
    if (!validAddress(address)) return null;
    const key = address.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(address);
  }
  return out.length >= 1 && out.length <= REDIRECT_MAX_RECIPIENTS ? out : null;
}

const DROPPED = /^(return-path|delivered-to|x-original-to|bcc)[ \t]*:/i;

export interface RedirectInput {
  raw: Uint8Array;
  from: string;
  recipients: readonly string[];
  now: Date;
  /** The new Message-ID, angle brackets included. */
  messageId: string;
}

/** The new Message-ID of a redirect: "<redirect_" a UUID "@" the account's domain ">". */
export function redirectMessageId(uuid: string, accountAddress: string): string {
  return `<redirect_${uuid}@${accountAddress.slice(accountAddress.lastIndexOf('@') + 1)}>`;
}

/** The message to hand to `sendRaw`, or a RedirectError. */
export function buildRedirect(input: RedirectInput): string {
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(input.raw);
  } catch {
    throw new RedirectError('encoding', 'Source du message non UTF-8 : redirection impossible sans la modifier.');
  }
  const normalised = text.replace(/\r\n|\r|\n/g, '\r\n');
  const end = normalised.indexOf('\r\n\r\n');
  if (end <= 0) throw new RedirectError('headers', 'Source du message sans en-têtes.');
  const header = normalised.slice(0, end).split('\r\n');
  const body = normalised.slice(end + 4);
  const kept: string[] = [];
  let dropping = false;
  for (const line of header) {
    if (/^[ \t]/.test(line)) {
      if (!dropping) kept.push(line);
      continue;
    }
    dropping = DROPPED.test(line);
    if (!dropping) kept.push(line);
  }
  const ascii = (v: string) => ADDRESS.test(v) && !/[\r\n]/.test(v);
  if (!ascii(input.from) || !ascii(input.messageId) || !input.recipients.every((r) => validAddress(r))) {
    throw new RedirectError('address', 'En-tête de redirection invalide (adresse internationalisée ou caractère interdit).');
  }
  const resent = [
    `Resent-From: ${input.from}`,
    `Resent-To: ${input.recipients.join(',\r\n ')}`,
    `Resent-Date: ${input.now.toUTCString()}`,
    `Resent-Message-ID: ${input.messageId}`,
  ];
  return `${[...resent, ...kept].join('\r\n')}\r\n\r\n${body}`;
}
