// The contacts panel's model and the pure work under it: the accent-blind search, the three sorts
// with their letter headings, the group counts, reading the contact form from its fields, the
// card's file name. No document.
import type { ElementRef } from '../core/contract';
import type { LdapDirectory } from './directories';
import type { DuplicateGroup } from './duplicates';
import { emptyContactForm, type ContactFormField, type ContactFormValues, type FormEmail, type FormPhone } from './form';
import { postalAddressText, type ContactGroup, type ContactRecord } from './model';
import { fileNameFromText } from '../mail/attachments/file-name';

export type ContactsSort = 'displayName' | 'givenName' | 'familyName';
export const CONTACTS_SORTS: readonly ContactsSort[] = ['displayName', 'givenName', 'familyName'];

export type ContactsNoticeKind =
  | 'saved' | 'deleted' | 'error' | 'duplicate' | 'imported' | 'importEmpty' | 'exported' | 'photoInvalid'
  | 'groupSaved' | 'groupDeleted' | 'groupDuplicate' | 'merged' | 'mergeUndone' | 'noDuplicates' | 'purged' | 'composeBusy';

export const ALERT_CONTACT_NOTICES: ReadonlySet<ContactsNoticeKind> = new Set(['error', 'photoInvalid', 'duplicate', 'importEmpty', 'groupDuplicate', 'composeBusy']);

export interface ContactsNotice {
  kind: ContactsNoticeKind;
  count?: number;
  skipped?: number;
}

export interface ContactFormError {
  field: ContactFormField;
  messageKey: string;
}

export interface ContactFormState {
  values: ContactFormValues;
  groupIds: string[];
  errors: ContactFormError[];
}

export interface CardDavAccount {
  serverUrl: string;
  addressBookUrl: string;
  displayName: string;
  credentialsSecretRef: string;
  lastSyncAt: number | null;
}

export interface CardDavState {
  account: CardDavAccount | null;
  form: { serverUrl: string; username: string } | null;
  found: { url: string; displayName: string }[] | null;
  status: 'discovering' | 'syncing' | null;
  error: 'discover' | 'sync' | 'invalid' | null;
  outcome: CardDavOutcome | null;
}

export interface CardDavOutcome {
  created: number;
  updated: number;
  deleted: number;
  deletedOnServer: number;
  pushed: number;
  failed: number;
  groups: { created: number; updated: number; deleted: number; pushed: number };
}

export type DirectoryReason = 'auth-failed' | 'denied' | 'failed' | 'insecure' | 'invalid' | 'unreachable';

export interface DirectoriesState {
  directories: LdapDirectory[];
  form: { invalid: boolean } | null;
  testing: string | null;
  test: { id: string; reason: DirectoryReason | null } | null;
}

/**
 * The control that opened the contact form: the form is no dialog, so on closing it the view marks
 * this control `data-autofocus` and the panel's focus keeper hands it the keyboard back.
 */
export interface ContactFormOpener {
  action: 'contacts.new' | 'contacts.edit' | 'contacts.select';
  contactId: string | null;
  /** The new-contact button of the empty main area rather than the sidebar's. */
  inMain: boolean;
}

export interface ContactsModel {
  contacts: ContactRecord[];
  groups: ContactGroup[];
  query: string;
  sort: ContactsSort;
  groupFilter: string | null;
  selectedId: string | null;
  checkedIds: string[];
  editing: boolean;
  form: ContactFormState | null;
  /** Set while the form is open and after it closed, until another choice moves the keyboard on. */
  formOpener: ContactFormOpener | null;
  confirm: 'delete' | 'deleteGroup' | 'purge' | null;
  groupEditor: { groupId?: string; name: string; invalid: boolean } | null;
  notice: ContactsNotice | null;
  duplicates: DuplicateGroup[] | null;
  canUndoMerge: boolean;
  duplicateSuggestion?: number;
  associate: { values: ContactFormValues } | null;
  pending: boolean;
  carddav: CardDavState;
  directories: DirectoriesState;
  canImport: boolean;
  canChoosePhoto: boolean;
  canExport: boolean;
  canPrint: boolean;
  canCompose: boolean;
  canSendCard: boolean;
}

