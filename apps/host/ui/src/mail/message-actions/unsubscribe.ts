// Where an unsubscribe request goes, read from the message's List-Unsubscribe header: a web page
// (http or https, no credentials, passing the link checks) or a valid mail address. The first
// usable target in the header's order wins, web before mail when both are usable.
import { isValidAddress, parseMailto } from '../format';

export type UnsubscribeTarget = { kind: 'web'; url: string; host: string } | { kind: 'mail'; address: string; subject: string; body: string };

/** The checks a link passes before it is opened (the body links' checks); true to allow. */
export type LinkCheck = (url: URL) => boolean;

function webTarget(text: string, check: LinkCheck): UnsubscribeTarget | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  if (url.username !== '' || url.password !== '' || url.hostname === '' || !check(url)) return null;
  return { kind: 'web', url: url.href, host: url.hostname };
}

function mailTarget(text: string): UnsubscribeTarget | null {
  const link = parseMailto(text);
  const address = link?.to.length === 1 ? link.to[0]! : '';
  if (!link || !isValidAddress(address)) return null;
  return { kind: 'mail', address, subject: link.subject || 'unsubscribe', body: link.body };
}

/** The targets in the header's angle brackets, checked; web first, then mail; null when none. */
export function unsubscribeTarget(header: string | null | undefined, check: LinkCheck): UnsubscribeTarget | null {
  const entries = [...(header ?? '').matchAll(/<([^<>]*)>/g)].map((m) => m[1]!.trim());
  for (const e of entries) {
    const web = webTarget(e, check);
    if (web) return web;
  }
  for (const e of entries) {
    const mail = mailTarget(e);
    if (mail) return mail;
  }
  return null;
}
