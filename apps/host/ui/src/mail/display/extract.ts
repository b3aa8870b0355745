// The links and addresses of a message, as the link panel lists them, and what opening one
// does. Anchors are read from the body's tags; text bodies give their http(s) URLs and addresses.
import { isValidAddress } from '../format/addresses';
import { decodeDomain, isInternationalDomain } from '../format/punycode';
import { cleanUrl } from './links';
import { attribute, rewriteTags } from './markup';
import { decodeReferences, hasCredentials, urlHost } from './url';

export const MAX_LINKS = 100;

export interface LinkRecord {
  readonly url: string;
  readonly host: string;
  readonly secure: boolean;
  readonly credentials: boolean;
  readonly international: boolean;
  readonly text: string;
  /** The domain the text shows when it names another one. */
  readonly shownHost?: string;
}

export interface EmailLinkRecord {
  readonly address: string;
  readonly subject: string;
  readonly text: string;
  /** The address the text shows when it is another one. */
  readonly shownAddress?: string;
}

export interface ExtractedLinks {
  readonly links: readonly LinkRecord[];
  readonly emailLinks: readonly EmailLinkRecord[];
}

const collapse = (text: string): string => text.replace(/\s+/g, ' ').trim();

/** The domain a link's text names, when the text is a domain name (optionally with scheme and path). */
export function textDomain(text: string): string | null {
  // A domain with a path is short; a long text is not one (and is not worth a backtracking match).
  if (text.length > 2048) return null;
  const m = /^(?:[a-z][a-z0-9+.-]*:\/\/)?((?:[\p{L}\p{M}\p{N}-]+\.)+(?:\p{L}{2,63}|xn--[a-z0-9-]+))\.?(?:[/?#:]\S*)?$/iu.exec(text.trim());
  return m ? m[1]!.toLowerCase() : null;
}

const bare = (domain: string): string => decodeDomain(domain.toLowerCase()).replace(/^www\./, '');
const within = (a: string, b: string): boolean => a === b || a.endsWith(`.${b}`);

/** The shown domain when it is neither the host nor related to it by subdomain. */
export function shownHostFor(text: string, host: string): string | undefined {
  const shown = textDomain(text);
  if (shown === null) return undefined;
  const s = bare(shown);
  const h = bare(host);
  return within(s, h) || within(h, s) ? undefined : decodeDomain(shown);
}

function linkRecord(url: string, text: string): LinkRecord | null {
  if (!/^https?:\/\//i.test(url)) return null;
  const host = urlHost(url);
  if (host === '') return null;
  const record: LinkRecord = {
    url,
    host,
    secure: /^https:/i.test(url),
    credentials: hasCredentials(url),
    international: isInternationalDomain(host),
    text: text === '' ? url : text,
  };
  const shownHost = shownHostFor(record.text, host);
  return shownHost === undefined ? record : { ...record, shownHost };
}

function emailRecord(href: string, text: string): EmailLinkRecord | null {
  const rest = href.replace(/^mailto:/i, '');
  const q = rest.indexOf('?');
  let address: string;
  try {
    address = decodeURIComponent(q < 0 ? rest : rest.slice(0, q)).trim();
  } catch {
    return null;
  }
  if (!isValidAddress(address)) return null;
  let subject = '';
  if (q >= 0) {
    for (const pair of rest.slice(q + 1).split('&')) {
      const [name, value = ''] = pair.split('=');
      if (name?.toLowerCase() !== 'subject') continue;
      try {
        subject = decodeURIComponent(value.replace(/\+/g, '%20'));
      } catch {
        subject = value;
      }
      break;
    }
  }
  subject = subject.replace(/[\r\n]+/g, ' ').slice(0, 500);
  const shown = text.trim();
  const record: EmailLinkRecord = { address, subject, text: shown === '' ? address : shown };
  return isValidAddress(shown) && shown.toLowerCase() !== address.toLowerCase() ? { ...record, shownAddress: shown } : record;
}

class Collector {
  readonly links: LinkRecord[] = [];
  readonly emailLinks: EmailLinkRecord[] = [];
  private readonly byUrl = new Map<string, number>();
  private readonly byAddress = new Set<string>();

  addLink(record: LinkRecord | null): void {
    if (record === null) return;
    const known = this.byUrl.get(record.url);
    if (known !== undefined) {
      // A later text that shows another domain still warns.
      const first = this.links[known]!;
      if (first.shownHost === undefined && record.shownHost !== undefined) this.links[known] = { ...first, shownHost: record.shownHost };
      return;
    }
    if (this.links.length >= MAX_LINKS) return;
    this.byUrl.set(record.url, this.links.length);
    this.links.push(record);
  }

  addEmail(record: EmailLinkRecord | null): void {
    if (record === null || this.emailLinks.length >= MAX_LINKS) return;
    const key = `${record.address.toLowerCase()}\n${record.subject}`;
    if (this.byAddress.has(key)) return;
    this.byAddress.add(key);
    this.emailLinks.push(record);
  }
}

/** The text of an anchor's content: tags removed, references decoded, blanks collapsed. */
function anchorText(inner: string): string {
  return collapse(decodeReferences(inner.replace(/<[^>]*>?/g, ' ').replace(/<!--[\s\S]*?-->/g, ' ')));
}

/** Links and address links of an HTML body, in document order. */
export function extractFromHtml(html: string): ExtractedLinks {
  const found = new Collector();
  const open: Array<{ href: string; contentStart: number }> = [];
  const flush = (end: number): void => {
    const a = open.pop();
    if (!a) return;
    const text = anchorText(html.slice(a.contentStart, end));
    const url = cleanUrl(a.href);
    if (/^mailto:/i.test(url)) found.addEmail(emailRecord(url, text));
    else found.addLink(linkRecord(url, text));
  };
  rewriteTags(html, (tag) => {
    if (tag.name !== 'a') return null;
    // An anchor ends at its end tag or at the next anchor (which closes it in the browser).
    if (open.length > 0) flush(tag.start);
    if (!tag.closing) {
      const href = attribute(tag, 'href') ?? attribute(tag, 'xlink:href');
      if (href) open.push({ href: href.raw, contentStart: tag.end });
    }
    return null;
  }, { rawText: true });
  if (open.length > 0) flush(html.length);
  return { links: found.links, emailLinks: found.emailLinks };
}

/** Links and addresses of a text body. */
export function extractFromText(text: string): ExtractedLinks {
  const found = new Collector();
  for (const m of text.matchAll(/(?<![a-z])https?:\/\/[^\s<>"']+/gi)) {
    const url = cleanUrl(m[0].replace(/[.,;:!?]+$/, ''));
    found.addLink(linkRecord(url, url));
  }
  for (const m of text.matchAll(/(?<![^\s@<>"(),;:\\[\]])[^\s@<>"(),;:\\[\]]+@[^\s@<>"(),;:\\[\]]+/g)) {
    const address = m[0].replace(/[.,;:!?]+$/, '');
    if (isValidAddress(address)) found.addEmail({ address, subject: '', text: address });
  }
  return { links: found.links, emailLinks: found.emailLinks };
}

/** Whether a link is suspicious enough to count in the panel and to ask before opening. */
export function isRiskyLink(link: LinkRecord): boolean {
  return link.credentials || link.shownHost !== undefined || !link.secure || link.international;
}

export type LinkOpening =
  | { readonly kind: 'refuse' }
  | { readonly kind: 'confirm' }
  | { readonly kind: 'open'; readonly url: string };

/** What "message.link.open" does with a link of the panel. */
export function linkOpening(link: LinkRecord): LinkOpening {
  if (link.credentials) return { kind: 'refuse' };
  if (link.shownHost !== undefined || !link.secure || link.international) return { kind: 'confirm' };
  return { kind: 'open', url: link.url };
}

/**
 * The link a click inside the body leads to, for the leaving dialog: only one of the message's
 * own links, never one with credentials, and only when body links are clickable.
 */
export function linkForBodyClick(links: readonly LinkRecord[], url: string, clickable: boolean): number | null {
  if (!clickable) return null;
  const index = links.findIndex((l) => l.url === url);
  if (index < 0 || links[index]!.credentials) return null;
  return index;
}
