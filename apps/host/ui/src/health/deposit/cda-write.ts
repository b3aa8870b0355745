// The CDA R2 document that wraps a deposited report as a Base64 non-XML body.

import type { InsResult } from '../ins-result.js';
import { codeEntry, producerIdentityProblems, PRODUCER_CODE_TABLES, type CodeEntry, type ProducerIdentity } from '../producer.js';
import { documentCodeSystem } from './codes.js';
import {
  IncompleteInsTraitsError,
  InvalidCdaTimestampError,
  InvalidCdaVersionNumberError,
  InvalidProducerIdentityError,
  UnqualifiedInsIdentityError,
} from './errors.js';
import { escapeXml as x } from './escape.js';
import { checkUniqueId, type DepositProducer, type DocumentFields } from './fields.js';
import { cleanFirstNames } from './xds.js';

const ISO_TIME = /^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?)?$/;

/** A time in UTC as YYYYMMDDHHMMSS+0000; a date alone is midnight UTC. Throws InvalidCdaTimestampError. */
export function cdaTime(value: string | Date): string {
  const shown = value instanceof Date ? String(value) : value;
  let ms: number;
  if (value instanceof Date) ms = value.getTime();
  else if (ISO_TIME.test(value.trim())) ms = Date.parse(/^\d{4}-\d{2}-\d{2}$/.test(value.trim()) ? `${value.trim()}T00:00:00Z` : value.trim());
  else ms = Number.NaN;
  if (Number.isNaN(ms)) throw new InvalidCdaTimestampError(shown);
  const d = new Date(ms);
  const two = (n: number): string => String(n).padStart(2, '0');
  return `${String(d.getUTCFullYear()).padStart(4, '0')}${two(d.getUTCMonth() + 1)}${two(d.getUTCDate())}${two(
    d.getUTCHours(),
  )}${two(d.getUTCMinutes())}${two(d.getUTCSeconds())}+0000`;
}

function codeAttrs(code: string, entry: CodeEntry): string {
  return `code="${x(code)}" codeSystem="${x(entry.system)}" displayName="${x(entry.label)}"`;
}

function entryOf(table: Readonly<Record<string, CodeEntry>>, key: string): CodeEntry {
  // Checked by the identity problems before any block is written.
  return codeEntry(table, key)!;
}

function producerBlocks(producer: DepositProducer, effectiveTime: string): string[] {
  const identity: ProducerIdentity = producer.identity;
  const problems = producerIdentityProblems(identity);
  if (problems.length > 0) throw new InvalidProducerIdentityError(problems);
  const p = identity.professional;
  const o = identity.organization;
  const serviceTime = cdaTime(producer.serviceEventTime);
  const encounterTime = producer.encounterTime === undefined ? null : cdaTime(producer.encounterTime);
  const professionalId = `<id root="1.2.250.1.71.4.2.1" extension="${x(p.idNatPs)}"/>`;
  const organizationId = `<id root="1.2.250.1.71.4.2.2" extension="${x(o.idNatSt)}"/>`;
  const specialty = `<code ${codeAttrs(p.specialtyCode, entryOf(PRODUCER_CODE_TABLES.specialties, p.specialtyCode))}/>`;
  const telecom = p.telecom === undefined ? '<telecom nullFlavor="UNK"/>' : `<telecom value="${x(p.telecom)}" use="WP"/>`;
  const given = p.given !== undefined && p.given.trim() !== '' ? `<given>${x(p.given.trim())}</given>` : '';
  const person = `<assignedPerson><name>${given}<family>${x(p.family.trim())}</family></name></assignedPerson>`;
  const setting = entryOf(PRODUCER_CODE_TABLES.practiceSettings, o.practiceSettingCode);
  const facility = entryOf(PRODUCER_CODE_TABLES.activitySectors, o.healthcareFacilityTypeCode);
  const orgName = `<name>${x(o.name.trim())}</name>`;
  const entity = (indent: string): string[] => [
    `${indent}<assignedEntity>`,
    `${indent}  ${professionalId}`,
    `${indent}  ${specialty}`,
    `${indent}  <addr nullFlavor="UNK"/>`,
    `${indent}  ${telecom}`,
    `${indent}  ${person}`,
    `${indent}  <representedOrganization>`,
    `${indent}    ${organizationId}`,
    `${indent}    ${orgName}`,
    `${indent}    <standardIndustryClassCode ${codeAttrs(o.practiceSettingCode, setting)}/>`,
    `${indent}  </representedOrganization>`,
    `${indent}</assignedEntity>`,
  ];
  return [
    '  <author>',
    `    <time value="${effectiveTime}"/>`,
    '    <assignedAuthor>',
    `      ${professionalId}`,
    `      ${specialty}`,
    '      <addr nullFlavor="UNK"/>',
    `      ${telecom}`,
    `      ${person}`,
    `      <representedOrganization>${organizationId}${orgName}</representedOrganization>`,
    '    </assignedAuthor>',
    '  </author>',
    '  <custodian>',
    '    <assignedCustodian>',
    `      <representedCustodianOrganization>${organizationId}${orgName}</representedCustodianOrganization>`,
    '    </assignedCustodian>',
    '  </custodian>',
    '  <legalAuthenticator>',
    `    <time value="${effectiveTime}"/>`,
    '    <signatureCode code="S"/>',
    ...entity('    '),
    '  </legalAuthenticator>',
    '  <documentationOf>',
    '    <serviceEvent classCode="ACT">',
    `      <effectiveTime><low value="${serviceTime}"/></effectiveTime>`,
    '      <performer typeCode="PRF">',
    ...entity('        '),
    '      </performer>',
    '    </serviceEvent>',
    '  </documentationOf>',
    '  <componentOf>',
    '    <encompassingEncounter>',
    encounterTime === null
      ? '      <effectiveTime nullFlavor="UNK"/>'
      : `      <effectiveTime><low value="${encounterTime}"/></effectiveTime>`,
    '      <location>',
    '        <healthCareFacility>',
    `          <code ${codeAttrs(o.healthcareFacilityTypeCode, facility)}/>`,
    '        </healthCareFacility>',
    '      </location>',
    '    </encompassingEncounter>',
    '  </componentOf>',
  ];
}

