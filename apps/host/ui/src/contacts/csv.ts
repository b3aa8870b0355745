// Contacts CSV (RFC 4180): reading files of the common address-book exports, writing one with
// the formula guard on every cell.
import { normalisePostalAddress, parseBirthday } from './model';
import type { ContactRecord, PostalAddress } from './model';
import type { ParsedCard } from './vcard';

function pickDelimiter(text: string): string {
  const counts = new Map<string, number>([[',', 0], [';', 0], ['\t', 0]]);
  let quoted = false;
  for (const c of text) {
    if (c === '"') quoted = !quoted;
    else if (!quoted && (c === '\n' || c === '\r')) break;
    else if (!quoted && counts.has(c)) counts.set(c, (counts.get(c) ?? 0) + 1);
  }
  let best = ',';
  for (const [d, n] of counts) if (n > (counts.get(best) ?? 0)) best = d;
  return best;
}

export function parseCsvRows(input: string): string[][] {
  const text = input.replace(/^\uFEFF/, '');
  const delim = pickDelimiter(text);
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i] ?? '';
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        i++;
      } else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === delim) {
      row.push(field);
      field = '';
    } else if (c === '\r' || c === '\n') {
      if (c === '\r' && text[i + 1] === '\n') i++;
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
    } else field += c;
  }
  if (field !== '' || row.length) {
    row.push(field);
    rows.push(row);
  }
  return rows.filter((r) => r.some((f) => f.trim() !== ''));
}

