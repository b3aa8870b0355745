// Reading a CDA header into the metadata record, and its body. Never throws: a missing element
// or attribute only leaves its field out.

import { base64DecodeLenient } from '../mail/format/index.js';
import {
  attribute,
  cdaDate,
  cleanText,
  contentText,
  elementContent,
  elementText,
  findElement,
  findElements,
  personName,
  removeElements,
} from './cda-text.js';
import { insKeyValid } from './ins-key.js';
import {
  INS_NIA_OID,
  INS_NIR_OID,
  type HealthDocumentBody,
  type HealthDocumentMetadata,
  type InsIdentifier,
  type PatientIdentity,
} from './metadata.js';

/** Embedded body after Base64 decoding. */
export const MAX_EMBEDDED_BODY_BYTES = 8_388_608;

const PARTICIPANTS = [
  'recordTarget',
  'author',
  'custodian',
  'documentationOf',
  'legalAuthenticator',
  'participant',
  'componentOf',
];

type Mutable<T> = { -readonly [K in keyof T]: T[K] };

function compact<T extends object>(o: T): T | undefined {
  const entries = Object.entries(o).filter(([, v]) => v !== undefined);
  return entries.length === 0 ? undefined : (Object.fromEntries(entries) as T);
}

function identityOf(recordTarget: string): PatientIdentity | undefined {
  const patientRole = elementContent(recordTarget, 'patientRole') ?? recordTarget;
  const patient = elementContent(patientRole, 'patient') ?? '';
  const families = findElements(patient, 'family');
  const givens = findElements(patient, 'given');
  const birthLastName = contentText(families.find((f) => attribute(f.openTag, 'qualifier') === 'BR')?.content);
  let firstNames: string[] | undefined;
  if (birthLastName !== undefined) {
    const plain = contentText(givens.find((g) => attribute(g.openTag, 'qualifier') === undefined)?.content);
    if (plain !== undefined) firstNames = plain.split(' ').filter((n) => n !== '');
  } else {
    const br = contentText(givens.find((g) => attribute(g.openTag, 'qualifier') === 'BR')?.content);
    if (br !== undefined) firstNames = [br];
  }
  const gender = attribute(findElement(patient, 'administrativeGenderCode')?.openTag, 'code');
  const sex = gender === 'M' || gender === 'F' ? gender : undefined;
  const birth = /^(\d{4})(\d{2})(\d{2})/.exec(attribute(findElement(patient, 'birthTime')?.openTag, 'value') ?? '');
  const birthDate = birth === null ? undefined : `${birth[1]}-${birth[2]}-${birth[3]}`;
  const birthplace = elementContent(patient, 'birthplace') ?? elementContent(patient, 'birthPlace');
  const birthPlaceCode = elementText(elementContent(birthplace, 'addr'), 'county');

  let ins: InsIdentifier | undefined;
  const patientAt = findElement(patientRole, 'patient')?.start ?? patientRole.length;
  for (const id of findElements(patientRole.slice(0, patientAt), 'id')) {
    const root = attribute(id.openTag, 'root');
    const extension = attribute(id.openTag, 'extension');
    if ((root !== INS_NIR_OID && root !== INS_NIA_OID) || extension === undefined) continue;
    if (!/^[0-9AB]{15}$/.test(extension)) continue;
    const key = root === INS_NIR_OID ? insKeyValid(extension) : null;
    ins = key === null ? { matricule: extension, oid: root } : { matricule: extension, oid: root, keyValid: key };
    break;
  }
  return compact<PatientIdentity>({ ins, birthLastName, firstNames, birthDate, sex, birthPlaceCode });
}

