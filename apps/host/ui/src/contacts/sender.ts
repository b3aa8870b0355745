// Contact values drawn from a received message: the sender's name split into given and family
// names, and what the signature block tells (phones, website, postal address, job title).
import { parseAddressText } from './model';

export interface SenderValues {
  displayName: string;
  address: string;
  givenName?: string;
  familyName?: string;
  phones: string[];
  website?: string;
  street?: string;
  postalCode?: string;
  locality?: string;
  jobTitle?: string;
}

// Words in capitals are the family name when others are not; else the last word is.
export function splitPersonName(name: string): { givenName?: string; familyName?: string } {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (!words.length) return {};
  const caps = (w: string) => /^\p{Lu}{2,}$/u.test(w.replace(/[-'’]/g, ''));
  const upper = words.filter(caps);
  if (upper.length && upper.length < words.length) {
    return { givenName: words.filter((w) => !caps(w)).join(' '), familyName: upper.join(' ') };
  }
  if (words.length === 1) return { familyName: words[0] };
  return { givenName: words.slice(0, -1).join(' '), familyName: words[words.length - 1] };
}

const SOCIAL_OR_MEETING = /(?:linkedin|twitter|x\.com|facebook|instagram|youtube|tiktok|zoom\.us|teams\.microsoft|meet\.google|webex|jit\.si|whereby)/i;
const PHONE = /(?:\+\d{1,3}[\s.-]?)?(?:\(?\d{1,4}\)?[\s.-]?){2,}\d{2,4}/g;
const RULE = /^[-_=*–—]{6,}$/;

export function senderValues(senderText: string, messageText: string | null): SenderValues | null {
  const parsed = parseAddressText(senderText);
  if (!parsed) return null;
  const name = parsed.name && parsed.name !== parsed.address ? parsed.name : null;
  const values: SenderValues = { displayName: name ?? parsed.address, address: parsed.address, phones: [], ...(name ? splitPersonName(name) : {}) };
  if (!messageText || !name) return values;
  const lines = messageText.split(/\r\n|\r|\n/);
  const quoted = lines.findIndex((l) => l.trimStart().startsWith('>'));
  const head = quoted < 0 ? lines : lines.slice(0, quoted);
  const lower = name.toLowerCase();
  let at = -1;
  head.forEach((l, i) => {
    if (l.toLowerCase().includes(lower) && l.trim().length <= name.length + 20) at = i;
  });
  if (at < 0) return values;
  const block: string[] = [];
  for (const l of head.slice(at + 1)) {
    const t = l.trim();
    if (RULE.test(t)) break;
    if (t) block.push(t);
    if (block.length >= 12) break;
  }
  for (let i = 0; i < block.length; i++) {
    const line = block[i] ?? '';
    for (const m of line.match(PHONE) ?? []) {
      const digits = m.replace(/\D/g, '');
      if (digits.length >= 9 && digits.length <= 15 && !values.phones.some((p) => p.replace(/\D/g, '') === digits)) values.phones.push(m.trim());
    }
    const link = /(?:https?:\/\/|www\.)[^\s<>"]+/i.exec(line)?.[0];
    if (link && !values.website && !SOCIAL_OR_MEETING.test(link)) values.website = /^https?:\/\//i.test(link) ? link : `https://${link}`;
    const postal = /^(.*?)(?:,\s*|\s+|^)(\d{5})(?:\s+(\p{L}[\p{L}\s'-]*))?$/u.exec(line);
    if (postal && !values.postalCode) {
      values.postalCode = postal[2];
      const town = postal[3]?.trim() || (/^\p{L}[\p{L}\s'-]*$/u.test(block[i + 1] ?? '') ? block[i + 1] : undefined);
      if (town) values.locality = town;
      const street = (postal[1] ?? '').replace(/[,\s]+$/, '').trim();
      if (street) values.street = street;
    }
  }
  const title = block.find((l) => l.length <= 60 && !/\d|@|https?:|www\./i.test(l) && l !== values.locality);
  if (title) values.jobTitle = title;
  return values;
}
