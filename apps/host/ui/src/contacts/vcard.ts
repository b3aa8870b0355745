// vCard 2.1, 3.0 and 4.0 reading (quoted-printable included) and vCard 3.0 writing.
import { foldLine, splitUnescaped, unescapeText } from '../calendar/ical';
import { birthdayLine, normalisePostalAddress, parseBirthday, photoFromBase64, checkPhoto } from './model';
import type { ContactRecord } from './model';

// A card as read from a file, before it becomes a stored contact: the contact's own fields,
// without what the address book adds (id, groups, source and synchronisation state).
export type ParsedCard = Omit<ContactRecord, 'id' | 'groupIds' | 'source' | 'carddavHref' | 'carddavEtag' | 'carddavDirty'> & {
  categories: string[];
  uid?: string;
};

interface VLine {
  prop: string;
  params: string[];
  value: string;
}

function param(line: VLine, name: string): string | null {
  for (const p of line.params) {
    const eq = p.indexOf('=');
    if (eq >= 0 && p.slice(0, eq).trim().toUpperCase() === name) return p.slice(eq + 1).trim();
  }
  return null;
}

function isQuotedPrintable(params: string[]): boolean {
  return params.some((p) => {
    const u = p.trim().toUpperCase();
    return u === 'QUOTED-PRINTABLE' || u === 'ENCODING=QUOTED-PRINTABLE';
  });
}

function splitName(name: string): { prop: string; params: string[] } {
  const pieces = name.split(';');
  const head = pieces[0] ?? '';
  return { prop: head.slice(head.lastIndexOf('.') + 1).trim().toUpperCase(), params: pieces.slice(1) };
}

function decodeQuotedPrintable(text: string, charset: string): string {
  const bytes: number[] = [];
  for (let i = 0; i < text.length; i++) {
    const c = text[i] ?? '';
    const hex = text.slice(i + 1, i + 3);
    if (c === '=' && /^[0-9A-Fa-f]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 2;
    } else {
      const enc = new TextEncoder().encode(c);
      bytes.push(...enc);
    }
  }
  try {
    return new TextDecoder(charset || 'utf-8').decode(Uint8Array.from(bytes));
  } catch {
    return new TextDecoder('utf-8').decode(Uint8Array.from(bytes));
  }
}

// vCard text values are escaped as iCalendar ones are.
export const unescapeVcard = unescapeText;

function logicalLines(text: string): string[] {
  const raw = text.replace(/^\uFEFF/, '').split(/\r\n|\r|\n/);
  const out: string[] = [];
  for (const line of raw) {
    const prev = out[out.length - 1];
    if (prev !== undefined && (line.startsWith(' ') || line.startsWith('\t'))) {
      out[out.length - 1] = prev + line.slice(1);
    } else if (prev !== undefined && prev.endsWith('=') && isQuotedPrintable(splitName(prev.slice(0, prev.indexOf(':'))).params)) {
      out[out.length - 1] = prev.slice(0, -1) + line;
    } else out.push(line);
  }
  return out;
}

const IGNORED_TYPES = new Set(['internet', 'pref', 'voice', 'x400']);

