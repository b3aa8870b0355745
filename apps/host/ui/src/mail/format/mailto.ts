// mailto: URLs (RFC 6068) handed to the composer.

import { isValidAddress } from './addresses.js';
import { cleanHeaderText } from './build.js';

/** A mailto: link's fields, ready for the composer. */
export interface MailtoFields {
  readonly to: string[];
  readonly cc: string[];
  readonly bcc: string[];
  readonly subject: string;
  readonly body: string;
  readonly inReplyTo: string;
  readonly hiddenRecipients: boolean;
}

const MAX_INPUT = 200_000;
const MAX_LIST = 50;

function percentDecode(text: string): string | null {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

function addressesOf(decoded: string): string[] {
  const out: string[] = [];
  for (const piece of decoded.split(',')) {
    const a = piece
      .replace(/\r\n|\r|\n/g, ' ')
      .replace(/[\u0000-\u001f\u007f]/g, '')
      .trim();
    if (a !== '' && a.length <= 320 && isValidAddress(a)) out.push(a);
  }
  return out;
}

/**
 * Parses a mailto: URL. Returns null when it is not one, when it is too long, or when every
 * field is empty. Undecodable values are skipped. Never throws.
 */
export function parseMailto(url: string): MailtoFields | null {
  if (url.length > MAX_INPUT) return null;
  const text = url.replace(/[\t\r\n]/g, '');
  if (!/^mailto:/i.test(text)) return null;
  const rest = text.slice(7);
  const q = rest.indexOf('?');
  const path = q < 0 ? rest : rest.slice(0, q);
  const query = q < 0 ? '' : rest.slice(q + 1);
  const to: string[] = [];
  const cc: string[] = [];
  const bcc: string[] = [];
  let subject = '';
  let body = '';
  let inReplyTo = '';
  const pathText = percentDecode(path);
  if (pathText !== null) to.push(...addressesOf(pathText));
  for (const pair of query.split('&')) {
    if (pair === '') continue;
    const eq = pair.indexOf('=');
    const name = (eq < 0 ? pair : pair.slice(0, eq)).toLowerCase();
    const value = percentDecode(eq < 0 ? '' : pair.slice(eq + 1));
    if (value === null) continue;
    if (name === 'to') to.push(...addressesOf(value));
    else if (name === 'cc') cc.push(...addressesOf(value));
    else if (name === 'bcc') bcc.push(...addressesOf(value));
    else if (name === 'subject') subject = cleanHeaderText(value).slice(0, 500);
    else if (name === 'body') {
      body = value
        .replace(/[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/g, '')
        .replace(/\r\n|\r/g, '\n')
        .slice(0, 100_000);
    } else if (name === 'in-reply-to') inReplyTo = cleanHeaderText(value).slice(0, 500);
  }
  const seen = new Set<string>();
  const keep = (list: string[]): string[] =>
    list
      .filter((a) => {
        const k = a.toLowerCase();
        if (seen.has(k)) return false;
        seen.add(k);
        return true;
      })
      .slice(0, MAX_LIST);
  // Order matters: an address in To leaves Cc and Bcc, one in Cc leaves Bcc.
  const toList = keep(to);
  const ccList = keep(cc);
  const bccList = keep(bcc);
  if (toList.length + ccList.length + bccList.length === 0 && subject === '' && body === '' && inReplyTo === '') {
    return null;
  }
  return {
    to: toList,
    cc: ccList,
    bcc: bccList,
    subject,
    body,
    inReplyTo,
    hiddenRecipients: bccList.length > 0,
  };
}