function versionOf(value: number | string | undefined): number {
  if (value === undefined) return 1;
  const n = typeof value === 'number' ? value : /^\s*\d+\s*$/.test(value) ? Number(value) : Number.NaN;
  if (!Number.isSafeInteger(n) || n < 1) throw new InvalidCdaVersionNumberError(value);
  return n;
}

/**
 * Builds the CDA document text. Throws UnqualifiedInsIdentityError, InvalidLoincCodeError,
 * IncompleteInsTraitsError, InvalidCdaTimestampError, InvalidCdaVersionNumberError,
 * InvalidProducerIdentityError or InvalidDocumentUniqueIdError. Every value is XML-escaped.
 */
export function buildCda(ins: InsResult, fields: DocumentFields): string {
  if (ins.status !== 'qualified') throw new UnqualifiedInsIdentityError();
  const system = documentCodeSystem(fields.loincCode);
  const uniqueId = checkUniqueId(fields.uniqueId);
  const traits = ins.traits;
  const names = cleanFirstNames(traits);
  if (traits.birthLastName.trim() === '' || names.length === 0) throw new IncompleteInsTraitsError();
  const birth = /^(\d{4})-?(\d{2})-?(\d{2})$/.exec(traits.birthDate.trim());
  if (birth === null) throw new InvalidCdaTimestampError(traits.birthDate);
  const effectiveTime = cdaTime(fields.creationTime);
  const version = versionOf(fields.versionNumber);
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<ClinicalDocument xmlns="urn:hl7-org:v3">',
    '  <realmCode code="FR"/>',
    '  <typeId root="2.16.840.1.113883.1.3" extension="POCD_HD000040"/>',
    '  <templateId root="2.16.840.1.113883.2.8.2.1"/>',
    '  <templateId root="1.2.250.1.213.1.1.1.1"/>',
    '  <templateId root="1.3.6.1.4.1.19376.1.2.20"/>',
    `  <id root="${x(uniqueId)}"/>`,
    `  <code code="${x(fields.loincCode)}" codeSystem="${x(system.oid)}" codeSystemName="${x(system.name)}" displayName="${x(
      fields.loincDisplayName,
    )}"/>`,
    `  <title>${x(fields.title)}</title>`,
    `  <effectiveTime value="${effectiveTime}"/>`,
    '  <confidentialityCode code="N" displayName="Normal" codeSystem="2.16.840.1.113883.5.25"/>',
    `  <languageCode code="${x(fields.languageCode ?? 'fr-FR')}"/>`,
  ];
  if (fields.setId !== undefined && fields.setId !== '') lines.push(`  <setId root="${x(fields.setId)}"/>`);
  lines.push(
    `  <versionNumber value="${version}"/>`,
    '  <recordTarget>',
    '    <patientRole>',
    `      <id root="${x(ins.oid)}" extension="${x(ins.matricule)}"/>`,
    '      <patient>',
    '        <name>',
    `          <family qualifier="BR">${x(traits.birthLastName.trim())}</family>`,
    `          <given qualifier="BR">${x(names[0]!)}</given>`,
    `          <given>${x(names.join(' '))}</given>`,
    '        </name>',
    `        <administrativeGenderCode code="${x(traits.sex)}" codeSystem="2.16.840.1.113883.5.1" displayName="${
      traits.sex === 'M' ? 'Masculin' : 'Féminin'
    }"/>`,
    `        <birthTime value="${birth[1]}${birth[2]}${birth[3]}"/>`,
  );
  if (traits.birthPlaceCode !== undefined && traits.birthPlaceCode !== '') {
    lines.push(`        <birthplace><place><addr><county>${x(traits.birthPlaceCode)}</county></addr></place></birthplace>`);
  }
  lines.push('      </patient>', '    </patientRole>', '  </recordTarget>');
  if (fields.producer !== undefined) lines.push(...producerBlocks(fields.producer, effectiveTime));
  lines.push(
    '  <component>',
    '    <nonXMLBody>',
    `      <text mediaType="${x(fields.mimeType)}" representation="B64">${x(fields.contentBase64.replace(/\s+/g, ''))}</text>`,
    '    </nonXMLBody>',
    '  </component>',
    '</ClinicalDocument>',
    '',
  );
  return lines.join('\n');
}
