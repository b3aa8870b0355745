// Contact and group records, their validation, birthdays, postal addresses, photos and
// address texts. Pure functions, callable anywhere in the page.

export interface ContactEmail {
  address: string;
  label: string | null;
}

export interface ContactPhone {
  number: string;
  label: string | null;
}

export interface PostalAddress {
  street: string;
  postalCode: string;
  locality: string;
  region: string;
  country: string;
}

export type ContactSource = 'local' | 'collected' | 'carddav';

export interface ContactRecord {
  id: string;
  displayName: string;
  givenName?: string;
  familyName?: string;
  namePrefix?: string;
  nameSuffix?: string;
  nickname?: string;
  emails: ContactEmail[];
  phones: ContactPhone[];
  organization?: string;
  department?: string;
  jobTitle?: string;
  website?: string;
  notes?: string;
  postalAddress?: PostalAddress;
  photo?: string;
  birthday?: string;
  groupIds: string[];
  source: ContactSource;
  carddavHref?: string;
  carddavEtag?: string;
  carddavDirty?: boolean;
}

export interface ContactGroup {
  id: string;
  name: string;
  contactIds: string[];
  carddavHref?: string;
  carddavEtag?: string;
  carddavDirty?: boolean;
}

export class InvalidContactError extends Error {
  override name = 'InvalidContactError';
}

export class InvalidContactGroupError extends Error {
  override name = 'InvalidContactGroupError';
}

export const CONTACT_MESSAGES = {
  idRequired: 'Identifiant de contact requis.',
  nameRequired: 'Nom du contact requis.',
  badEmail: (a: string) => `Adresse mail invalide : "${a}".`,
  badBirthday: (b: string) => `Anniversaire invalide : "${b}".`,
  groupIdRequired: 'Identifiant de groupe requis.',
  groupNameRequired: 'Nom du groupe requis.',
} as const;

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function isValidEmail(address: string): boolean {
  return EMAIL.test(address.trim());
}