function normaliseHeader(h: string): string {
  return h
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

type Field =
  | 'displayName' | 'first' | 'middle' | 'last' | 'organization' | 'notes' | 'nickname' | 'jobTitle' | 'title'
  | 'prefix' | 'suffix' | 'department' | 'website' | 'birthday' | 'birthYear' | 'birthMonth' | 'birthDay';

const FIELDS: [Field, string[]][] = [
  ['displayName', ['display name', 'name', 'full name', 'fn', 'nom complet', 'nom affiche', 'nom a afficher', 'contact name']],
  ['first', ['first name', 'given name', 'first', 'prenom']],
  ['middle', ['middle name', 'additional name', 'deuxieme prenom', 'second prenom']],
  ['last', ['last name', 'family name', 'surname', 'last', 'nom', 'nom de famille']],
  ['organization', ['organization', 'organisation', 'organization name', 'company', 'company name', 'societe', 'nom de la societe', 'entreprise', 'employeur']],
  ['notes', ['notes', 'note', 'remarques', 'commentaires', 'comments', 'description']],
  ['nickname', ['nickname', 'nick name', 'surnom', 'pseudo']],
  ['jobTitle', ['job title', 'jobtitle', 'organization title', 'organization 1 title', 'fonction', 'poste', 'intitule du poste']],
  ['title', ['title']],
  ['prefix', ['name prefix', 'prefix', 'civilite', 'titre de civilite']],
  ['suffix', ['name suffix', 'suffix', 'suffixe']],
  ['department', ['department', 'organization department', 'organization 1 department', 'service', 'departement']],
  ['website', ['web page', 'web page 1', 'webpage', 'website', 'website 1 value', 'web site', 'url', 'site web', 'site internet', 'page web']],
  ['birthday', ['birthday', 'birth date', 'birthdate', 'date of birth', 'bday', 'anniversaire', 'date de naissance']],
  ['birthYear', ['birth year', 'annee de naissance']],
  ['birthMonth', ['birth month', 'mois de naissance']],
  ['birthDay', ['birth day', 'jour de naissance']],
];

const ADDRESS_PARTS: [keyof PostalAddress, string[]][] = [
  ['street', ['street', 'street 2', 'street 3', 'address', 'address 2', 'po box', 'extended address', 'adresse', 'rue']],
  ['locality', ['city', 'ville']],
  ['region', ['state', 'region', 'province']],
  ['postalCode', ['postal code', 'zipcode', 'zip code', 'zip', 'code postal']],
  ['country', ['country', 'country region', 'pays']],
];

const EMAIL_WORDS = ['e mail', 'email', 'mail', 'courriel'];
const PHONE_WORDS = ['phone', 'telephone', 'tel', 'mobile', 'gsm', 'fax', 'portable'];
const LABEL_NOISE = new Set(['e', 'mail', 'email', 'courriel', 'address', 'adresse', 'value', 'phone', 'telephone', 'tel', 'number', 'numero']);

const hasWord = (h: string, w: string) => ` ${h} `.includes(` ${w} `);

interface Columns {
  emails: number[];
  phones: { index: number; label: string | null }[];
  fields: Map<Field, number>;
  addresses: Map<string, Map<keyof PostalAddress, number[]>>;
}

function assignColumns(headers: string[]): Columns {
  const cols: Columns = { emails: [], phones: [], fields: new Map(), addresses: new Map() };
  headers.forEach((raw, index) => {
    const h = normaliseHeader(raw);
    const typed = hasWord(h, 'type') || hasWord(h, 'label');
    if (!typed && EMAIL_WORDS.some((w) => hasWord(h, w))) {
      cols.emails.push(index);
      return;
    }
    if (!typed && PHONE_WORDS.some((w) => hasWord(h, w))) {
      const label = h
        .split(' ')
        .filter((w) => w && !LABEL_NOISE.has(w) && !/^\d+$/.test(w))
        .join(' ');
      cols.phones.push({ index, label: label || null });
      return;
    }
    for (const [field, names] of FIELDS) {
      if (names.includes(h)) {
        if (!cols.fields.has(field)) cols.fields.set(field, index);
        return;
      }
    }
    const m = /^(?:(business|work|home|other|address \d+) )?(.*)$/.exec(h);
    const group = m?.[1] ?? '';
    const rest = m?.[2] ?? h;
    for (const [part, names] of ADDRESS_PARTS) {
      if (names.includes(rest)) {
        let g = cols.addresses.get(group);
        if (!g) cols.addresses.set(group, (g = new Map()));
        g.set(part, [...(g.get(part) ?? []), index]);
        return;
      }
    }
  });
  const title = cols.fields.get('title');
  if (title !== undefined) {
    if (!cols.fields.has('jobTitle')) cols.fields.set('jobTitle', title);
    else if (!cols.fields.has('prefix')) cols.fields.set('prefix', title);
  }
  return cols;
}

export function readContactsCsv(text: string): ParsedCard[] {
  const [header, ...rows] = parseCsvRows(text);
  if (!header) return [];
  const cols = assignColumns(header);
  if (!cols.emails.length) return [];
  const cards: ParsedCard[] = [];
  for (const row of rows) {
    const cell = (f: Field) => {
      const i = cols.fields.get(f);
      return i === undefined ? '' : (row[i] ?? '').trim();
    };
    const emails = cols.emails
      .flatMap((i) => (row[i] ?? '').split(/:::|;|,/))
      .map((a) => a.trim())
      .filter(Boolean)
      .map((address) => ({ address, label: null }));
    const phones = cols.phones
      .map(({ index, label }) => ({ number: (row[index] ?? '').trim(), label }))
      .filter((p) => p.number);
    const first = cell('first');
    const middle = cell('middle');
    const last = cell('last');
    const displayName = cell('displayName') || [first, middle, last].filter(Boolean).join(' ');
    if (!displayName && !emails.length) continue;
    const card: ParsedCard = { displayName, emails, phones, categories: [] };
    const given = [first, middle].filter(Boolean).join(' ');
    if (given && (last || given !== displayName)) card.givenName = given;
    if (last) card.familyName = last;
    const copy: [keyof ParsedCard, Field][] = [
      ['organization', 'organization'], ['notes', 'notes'], ['nickname', 'nickname'], ['jobTitle', 'jobTitle'],
      ['namePrefix', 'prefix'], ['nameSuffix', 'suffix'], ['department', 'department'], ['website', 'website'],
    ];
    for (const [key, field] of copy) {
      const v = cell(field);
      if (v) (card as unknown as Record<string, string>)[key] = v;
    }
    for (const parts of cols.addresses.values()) {
      const get = (p: keyof PostalAddress) => (parts.get(p) ?? []).map((i) => (row[i] ?? '').trim()).filter(Boolean).join('\n');
      const a = normalisePostalAddress({ street: get('street'), locality: get('locality'), region: get('region'), postalCode: get('postalCode'), country: get('country') });
      if (a) {
        card.postalAddress = a;
        break;
      }
    }
    let birthday = cell('birthday') ? parseBirthday(cell('birthday')) : null;
    if (!birthday && cell('birthMonth') && cell('birthDay')) {
      const mm = cell('birthMonth').padStart(2, '0');
      const dd = cell('birthDay').padStart(2, '0');
      const yy = cell('birthYear');
      if (/^\d{2}$/.test(mm) && /^\d{2}$/.test(dd)) birthday = /^\d{4}$/.test(yy) ? `${yy}-${mm}-${dd}` : `--${mm}-${dd}`;
    }
    if (birthday) card.birthday = birthday;
    cards.push(card);
  }
  return cards;
}

const PHONE_LIKE = /^[+-][\d ().+-]*$/;

// Cells that a spreadsheet would run as a formula get a leading apostrophe; phone numbers pass.
export function guardCell(v: string): string {
  if (/^[=+\-@\t\r]/.test(v) && !PHONE_LIKE.test(v)) return `'${v}`;
  return v;
}

const quote = (v: string) => `"${guardCell(v).replace(/"/g, '""')}"`;

export function writeContactsCsv(contacts: ContactRecord[]): string {
  const emailCols = Math.max(1, ...contacts.map((c) => c.emails.length));
  const phoneCols = Math.max(1, ...contacts.map((c) => c.phones.length));
  const header = ['First Name', 'Last Name', 'Display Name', 'Nickname', 'E-mail Address'];
  for (let i = 2; i <= emailCols; i++) header.push(`E-mail ${i} Address`);
  header.push('Phone');
  for (let i = 2; i <= phoneCols; i++) header.push(`Phone ${i}`);
  header.push(
    'Company', 'Job Title', 'Department', 'Web Page', 'Business Street', 'Business City', 'Business State',
    'Business Postal Code', 'Business Country/Region', 'Notes', 'Birthday', 'Name Prefix', 'Name Suffix',
  );
  const rows = [header];
  for (const c of contacts) {
    const named = c.givenName || c.familyName;
    const row = [named ? (c.givenName ?? '') : c.displayName, named ? (c.familyName ?? '') : '', c.displayName, c.nickname ?? ''];
    for (let i = 0; i < emailCols; i++) row.push(c.emails[i]?.address ?? '');
    for (let i = 0; i < phoneCols; i++) row.push(c.phones[i]?.number ?? '');
    const a = c.postalAddress;
    row.push(
      c.organization ?? '', c.jobTitle ?? '', c.department ?? '', c.website ?? '', a?.street ?? '', a?.locality ?? '',
      a?.region ?? '', a?.postalCode ?? '', a?.country ?? '', c.notes ?? '', c.birthday ?? '', c.namePrefix ?? '', c.nameSuffix ?? '',
    );
    rows.push(row);
  }
  return '\uFEFF' + rows.map((r) => r.map(quote).join(',') + '\r\n').join('');
}
