// The contact form's texts and their conversion from and to a contact record, and the merge of
// a message sender's values into a form. Pure functions, callable anywhere in the page.
import { CONTACT_MESSAGES, checkPhoto, isValidBirthday, isValidEmail, normalisePostalAddress, sameAddress, validateContact } from './model';
import type { ContactRecord } from './model';

// A labelled row of the form; an empty label means none.
export interface FormEmail {
  address: string;
  label: string;
}

export interface FormPhone {
  number: string;
  label: string;
}

export interface ContactFormValues {
  namePrefix: string;
  givenName: string;
  familyName: string;
  nameSuffix: string;
  displayName: string;
  nickname: string;
  primaryEmail: string;
  primaryEmailLabel: string;
  additionalEmails: FormEmail[];
  phones: FormPhone[];
  organization: string;
  department: string;
  jobTitle: string;
  website: string;
  addressStreet: string;
  addressPostalCode: string;
  addressLocality: string;
  addressRegion: string;
  addressCountry: string;
  notes: string;
  // A date field's value (YYYY-MM-DD); with birthdayNoYear only its month and day count.
  birthday: string;
  birthdayNoYear: boolean;
  photo: string;
}

export type ContactFormField = keyof ContactFormValues;

export interface ContactFormError {
  field: ContactFormField;
  message: string;
}

export type ContactFormResult = { ok: true; contact: ContactRecord } | { ok: false; errors: ContactFormError[] };

export const PHOTO_REFUSED = 'Photo refusée : choisissez une image JPEG, PNG, GIF ou WebP.';

// A date field cannot hold a day without year: such a birthday is shown in 1604, a leap year
// (the year vCard files use for the same purpose), so that 29 February stays a valid date.
const NO_YEAR_SHOWN_AS = '1604';

export function emptyContactForm(): ContactFormValues {
  return {
    namePrefix: '', givenName: '', familyName: '', nameSuffix: '', displayName: '', nickname: '',
    primaryEmail: '', primaryEmailLabel: '', additionalEmails: [], phones: [],
    organization: '', department: '', jobTitle: '', website: '',
    addressStreet: '', addressPostalCode: '', addressLocality: '', addressRegion: '', addressCountry: '',
    notes: '', birthday: '', birthdayNoYear: false, photo: '',
  };
}

export function contactFormValues(c: ContactRecord): ContactFormValues {
  const [primary, ...others] = c.emails;
  const a = c.postalAddress;
  const noYear = c.birthday?.startsWith('--') ?? false;
  return {
    namePrefix: c.namePrefix ?? '',
    givenName: c.givenName ?? '',
    familyName: c.familyName ?? '',
    nameSuffix: c.nameSuffix ?? '',
    displayName: c.displayName,
    nickname: c.nickname ?? '',
    primaryEmail: primary?.address ?? '',
    primaryEmailLabel: primary?.label ?? '',
    additionalEmails: others.map((e) => ({ address: e.address, label: e.label ?? '' })),
    phones: c.phones.map((p) => ({ number: p.number, label: p.label ?? '' })),
    organization: c.organization ?? '',
    department: c.department ?? '',
    jobTitle: c.jobTitle ?? '',
    website: c.website ?? '',
    addressStreet: a?.street ?? '',
    addressPostalCode: a?.postalCode ?? '',
    addressLocality: a?.locality ?? '',
    addressRegion: a?.region ?? '',
    addressCountry: a?.country ?? '',
    notes: c.notes ?? '',
    birthday: !c.birthday ? '' : noYear ? `${NO_YEAR_SHOWN_AS}${c.birthday.slice(1)}` : c.birthday,
    birthdayNoYear: noYear,
    photo: c.photo ?? '',
  };
}

// The month and day of the field when the year is unknown, else the date as typed.
function formBirthday(v: ContactFormValues): string {
  const text = v.birthday.trim();
  if (!text || !v.birthdayNoYear) return text;
  const m = /^(?:\d{4}|-)?-?(\d{2})-(\d{2})$/.exec(text);
  return m ? `--${m[1]}-${m[2]}` : text;
}

function additionalAddresses(v: ContactFormValues, primary: string): FormEmail[] {
  const out: FormEmail[] = [];
  for (const row of v.additionalEmails) {
    for (const piece of row.address.split(/[\r\n,]+/)) {
      const address = piece.trim();
      if (!address || sameAddress(address, primary) || out.some((e) => sameAddress(e.address, address))) continue;
      out.push({ address, label: row.label });
    }
  }
  return out;
}