function labelOf(line: VLine): string | null {
  const types: string[] = [];
  for (const p of line.params) {
    const eq = p.indexOf('=');
    if (eq >= 0 && p.slice(0, eq).trim().toUpperCase() === 'TYPE') types.push(...p.slice(eq + 1).split(','));
    else if (eq < 0 && !isQuotedPrintable([p])) types.push(p);
  }
  for (const t of types) {
    const v = t.replace(/"/g, '').trim().toLowerCase();
    if (v && !IGNORED_TYPES.has(v)) return v;
  }
  return null;
}

function cardFrom(lines: VLine[]): ParsedCard | null {
  const card: ParsedCard = { displayName: '', emails: [], phones: [], categories: [] };
  let fn = '';
  let fromN = '';
  let seenUrl = false;
  let seenAdr = false;
  let seenPhoto = false;
  for (const line of lines) {
    const text = unescapeVcard(line.value).trim();
    const pieces = splitUnescaped(line.value, ';').map((p) => unescapeVcard(p).trim());
    switch (line.prop) {
      case 'FN':
        fn = text;
        break;
      case 'N': {
        const [family, given, , prefix, suffix] = pieces;
        if (family) card.familyName = family;
        if (given) card.givenName = given;
        if (prefix) card.namePrefix = prefix;
        if (suffix) card.nameSuffix = suffix;
        fromN = pieces.filter(Boolean).join(' ');
        break;
      }
      case 'NICKNAME':
        if (text) card.nickname = text;
        break;
      case 'TITLE':
        if (text) card.jobTitle = text;
        break;
      case 'URL':
        if (!seenUrl && text) {
          card.website = text;
          seenUrl = true;
        }
        break;
      case 'ADR':
        if (!seenAdr) {
          seenAdr = true;
          const a = normalisePostalAddress({
            street: pieces.slice(0, 3).filter(Boolean).join('\n'),
            locality: pieces[3] ?? '',
            region: pieces[4] ?? '',
            postalCode: pieces[5] ?? '',
            country: pieces[6] ?? '',
          });
          if (a) card.postalAddress = a;
        }
        break;
      case 'PHOTO':
        if (!seenPhoto) {
          seenPhoto = true;
          const enc = (param(line, 'ENCODING') ?? '').toLowerCase();
          const photo = line.value.trim().startsWith('data:')
            ? checkPhoto(line.value.trim())
            : enc === 'b' || enc === 'base64' || line.params.some((p) => p.trim().toUpperCase() === 'BASE64')
              ? photoFromBase64(line.value)
              : null;
          if (photo) card.photo = photo;
        }
        break;
      case 'EMAIL':
        if (text) card.emails.push({ address: text, label: labelOf(line) });
        break;
      case 'TEL':
        if (text) card.phones.push({ number: text, label: labelOf(line) });
        break;
      case 'ORG': {
        const [org, ...rest] = pieces;
        if (org) card.organization = org;
        const dept = rest.filter(Boolean).join(', ');
        if (dept) card.department = dept;
        break;
      }
      case 'NOTE':
        if (text) card.notes = text;
        break;
      case 'CATEGORIES':
        for (const c of splitUnescaped(line.value, ',')) {
          const v = unescapeVcard(c).trim();
          if (v && !card.categories.some((x) => x.toLowerCase() === v.toLowerCase())) card.categories.push(v);
        }
        break;
      case 'BDAY': {
        const b = parseBirthday(text, param(line, 'X-APPLE-OMIT-YEAR'));
        if (b) card.birthday = b;
        break;
      }
      case 'UID':
        if (text) card.uid = text;
        break;
    }
  }
  card.displayName = fn || fromN;
  if (card.familyName && card.familyName === card.displayName && !card.givenName) delete card.familyName;
  if (!card.displayName && !card.emails.length && !card.phones.length && !card.organization) return null;
  return card;
}

export function readVcards(text: string): ParsedCard[] {
  const cards: ParsedCard[] = [];
  let current: VLine[] | null = null;
  for (const raw of logicalLines(text)) {
    const colon = raw.indexOf(':');
    if (colon < 0) continue;
    const { prop, params } = splitName(raw.slice(0, colon));
    let value = raw.slice(colon + 1);
    if (prop === 'BEGIN' && value.trim().toUpperCase() === 'VCARD') {
      current = [];
      continue;
    }
    if (prop === 'END' && value.trim().toUpperCase() === 'VCARD') {
      const card = current ? cardFrom(current) : null;
      if (card) cards.push(card);
      current = null;
      continue;
    }
    if (!current) continue;
    if (isQuotedPrintable(params)) {
      const charset = params.map((p) => /^CHARSET=(.*)$/i.exec(p.trim())?.[1]).find(Boolean) ?? 'utf-8';
      value = decodeQuotedPrintable(value, charset);
    }
    current.push({ prop, params, value });
  }
  return cards;
}

export function isVcardText(text: string): boolean {
  return /^\s*BEGIN:VCARD/im.test(text.replace(/^\uFEFF/, ''));
}

export function escapeVcard(v: string): string {
  return v.replace(/\\/g, '\\\\').replace(/\r\n|\r|\n/g, '\\n').replace(/,/g, '\\,').replace(/;/g, '\\;');
}

export function writeVcard(c: ContactRecord, groupNames: string[] = []): string {
  const e = escapeVcard;
  const lines = ['BEGIN:VCARD', 'VERSION:3.0', `FN:${e(c.displayName)}`];
  const parts = [c.familyName, c.givenName, c.namePrefix, c.nameSuffix];
  lines.push(
    parts.some(Boolean)
      ? `N:${e(c.familyName ?? '')};${e(c.givenName ?? '')};;${e(c.namePrefix ?? '')};${e(c.nameSuffix ?? '')}`
      : `N:${e(c.displayName)};;;;`,
  );
  if (c.nickname) lines.push(`NICKNAME:${e(c.nickname)}`);
  for (const m of c.emails) lines.push(`EMAIL${m.label ? `;TYPE=${m.label.toUpperCase()}` : ''}:${e(m.address)}`);
  for (const p of c.phones) lines.push(`TEL${p.label ? `;TYPE=${p.label.toUpperCase()}` : ''}:${e(p.number)}`);
  if (c.organization || c.department) lines.push(`ORG:${e(c.organization ?? '')};${e(c.department ?? '')}`);
  if (c.jobTitle) lines.push(`TITLE:${e(c.jobTitle)}`);
  if (c.website) lines.push(`URL:${e(c.website)}`);
  const a = c.postalAddress;
  if (a) lines.push(`ADR:;;${e(a.street)};${e(a.locality)};${e(a.region)};${e(a.postalCode)};${e(a.country)}`);
  if (c.notes) lines.push(`NOTE:${e(c.notes)}`);
  if (groupNames.length) lines.push(`CATEGORIES:${groupNames.map(e).join(',')}`);
  if (c.birthday) lines.push(birthdayLine(c.birthday));
  const photo = c.photo ? /^data:image\/([a-z0-9.+-]+);base64,(.*)$/is.exec(c.photo) : null;
  if (photo) lines.push(`PHOTO;ENCODING=b;TYPE=${(photo[1] ?? '').toUpperCase()}:${photo[2] ?? ''}`);
  lines.push(`UID:${e(c.id)}`, 'END:VCARD');
  return lines.map(foldLine).join('\r\n');
}

export function writeVcards(contacts: ContactRecord[], groupNamesOf: (c: ContactRecord) => string[] = () => []): string {
  return contacts.map((c) => writeVcard(c, groupNamesOf(c))).join('\r\n');
}
