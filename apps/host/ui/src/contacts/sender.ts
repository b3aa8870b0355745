// Contact values drawn from a received message, as contact form values: the sender's name split
// into given and family names, and what the signature block tells (phones, website, postal
// address, job title).
import { findMeetingLink } from '../dates/meeting';
import { emptyContactForm } from './form';
import type { ContactFormValues } from './form';
import { parseAddressText } from './model';

// Words in capitals are the family name when others are not; else the last word is.
export function splitPersonName(name: string): { givenName: string; familyName: string } {
  const words = name.trim().split(/\s+/).filter(Boolean);
  const caps = (w: string) => /^\p{Lu}{2,}$/u.test(w.replace(/[-'’]/g, ''));
  const upper = words.filter(caps);
  if (upper.length && upper.length < words.length) {
    return { givenName: words.filter((w) => !caps(w)).join(' '), familyName: upper.join(' ') };
  }
  return { givenName: words.slice(0, -1).join(' '), familyName: words[words.length - 1] ?? '' };
}

const SOCIAL = /(?:^|\.)(?:linkedin\.com|twitter\.com|x\.com|facebook\.com|fb\.com|instagram\.com|youtube\.com|youtu\.be|tiktok\.com|mastodon\.social|bsky\.app|threads\.net|viadeo\.com)$/;

// The signature's website: not a social network profile nor a meeting room.
function websiteOf(link: string): string | null {
  const url = /^https?:\/\//i.test(link) ? link : `https://${link}`;
  let host: string;
  try {
    host = new URL(url).hostname.toLowerCase();
  } catch {
    return null;
  }
  return SOCIAL.test(host) || findMeetingLink(url) ? null : url;
}
const PHONE = /(?:\+\d{1,3}[\s.-]?)?(?:\(?\d{1,4}\)?[\s.-]?){2,}\d{2,4}/g;
const RULE = /^[-_=*–—]{6,}$/;

// Null when the sender text holds nothing; never throws.
export function senderValues(senderText: string, messageText: string | null): ContactFormValues | null {
  const parsed = parseAddressText(senderText);
  if (!parsed) return null;
  const name = parsed.name && parsed.name !== parsed.address ? parsed.name : null;
  const values = emptyContactForm();
  values.displayName = name ?? parsed.address;
  values.primaryEmail = parsed.address;
  if (name) Object.assign(values, splitPersonName(name));
  if (messageText && name) readSignature(values, signatureBlock(name, messageText));
  return values;
}

// The up to 12 non-empty lines after the last line naming the sender above the quoted text.
function signatureBlock(name: string, messageText: string): string[] {
  const lines = messageText.split(/\r\n|\r|\n/);
  const quoted = lines.findIndex((l) => l.trimStart().startsWith('>'));
  const head = quoted < 0 ? lines : lines.slice(0, quoted);
  const lower = name.toLowerCase();
  let at = -1;
  head.forEach((l, i) => {
    if (l.toLowerCase().includes(lower) && l.trim().length <= name.length + 20) at = i;
  });
  const block: string[] = [];
  if (at < 0) return block;
  for (const l of head.slice(at + 1)) {
    const t = l.trim();
    if (RULE.test(t)) break;
    if (t) block.push(t);
    if (block.length >= 12) break;
  }
  return block;
}

function readSignature(values: ContactFormValues, block: string[]): void {
  const seen: string[] = [];
  for (let i = 0; i < block.length; i++) {
    const line = block[i] ?? '';
    for (const m of line.match(PHONE) ?? []) {
      const digits = m.replace(/\D/g, '');
      if (digits.length >= 9 && digits.length <= 15 && !seen.includes(digits)) {
        seen.push(digits);
        values.phones.push({ number: m.trim(), label: '' });
      }
    }
    for (const m of values.website ? [] : line.matchAll(/(?:https?:\/\/|www\.)[^\s<>"]+/gi)) {
      // A full stop or comma closing the sentence is not part of the link.
      const website = websiteOf(m[0].replace(/[.,;:!?)]+$/, ''));
      if (website) {
        values.website = website;
        break;
      }
    }
    const postal = /^(.*?)(?:,\s*|\s+|^)(\d{5})(?:\s+(\p{L}[\p{L}\s'-]*))?$/u.exec(line);
    if (postal && !values.addressPostalCode) {
      values.addressPostalCode = postal[2] ?? '';
      const next = block[i + 1] ?? '';
      values.addressLocality = postal[3]?.trim() || (/^\p{L}[\p{L}\s'-]*$/u.test(next) ? next : '');
      values.addressStreet = (postal[1] ?? '').replace(/[,\s]+$/, '').trim();
    }
  }
  const title = block.find((l) => l.length <= 60 && !/\d|@|https?:|www\./i.test(l) && l !== values.addressLocality);
  if (title) values.jobTitle = title;
}