/** Reads the header of a CDA document; null when it holds no ClinicalDocument. */
export function readCdaMetadata(text: string): HealthDocumentMetadata | null {
  if (!text.includes('<ClinicalDocument')) return null;
  const componentAt = findElement(text, 'component')?.start ?? text.length;
  const header = text.slice(0, componentAt);
  const own = removeElements(header, PARTICIPANTS);
  const meta: Mutable<HealthDocumentMetadata> = { acts: [] };

  const title = elementText(own, 'title');
  if (title !== undefined) meta.title = title;
  const code = findElement(own, 'code')?.openTag;
  const type = compact({ code: attribute(code, 'code'), label: attribute(code, 'displayName') });
  if (type !== undefined) meta.type = type;
  const created = cdaDate(attribute(findElement(own, 'effectiveTime')?.openTag, 'value'));
  if (created !== undefined) meta.createdAt = created;
  const version = attribute(findElement(own, 'versionNumber')?.openTag, 'value');
  if (version !== undefined) meta.version = version;

  const serviceEvent = elementContent(header, 'serviceEvent');
  if (serviceEvent !== null) {
    const time = findElement(serviceEvent, 'effectiveTime');
    if (time !== null) {
      const inner = time.content ?? time.openTag;
      const from = cdaDate(attribute(findElement(inner, 'low')?.openTag, 'value') ?? attribute(time.openTag, 'value'));
      const to = cdaDate(attribute(findElement(inner, 'high')?.openTag, 'value'));
      const period = compact({ from, to });
      if (period !== undefined) meta.serviceEventAt = period;
    }
  }

  const recordTarget = elementContent(header, 'recordTarget');
  const patient = personName(elementContent(elementContent(recordTarget, 'patient'), 'name'));
  if (patient !== undefined) meta.patient = patient;

  const author = elementContent(header, 'author');
  const authorInfo = compact({
    name: personName(elementContent(elementContent(author, 'assignedPerson'), 'name')),
    organization: elementText(elementContent(author, 'representedOrganization'), 'name'),
  });
  if (authorInfo !== undefined) meta.author = authorInfo;

  for (const doc of findElements(header, 'documentationOf')) {
    if (doc.content === null) continue;
    const event = elementContent(doc.content, 'serviceEvent');
    const actCode = findElement(event ?? doc.content, 'code')?.openTag;
    const act = attribute(actCode, 'displayName') ?? attribute(actCode, 'code');
    if (act !== undefined) meta.acts.push(act);
  }

  if (recordTarget !== null) {
    const identity = identityOf(recordTarget);
    if (identity !== undefined) meta.patientIdentity = identity;
  }
  return meta;
}

function sectionText(content: string): string {
  const marked = content
    .replace(/<br\b[^>]*>|<\/paragraph\s*>|<\/item\s*>|<\/tr\s*>/g, '\n')
    .replace(/<[^>]*>/g, ' ');
  return marked
    .split('\n')
    .map((line) => cleanText(line))
    .filter((line) => line !== '')
    .join('\n');
}

/** Reads the body of a CDA document: its embedded file or its readable text; null when none. */
export function readCdaBody(text: string): HealthDocumentBody | null {
  const nonXml = elementContent(text, 'nonXMLBody');
  if (nonXml !== null) {
    const t = findElement(nonXml, 'text');
    if (t === null || t.content === null) return null;
    const mediaType = attribute(t.openTag, 'mediaType') ?? 'application/octet-stream';
    const representation = attribute(t.openTag, 'representation') ?? 'TXT';
    if (representation.toUpperCase() === 'B64') {
      const b64 = t.content.replace(/\s+/g, '');
      // Valid: the standard alphabet in groups of four with up to two "=" at the end. Unused
      // padding bits are not held against a producer: decoders ignore them.
      if (b64.length % 4 !== 0 || /[^A-Za-z0-9+/=]/.test(b64) || !/^[^=]*={0,2}$/.test(b64)) return null;
      const size = (b64.length / 4) * 3 - (b64.length - b64.replace(/=+$/, '').length);
      if (size > MAX_EMBEDDED_BODY_BYTES) return null;
      return { kind: 'document', mediaType, bytes: base64DecodeLenient(b64) };
    }
    const plain = cleanText(t.content);
    return plain === '' ? null : { kind: 'text', text: plain };
  }
  const structured = elementContent(text, 'structuredBody');
  if (structured === null) return null;
  const sections: string[] = [];
  for (const s of findElements(structured, 'section')) {
    if (s.content === null) continue;
    const parts: string[] = [];
    const title = elementText(s.content, 'title');
    if (title !== undefined) parts.push(title);
    const body = elementContent(s.content, 'text');
    if (body !== null) {
      const t = sectionText(body);
      if (t !== '') parts.push(t);
    }
    if (parts.length > 0) sections.push(parts.join('\n'));
  }
  const all = sections.join('\n\n');
  return all === '' ? null : { kind: 'text', text: all };
}