/** Decomposed, accents removed, lower case: the form both the query and the contacts are compared in. */
export function foldText(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

function searchText(c: ContactRecord): string {
  const parts = [
    c.displayName, c.givenName, c.familyName, c.namePrefix, c.nameSuffix, c.nickname, c.jobTitle, c.organization, c.department, c.website,
    c.postalAddress ? postalAddressText(c.postalAddress) : '',
    ...c.emails.map((e) => e.address),
    ...c.phones.map((p) => p.number),
  ];
  return foldText(parts.filter(Boolean).join(' '));
}

/** Whether every word of the query occurs in the contact's searchable text. */
export function matchesQuery(c: ContactRecord, query: string): boolean {
  const words = foldText(query).split(/\s+/).filter(Boolean);
  if (!words.length) return true;
  const text = searchText(c);
  return words.every((w) => text.includes(w));
}

const collator = (locale: string): Intl.Collator => new Intl.Collator(locale, { sensitivity: 'base', numeric: true });

/** The text a contact sorts by; given then family (or the reverse), else the display name. */
export function sortKey(c: ContactRecord, sort: ContactsSort): string {
  if (sort === 'displayName') return c.displayName;
  const given = (c.givenName ?? '').trim();
  const family = (c.familyName ?? '').trim();
  if (!given && !family) return c.displayName;
  return (sort === 'givenName' ? [given, family] : [family, given]).filter(Boolean).join(' ');
}

/** The heading letter: the first letter without accents, upper-cased, or "#" for anything else. */
export function headingOf(key: string): string {
  const first = foldText(key.trim()).charAt(0);
  return /\p{L}/u.test(first) ? first.toUpperCase() : '#';
}

export interface ListedContact {
  contact: ContactRecord;
  /** The letter starting a new run, without a query; null inside a run. */
  heading: string | null;
}

/** The contacts the list shows, in order, with their headings. */
export function listedContacts(model: Pick<ContactsModel, 'contacts' | 'groups' | 'query' | 'sort' | 'groupFilter'>, locale: string): ListedContact[] {
  const group = model.groupFilter ? model.groups.find((g) => g.id === model.groupFilter) : null;
  const members = group ? new Set(group.contactIds) : null;
  const cmp = collator(locale);
  const rows = model.contacts
    .filter((c) => (!members || members.has(c.id)) && matchesQuery(c, model.query))
    .map((c) => ({ c, key: sortKey(c, model.sort) }))
    .sort((a, b) => cmp.compare(a.key, b.key) || cmp.compare(a.c.displayName, b.c.displayName));
  const headed = !model.query.trim();
  let last: string | null = null;
  return rows.map(({ c, key }) => {
    if (!headed) return { contact: c, heading: null };
    const letter = headingOf(key);
    const heading = letter !== last ? letter : null;
    last = letter;
    return { contact: c, heading };
  });
}

/** Groups sorted by name, each with the number of its members that exist. */
export function groupCounts(model: Pick<ContactsModel, 'contacts' | 'groups'>, locale: string): { group: ContactGroup; count: number }[] {
  const ids = new Set(model.contacts.map((c) => c.id));
  const cmp = collator(locale);
  return [...model.groups]
    .sort((a, b) => cmp.compare(a.name, b.name))
    .map((group) => ({ group, count: group.contactIds.filter((id) => ids.has(id)).length }));
}

/** Whether two group names are the same to the user (base sensitivity). */
export function sameGroupName(a: string, b: string, locale: string): boolean {
  return collator(locale).compare(a.trim(), b.trim()) === 0;
}

const TEXT_FIELDS = [
  'namePrefix', 'givenName', 'familyName', 'nameSuffix', 'displayName', 'nickname', 'primaryEmail', 'primaryEmailLabel',
  'organization', 'department', 'jobTitle', 'website', 'addressStreet', 'addressPostalCode', 'addressLocality', 'addressRegion',
  'addressCountry', 'notes', 'birthday', 'photo',
] as const;

/** The form's values and checked groups as its fields hold them. */
export function readContactForm(form: ElementRef, groupIds: readonly string[]): { values: ContactFormValues; groupIds: string[] } {
  const values = emptyContactForm();
  const text = (name: string): string | undefined => {
    const v = form.getFormFieldValue(name);
    return typeof v === 'string' ? v : undefined;
  };
  for (const f of TEXT_FIELDS) values[f] = text(f) ?? '';
  values.birthdayNoYear = form.getFormFieldValue('birthdayNoYear') === true;
  const emails: FormEmail[] = [];
  for (let i = 0; text(`email:${i}`) !== undefined; i++) emails.push({ address: text(`email:${i}`) ?? '', label: text(`emailLabel:${i}`) ?? '' });
  values.additionalEmails = emails;
  const phones: FormPhone[] = [];
  for (let i = 0; text(`phone:${i}`) !== undefined; i++) phones.push({ number: text(`phone:${i}`) ?? '', label: text(`phoneLabel:${i}`) ?? '' });
  values.phones = phones;
  return { values, groupIds: groupIds.filter((id) => form.getFormFieldValue(`group:${id}`) === true) };
}

/** The card's attachment name: the display name made safe for a file name, then ".vcf". */
export function cardFileName(displayName: string): string {
  return fileNameFromText(displayName, 'contact', '.vcf');
}

/** The first address, or the one asked for when the contact holds it (case-insensitive). */
export function addressToWrite(c: ContactRecord, asked: string | null): string | null {
  const wanted = asked?.trim().toLowerCase();
  const hit = wanted ? c.emails.find((e) => e.address.trim().toLowerCase() === wanted) : undefined;
  return (hit ?? c.emails[0])?.address ?? null;
}

/** The first address of each member of a group, without repeats. */
export function groupAddresses(group: ContactGroup, contacts: readonly ContactRecord[]): string[] {
  const byId = new Map(contacts.map((c) => [c.id, c]));
  const out: string[] = [];
  for (const id of group.contactIds) {
    const a = byId.get(id)?.emails[0]?.address;
    if (a && !out.some((x) => x.toLowerCase() === a.toLowerCase())) out.push(a);
  }
  return out;
}

/** The LDAP form's port: empty means 389 with StartTLS and 636 otherwise; null when out of range. */
export function directoryPort(text: string, mode: 'implicit-tls' | 'starttls'): number | null {
  const t = text.trim();
  if (!t) return mode === 'starttls' ? 389 : 636;
  if (!/^\d+$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= 65535 ? n : null;
}