export function sameAddress(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

function daysIn(year: number | null, month: number): number {
  if (month === 2) return year === null || (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

export function isValidBirthday(text: string): boolean {
  const m = /^(?:(\d{4})|-)-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const year = m[1] === undefined ? null : Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (year !== null && year <= 0) return false;
  return month >= 1 && month <= 12 && day >= 1 && day <= daysIn(year, month);
}

// A vCard or CSV birthday value: "YYYY-MM-DD", "--MM-DD" (no year), or null when unreadable.
export function parseBirthday(value: string, omitYear: string | null = null): string | null {
  const v = value.trim().split('T')[0] ?? '';
  let m = /^--(\d{2})-?(\d{2})$/.exec(v);
  if (m) {
    const r = `--${m[1]}-${m[2]}`;
    return isValidBirthday(r) ? r : null;
  }
  m = /^(\d{4})-?(\d{2})-?(\d{2})$/.exec(v);
  if (!m) return null;
  if (m[1] === '0000') return null;
  const noYear = m[1] === '1604' || (omitYear !== null && m[1] === omitYear.trim());
  const r = noYear ? `--${m[2]}-${m[3]}` : `${m[1]}-${m[2]}-${m[3]}`;
  return isValidBirthday(r) ? r : null;
}

export function birthdayLine(birthday: string): string {
  if (birthday.startsWith('--')) return `BDAY;X-APPLE-OMIT-YEAR=1604:1604-${birthday.slice(2)}`;
  return `BDAY:${birthday}`;
}

export interface BirthdayEntry {
  contactId: string;
  displayName: string;
  day: string;
}

// Anniversaries in [from, to) as local days; 29 February falls on 28 February in other years.
export function birthdaysInRange(contacts: ContactRecord[], from: Date, to: Date): BirthdayEntry[] {
  const out: BirthdayEntry[] = [];
  const fromDay = localDay(from);
  const toDay = localDay(to);
  for (const c of contacts) {
    if (!c.birthday || !isValidBirthday(c.birthday)) continue;
    const birthYear = c.birthday.startsWith('--') ? null : Number(c.birthday.slice(0, 4));
    const month = Number(c.birthday.slice(-5, -3));
    const day = Number(c.birthday.slice(-2));
    for (let y = from.getFullYear(); y <= to.getFullYear(); y++) {
      if (birthYear !== null && y < birthYear) continue;
      const d = month === 2 && day === 29 && daysIn(y, 2) === 28 ? 28 : day;
      const text = `${String(y).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
      if (text >= fromDay && text < toDay) out.push({ contactId: c.id, displayName: c.displayName, day: text });
    }
  }
  return out.sort((a, b) => a.day.localeCompare(b.day) || a.displayName.localeCompare(b.displayName));
}

function localDay(d: Date): string {
  return `${String(d.getFullYear()).padStart(4, '0')}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

function cleanLines(text: string | undefined): string {
  return (text ?? '')
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .filter(Boolean)
    .join('\n');
}

export function normalisePostalAddress(a: Partial<PostalAddress> | undefined): PostalAddress | undefined {
  if (!a) return undefined;
  const r: PostalAddress = {
    street: cleanLines(a.street),
    postalCode: cleanLines(a.postalCode),
    locality: cleanLines(a.locality),
    region: cleanLines(a.region),
    country: cleanLines(a.country),
  };
  return Object.values(r).some(Boolean) ? r : undefined;
}

export function postalAddressText(a: PostalAddress): string {
  const cityLine = [a.postalCode, a.locality].filter(Boolean).join(' ');
  return [a.street.replace(/\n/g, ', '), cityLine, a.region, a.country].filter(Boolean).join(', ');
}

function imageType(bytes: Uint8Array): string | null {
  const ascii = (from: number, n: number) => String.fromCharCode(...bytes.slice(from, from + n));
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'image/jpeg';
  if (ascii(1, 3) === 'PNG') return 'image/png';
  if (ascii(0, 4) === 'GIF8') return 'image/gif';
  if (ascii(0, 4) === 'RIFF' && ascii(8, 4) === 'WEBP') return 'image/webp';
  return null;
}

function decodeHead(base64: string): Uint8Array | null {
  try {
    const head = atob(base64.slice(0, 16));
    return Uint8Array.from(head, (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

export const MAX_PHOTO_BASE64 = 200000;
export const MAX_PHOTO_BYTES = 150000;

export function photoFromBase64(text: string): string | null {
  const b64 = text.replace(/\s+/g, '');
  if (!b64 || b64.length > MAX_PHOTO_BASE64 || !/^[A-Za-z0-9+/]+=*$/.test(b64)) return null;
  const head = decodeHead(b64);
  const type = head ? imageType(head) : null;
  return type ? `data:${type};base64,${b64}` : null;
}

export function photoFromBytes(bytes: Uint8Array): string | null {
  if (bytes.length > MAX_PHOTO_BYTES) return null;
  let bin = '';
  for (const b of bytes) bin += String.fromCharCode(b);
  return photoFromBase64(btoa(bin));
}

export function checkPhoto(dataUrl: string): string | null {
  const m = /^data:image\/[a-z0-9.+-]+;base64,(.*)$/is.exec(dataUrl.trim());
  return m ? photoFromBase64(m[1] ?? '') : null;
}

export interface AddressText {
  name: string | null;
  address: string;
}

// "Name <address>" (the name may be quoted), else the whole text as the address.
export function parseAddressText(text: string): AddressText | null {
  const t = text.trim();
  if (!t) return null;
  const m = /^(.*?)<([^<>]+)>\s*$/.exec(t);
  if (m) {
    const name = (m[1] ?? '').trim().replace(/^"(.*)"$/, '$1').trim();
    return { name: name || null, address: (m[2] ?? '').trim() };
  }
  return { name: null, address: t };
}

function checkEmails(emails: ContactEmail[]): void {
  for (const e of emails) {
    if (!isValidEmail(e.address)) throw new InvalidContactError(CONTACT_MESSAGES.badEmail(e.address));
  }
}

export function validateContact(c: ContactRecord): ContactRecord {
  if (!c.id?.trim()) throw new InvalidContactError(CONTACT_MESSAGES.idRequired);
  if (!c.displayName?.trim()) throw new InvalidContactError(CONTACT_MESSAGES.nameRequired);
  checkEmails(c.emails ?? []);
  if (c.birthday !== undefined && c.birthday !== '' && !isValidBirthday(c.birthday)) {
    throw new InvalidContactError(CONTACT_MESSAGES.badBirthday(c.birthday));
  }
  return structuredClone({ ...c, emails: c.emails ?? [], phones: c.phones ?? [], groupIds: c.groupIds ?? [], source: c.source ?? 'local' });
}

export function updateContact(c: ContactRecord, changes: Partial<ContactRecord>): ContactRecord {
  return validateContact({ ...c, ...changes, id: c.id });
}

export function validateGroup(g: ContactGroup): ContactGroup {
  if (!g.id?.trim()) throw new InvalidContactGroupError(CONTACT_MESSAGES.groupIdRequired);
  if (!g.name?.trim()) throw new InvalidContactGroupError(CONTACT_MESSAGES.groupNameRequired);
  const out: ContactGroup = { id: g.id, name: g.name, contactIds: [...new Set(g.contactIds ?? [])] };
  if (g.carddavHref) {
    out.carddavHref = g.carddavHref;
    if (g.carddavEtag !== undefined) out.carddavEtag = g.carddavEtag;
    if (g.carddavDirty) out.carddavDirty = true;
  }
  return out;
}

export function newContactId(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return `contact_${c.randomUUID()}`;
  return `contact_${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;
}

export function normaliseName(text: string): string {
  return text
    .normalize('NFKD')
    .replace(/\p{M}/gu, '')
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, ' ')
    .trim();
}
