import { spawnSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import {
  InvalidCdaTimestampError,
  InvalidCdaVersionNumberError,
  InvalidCrDepositRouteError,
  InvalidDocumentUniqueIdError,
  InvalidLoincCodeError,
  InvalidProducerIdentityError,
  IncompleteInsTraitsError,
  UnqualifiedInsIdentityError,
  buildCda,
  buildDepositPlan,
  buildMssanteDepositMessage,
  buildXdsMetadata,
  depositPlan,
  documentCodeSystem,
  readCdaBody,
  readCdaMetadata,
  type DepositMessage,
  type DocumentFields,
  type InsResult,
  type ProducerIdentity,
} from '../index.js';

// xmllint is the outside judge of what we write: well-formed, and each field where it belongs.
function xmllint(xml: string, ...args: string[]): string {
  const r = spawnSync('xmllint', [...args, '-'], { input: xml });
  if (r.status !== 0) throw new Error(`xmllint: ${r.stderr.toString()}`);
  return r.stdout.toString('utf8');
}
const el = (path: string): string =>
  path
    .split('/')
    .map((n) => (n === '' || n.startsWith('@') ? n : n.replace(/^(\w+)(\[\d+\])?$/, "*[local-name()='$1']$2")))
    .join('/');
const xpath = (xml: string, path: string): string => xmllint(xml, '--xpath', `string(${el(path)})`).replace(/\n$/, '');

const ins: InsResult = {
  status: 'qualified',
  matricule: '185057800608491',
  oid: '1.2.250.1.213.1.4.8',
  traits: { birthLastName: 'MARTIN', firstNames: [' Marie ', '', 'Louise'], birthDate: '1985-05-12', sex: 'F', birthPlaceCode: '2A004' },
};
const identity: ProducerIdentity = {
  professional: { idNatPs: '810001234567', specialtyCode: 'G15_10/SM01', family: 'Dupont', given: 'Jean', telecom: 'tel:0123456789' },
  organization: { idNatSt: '3123456789', name: 'Cabinet "Les Tilleuls" & associés', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' },
};
const pdf = Buffer.from('%PDF-1.4 compte rendu').toString('base64');
const fields: DocumentFields = {
  loincCode: '15507-7',
  loincDisplayName: 'CR de passage aux urgences',
  title: 'Titre saisi',
  creationTime: '2026-12-19T03:30:05.123Z',
  mimeType: 'application/pdf',
  contentBase64: pdf,
  uniqueId: '1.2.250.1.999.1.20261219',
  setId: '1.2.250.1.999.2',
  producer: { identity, serviceEventTime: '2026-12-18' },
};

describe('the CDA document', () => {
  const plan = buildDepositPlan(ins, fields, false, 'patient-1', ['raison']);
  const xml = plan.cdaXml;

  it('is well-formed and holds each field where it belongs', () => {
    xmllint(xml, '--noout');
    const cases: [string, string][] = [
      ['/ClinicalDocument/realmCode/@code', 'FR'],
      ['/ClinicalDocument/typeId/@extension', 'POCD_HD000040'],
      ['/ClinicalDocument/id/@root', '1.2.250.1.999.1.20261219'],
      ['/ClinicalDocument/code/@codeSystem', '2.16.840.1.113883.6.1'],
      ['/ClinicalDocument/code/@codeSystemName', 'LOINC'],
      ['/ClinicalDocument/title', 'CR de passage aux urgences'],
      ['/ClinicalDocument/effectiveTime/@value', '20261219033005+0000'],
      ['/ClinicalDocument/languageCode/@code', 'fr-FR'],
      ['/ClinicalDocument/setId/@root', '1.2.250.1.999.2'],
      ['/ClinicalDocument/versionNumber/@value', '1'],
      ['/ClinicalDocument/recordTarget/patientRole/id/@extension', '185057800608491'],
      ['/ClinicalDocument/recordTarget/patientRole/patient/name/family', 'MARTIN'],
      ['/ClinicalDocument/recordTarget/patientRole/patient/name/given[1]', 'Marie'],
      ['/ClinicalDocument/recordTarget/patientRole/patient/name/given[2]', 'Marie Louise'],
      ['/ClinicalDocument/recordTarget/patientRole/patient/administrativeGenderCode/@displayName', 'Féminin'],
      ['/ClinicalDocument/recordTarget/patientRole/patient/birthTime/@value', '19850512'],
      ['/ClinicalDocument/recordTarget/patientRole/patient/birthplace/place/addr/county', '2A004'],
      ['/ClinicalDocument/author/time/@value', '20261219033005+0000'],
      ['/ClinicalDocument/author/assignedAuthor/id/@extension', '810001234567'],
      ['/ClinicalDocument/author/assignedAuthor/code/@displayName', 'Médecin - Anatomie et Cytologie pathologiques (SM)'],
      ['/ClinicalDocument/author/assignedAuthor/telecom/@use', 'WP'],
      ['/ClinicalDocument/author/assignedAuthor/representedOrganization/name', 'Cabinet "Les Tilleuls" & associés'],
      ['/ClinicalDocument/custodian/assignedCustodian/representedCustodianOrganization/id/@extension', '3123456789'],
      ['/ClinicalDocument/legalAuthenticator/signatureCode/@code', 'S'],
      ['/ClinicalDocument/legalAuthenticator/assignedEntity/representedOrganization/standardIndustryClassCode/@code', 'AMBULATOIRE'],
      ['/ClinicalDocument/documentationOf/serviceEvent/effectiveTime/low/@value', '20261218000000+0000'],
      ['/ClinicalDocument/documentationOf/serviceEvent/performer/assignedEntity/assignedPerson/name/family', 'Dupont'],
      ['/ClinicalDocument/componentOf/encompassingEncounter/effectiveTime/@nullFlavor', 'UNK'],
      ['/ClinicalDocument/componentOf/encompassingEncounter/location/healthCareFacility/code/@code', 'SA01'],
      ['/ClinicalDocument/component/nonXMLBody/text/@representation', 'B64'],
      ['/ClinicalDocument/component/nonXMLBody/text', pdf],
    ];
    expect(cases.map(([path]) => [path, xpath(xml, path)])).toEqual(cases);
    expect(xml.split('\n')[2]).toBe('  <realmCode code="FR"/>');
  });

  it('reads back through the CDA reader with a valid INS key', () => {
    const meta = readCdaMetadata(xml)!;
    expect(meta.patientIdentity).toEqual({
      ins: { matricule: '185057800608491', oid: '1.2.250.1.213.1.4.8', keyValid: true },
      birthLastName: 'MARTIN',
      firstNames: ['Marie', 'Louise'],
      birthDate: '1985-05-12',
      sex: 'F',
      birthPlaceCode: '2A004',
    });
    expect(meta.type).toEqual({ code: '15507-7', label: 'CR de passage aux urgences' });
    expect(meta.author).toEqual({ name: 'Jean Dupont', organization: 'Cabinet "Les Tilleuls" & associés' });
    expect(meta.createdAt).toBe('2026-12-19T03:30');
    expect(readCdaBody(xml)).toEqual({ kind: 'document', mediaType: 'application/pdf', bytes: new Uint8Array(Buffer.from(pdf, 'base64')) });
  });

  it('escapes hostile values in XML and HL7', () => {
    const hostile: InsResult = {
      ...ins,
      traits: { ...ins.traits, birthLastName: 'O\'NEIL|A^B&C~D\\E</family><x>', firstNames: ['<Zoé>'] },
    } as InsResult;
    const evil = { ...fields, loincCode: '12345-6', title: ']]></title><script>alert(1)</script>', loincDisplayName: 'a"b' };
    const built = buildDepositPlan(hostile, evil, false, 'p', []);
    xmllint(built.cdaXml, '--noout');
    expect(xpath(built.cdaXml, '/ClinicalDocument/title')).toBe(evil.title);
    expect(xpath(built.cdaXml, '/ClinicalDocument/recordTarget/patientRole/patient/name/family')).toBe('O\'NEIL|A^B&C~D\\E</family><x>');
    expect(built.document.sourcePatientInfo[0]).toBe("PID-5|O'NEIL\\F\\A\\S\\B\\T\\C\\R\\D\\E\\E</family><x>^<Zoé>^<Zoé>^^^^L");
  });
});

describe('XDS metadata', () => {
  it('writes the patient id and PID lines', () => {
    const { producer: _p, ...plain } = fields;
    expect(buildXdsMetadata(ins, plain)).toEqual({
      patientId: '185057800608491^^^&1.2.250.1.213.1.4.8&ISO^NH',
      sourcePatientInfo: ['PID-5|MARTIN^Marie^Marie Louise^^^^L', 'PID-7|19850512', 'PID-8|F', 'PID-11|^^^^^^BDL^^2A004'],
      loincCode: '15507-7',
      loincDisplayName: 'CR de passage aux urgences',
      title: 'Titre saisi',
      creationTime: '2026-12-19T03:30:05.123Z',
      mimeType: 'application/pdf',
      uniqueId: '1.2.250.1.999.1.20261219',
    });
  });

  it.each([
    ['12345-6', 'LOINC'],
    ['100967-9', 'LOINC'],
    ['ATTEST-VITALE', 'TRE_A05-TypeDocComplementaire'],
    ['1234567-8', null],
    ['attest-vitale', null],
    ['FOO', null],
  ])('type code %s', (code, system) => {
    if (system === null) {
      expect(() => documentCodeSystem(code)).toThrow(
        `Type de document refusé : "${code}" n'est ni un code LOINC ni un code ANS TRE_A05 connu de la table CI-SIS.`,
      );
    } else {
      expect(documentCodeSystem(code).name).toBe(system);
    }
  });
});

describe('refusals', () => {
  const noOrg = { ...identity, organization: { ...identity.organization, name: ' ' } };
  it.each([
    ['not qualified', { status: 'no-match' } as InsResult, fields, UnqualifiedInsIdentityError, "Identité non qualifiée par l'INSi : le matricule INS et son OID ne sont pas transmis (INS/va1.53)."],
    ['no birth name', { ...ins, traits: { ...ins.traits, birthLastName: ' ' } } as InsResult, fields, IncompleteInsTraitsError, 'Traits INS incomplets : nom de naissance et prénoms de naissance sont obligatoires dans l’en-tête CDA.'],
    ['no first name', { ...ins, traits: { ...ins.traits, firstNames: [' '] } } as InsResult, fields, IncompleteInsTraitsError, 'Traits INS incomplets : nom de naissance et prénoms de naissance sont obligatoires dans l’en-tête CDA.'],
    ['bad birth date', { ...ins, traits: { ...ins.traits, birthDate: '12/05/1985' } } as InsResult, fields, InvalidCdaTimestampError, 'Horodatage invalide pour un effectiveTime CDA R2 : "12/05/1985".'],
    ['bad creation time', ins, { ...fields, creationTime: 'hier' }, InvalidCdaTimestampError, 'Horodatage invalide pour un effectiveTime CDA R2 : "hier".'],
    ['bad version', ins, { ...fields, versionNumber: '0' }, InvalidCdaVersionNumberError, 'versionNumber invalide : 0.'],
    ['producer without organisation name', ins, { ...fields, producer: { identity: noOrg, serviceEventTime: '2026-12-18' } }, InvalidProducerIdentityError, 'Identité du producteur inutilisable : structure-sans-nom.'],
    ['unique id that is not an OID', ins, { ...fields, uniqueId: '../../evil' }, InvalidDocumentUniqueIdError, 'Identifiant unique de document invalide : "../../evil" n\'est pas un OID.'],
    ['unknown code', ins, { ...fields, loincCode: 'FOO' }, InvalidLoincCodeError, 'Type de document refusé : "FOO" n\'est ni un code LOINC ni un code ANS TRE_A05 connu de la table CI-SIS.'],
  ])('%s', (_name, result, f, kind, message) => {
    expect(() => buildCda(result, f)).toThrow(kind);
    expect(() => buildCda(result, f)).toThrow(message);
  });
});

describe('deposit', () => {
  const envelope = { accountId: 'acc', from: 'moi@mssante.fr', to: 'dmp@mssante.fr', subject: 's', body: 'b', messageId: '<m@x>' };
  const sent: DepositMessage[] = [];
  const sender = { send: async (m: DepositMessage) => void sent.push(m) };
  const failing = { send: async () => Promise.reject(new Error('réseau')) };

  it('sends the CDA as an XML attachment named after the unique id', async () => {
    const plan = buildDepositPlan(ins, fields, false, 'patient-1', ['r']);
    expect(plan.route).toBe('mssante-voie-a');
    expect(await depositPlan(plan, envelope, sender)).toEqual({ status: 'sent' });
    const att = sent[0]!.attachments[0]!;
    expect([sent[0]!.to, att.filename, att.mimeType]).toEqual([['dmp@mssante.fr'], '1.2.250.1.999.1.20261219.xml', 'text/xml']);
    expect(Buffer.from(att.contentBase64, 'base64').toString('utf8')).toBe(plan.cdaXml);
  });

  it('reports the other outcomes', async () => {
    const { producer: _p, ...noProducer } = fields;
    const viaB = buildDepositPlan(ins, fields, true, 'p', []);
    expect(await depositPlan({ kind: 'validation-queue', reasons: [] }, envelope, sender)).toEqual({ status: 'not-a-deposit' });
    expect(await depositPlan(viaB, envelope, sender)).toEqual({ status: 'unsupported-route', route: 'ruvasso-api-voie-b' });
    expect(await depositPlan(buildDepositPlan(ins, noProducer, false, 'p', []), envelope, sender)).toEqual({ status: 'producer-missing' });
    const failed = await depositPlan(buildDepositPlan(ins, fields, false, 'p', []), envelope, failing);
    expect(failed.status).toBe('send-failed');
    expect(() => buildMssanteDepositMessage({ kind: 'validation-queue', reasons: [] }, envelope)).toThrow(
      new InvalidCrDepositRouteError("Impossible de déposer un plan encore en file de validation — résolvez-le d'abord (`cr-validation-queue`)."),
    );
    expect(() => buildMssanteDepositMessage(viaB, envelope)).toThrow(
      'Ce plan est routé voie B (ruvasso), pas voie A (MSSanté) : route="ruvasso-api-voie-b".',
    );
  });
});