// The form's fields as record fields; an emptied field is left out.
const FORM_FIELDS = [
  'namePrefix', 'givenName', 'familyName', 'nameSuffix', 'nickname', 'organization', 'department', 'jobTitle', 'website', 'notes',
] as const;

// Builds the record the form describes. With `base` (the edited contact, or a collected contact
// taking the address) every form field replaces the stored one, emptied ones are removed, and the
// rest (id, groups, synchronisation state) is kept; a collected contact becomes a local one.
// Fails with the fields to mark and their French messages; never throws.
export function contactFromForm(v: ContactFormValues, base: ContactRecord | null, newId: () => string): ContactFormResult {
  const errors: ContactFormError[] = [];
  const formedName = [v.namePrefix, v.givenName, v.familyName, v.nameSuffix].map((s) => s.trim()).filter(Boolean).join(' ');
  const displayName = v.displayName.trim() || formedName;
  if (!displayName) errors.push({ field: 'displayName', message: CONTACT_MESSAGES.nameRequired });
  const primary = v.primaryEmail.trim();
  if (primary && !isValidEmail(primary)) errors.push({ field: 'primaryEmail', message: CONTACT_MESSAGES.badEmail(primary) });
  const others = additionalAddresses(v, primary);
  const badOther = others.find((e) => !isValidEmail(e.address));
  if (badOther) errors.push({ field: 'additionalEmails', message: CONTACT_MESSAGES.badEmail(badOther.address) });
  const birthday = formBirthday(v);
  if (birthday && !isValidBirthday(birthday)) errors.push({ field: 'birthday', message: CONTACT_MESSAGES.badBirthday(birthday) });
  const photo = v.photo.trim() ? checkPhoto(v.photo) : null;
  if (v.photo.trim() && !photo) errors.push({ field: 'photo', message: PHOTO_REFUSED });
  if (errors.length) return { ok: false, errors };

  const record: ContactRecord = { ...(base ?? { id: newId(), groupIds: [] }), displayName, emails: [], phones: [], source: 'local' };
  if (base?.source === 'carddav') record.source = 'carddav';
  for (const f of FORM_FIELDS) {
    const text = v[f].trim();
    if (text) record[f] = text;
    else delete record[f];
  }
  const rows = primary ? [{ address: primary, label: v.primaryEmailLabel }, ...others] : others;
  record.emails = rows.map((e) => ({ address: e.address, label: e.label.trim() || null }));
  record.phones = v.phones.filter((p) => p.number.trim()).map((p) => ({ number: p.number.trim(), label: p.label.trim() || null }));
  const address = normalisePostalAddress({
    street: v.addressStreet, postalCode: v.addressPostalCode, locality: v.addressLocality, region: v.addressRegion, country: v.addressCountry,
  });
  if (address) record.postalAddress = address;
  else delete record.postalAddress;
  if (birthday) record.birthday = birthday;
  else delete record.birthday;
  if (photo) record.photo = photo;
  else delete record.photo;
  try {
    return { ok: true, contact: validateContact(record) };
  } catch (e) {
    return { ok: false, errors: [{ field: 'displayName', message: e instanceof Error ? e.message : String(e) }] };
  }
}

const digitsOf = (n: string) => n.replace(/[^\d+]/g, '');

// Fills a form with a sender's values: empty names, job title, website, organisation, street,
// postal code and locality are filled, an empty display name is replaced, the sender's address
// is added unless present (as primary when there is none) and phones with new digits are added.
export function mergeIntoForm(form: ContactFormValues, values: ContactFormValues): ContactFormValues {
  const out = structuredClone(form);
  const fill = ['givenName', 'familyName', 'jobTitle', 'website', 'organization', 'addressStreet', 'addressPostalCode', 'addressLocality', 'displayName'] as const;
  for (const f of fill) if (!out[f].trim() && values[f].trim()) out[f] = values[f];
  const present = [out.primaryEmail, ...out.additionalEmails.map((e) => e.address)];
  for (const e of [{ address: values.primaryEmail, label: values.primaryEmailLabel }, ...values.additionalEmails]) {
    const address = e.address.trim();
    if (!address || present.some((p) => sameAddress(p, address))) continue;
    if (!out.primaryEmail.trim()) {
      out.primaryEmail = address;
      out.primaryEmailLabel = e.label;
    } else {
      out.additionalEmails.push({ address, label: e.label });
    }
    present.push(address);
  }
  for (const p of values.phones) {
    const digits = digitsOf(p.number);
    if (digits && !out.phones.some((q) => digitsOf(q.number) === digits)) out.phones.push({ ...p });
  }
  return out;
}
