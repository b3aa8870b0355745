import { describe, expect, it } from 'vitest';
import { runPython } from '../mail/format/testing/python.js';
import { insKeyValid, readCdaBody, readCdaMetadata, readXdmPackage } from './index.js';

const header = (patientRole: string, extra = ''): string => `<?xml version="1.0" encoding="UTF-8"?>
<ClinicalDocument xmlns="urn:hl7-org:v3">
  <author><time value="20260101"/><assignedAuthor><code code="G15_10" displayName="Médecin"/>
    <assignedPerson><name><prefix>Dr</prefix><given>Jean</given><family>Dupont</family></name></assignedPerson>
    <representedOrganization><name>Cabinet &amp; Co</name></representedOrganization></assignedAuthor></author>
  <code code="11488-4" displayName="CR de consultation"/>
  <title>Compte rendu &#x110000; &lt;final&gt;</title>
  <effectiveTime value="202612190830+0100"/>
  <versionNumber value="2"/>
  <recordTarget><patientRole>${patientRole}</patientRole></recordTarget>
  <documentationOf><serviceEvent><code code="X1" displayName="Échographie"/>
    <effectiveTime><low value="20261218"/><high value="202612181015"/></effectiveTime></serviceEvent></documentationOf>
  <documentationOf><code code="ACT2"/></documentationOf>
  <documentationOf><serviceEvent><code/></serviceEvent></documentationOf>
  <componentOf><encompassingEncounter><code code="NOPE"/></encompassingEncounter></componentOf>
  ${extra}`;

const patient = (id: string): string => `${id}
  <patient><name><family qualifier="BR">MARTIN</family><family qualifier="SP">DURAND</family>
    <given qualifier="BR">Marie</given><given>Marie  Louise</given></name>
    <administrativeGenderCode code="F"/><birthTime value="19850512"/>
    <birthplace><place><addr><county>2A004</county></addr></place></birthplace></patient>`;

describe('readCdaMetadata', () => {
  it('reads the header into the record', () => {
    const text = `${header(patient('<id root="1.2.250.1.213.1.4.8" extension="185057800608491"/>'))}
      <component><structuredBody/></component></ClinicalDocument>`;
    expect(readCdaMetadata(text)).toEqual({
      title: 'Compte rendu \ufffd <final>',
      type: { code: '11488-4', label: 'CR de consultation' },
      createdAt: '2026-12-19T08:30',
      serviceEventAt: { from: '2026-12-18', to: '2026-12-18T10:15' },
      patient: 'MARTIN DURAND Marie Marie Louise',
      author: { name: 'Dr Jean Dupont', organization: 'Cabinet & Co' },
      version: '2',
      acts: ['Échographie', 'ACT2'],
      patientIdentity: {
        ins: { matricule: '185057800608491', oid: '1.2.250.1.213.1.4.8', keyValid: true },
        birthLastName: 'MARTIN',
        firstNames: ['Marie', 'Louise'],
        birthDate: '1985-05-12',
        sex: 'F',
        birthPlaceCode: '2A004',
      },
    });
  });

  const NIR = '1.2.250.1.213.1.4.8';
  const NIA = '1.2.250.1.213.1.4.9';
  it.each([
    [`<id root="${NIR}" extension="185057800608491"/>`, { matricule: '185057800608491', oid: NIR, keyValid: true }],
    [`<id root="${NIR}" extension="185057800608492"/>`, { matricule: '185057800608492', oid: NIR, keyValid: false }],
    [`<id root="${NIR}" extension="185052A00412356"/>`, { matricule: '185052A00412356', oid: NIR, keyValid: true }],
    [`<id root="${NIR}" extension="285052B00412333"/>`, { matricule: '285052B00412333', oid: NIR, keyValid: true }],
    [`<id root="${NIA}" extension="185057800608499"/>`, { matricule: '185057800608499', oid: NIA }],
    [`<id root="9.9" extension="185057800608491"/><id root="${NIR}" extension="12345"/>`, undefined],
  ])('INS identifier %s', (id, expected) => {
    expect(readCdaMetadata(header(patient(id)))!.patientIdentity!.ins).toEqual(expected);
  });

  it('ignores an INS id after the patient element and gives nothing without ClinicalDocument', () => {
    const late = header('<patient><name>Anonyme</name></patient><id root="1.2.250.1.213.1.4.8" extension="185057800608491"/>');
    const meta = readCdaMetadata(late)!;
    expect(meta.patientIdentity).toBeUndefined();
    expect(meta.patient).toBe('Anonyme');
    expect(readCdaMetadata('<html><title>x</title></html>')).toBeNull();
  });
});

describe('readCdaBody', () => {
  it.each([
    ['<nonXMLBody><text mediaType="application/pdf" representation="B64">JVBE\n Rg==</text></nonXMLBody>', { kind: 'document', mediaType: 'application/pdf', bytes: new Uint8Array([0x25, 0x50, 0x44, 0x46]) }],
    ['<nonXMLBody><text representation="b64">JVBERg=</text></nonXMLBody>', null],
    ['<nonXMLBody><text representation="B64">QR==</text></nonXMLBody>', { kind: 'document', mediaType: 'application/octet-stream', bytes: new Uint8Array([0x41]) }],
    ['<nonXMLBody><text representation="B64">QU=D</text></nonXMLBody>', null],
    ['<nonXMLBody><text>  Texte &amp;\n libre </text></nonXMLBody>', { kind: 'text', text: 'Texte & libre' }],
    [
      '<structuredBody><component><section><title>Motif</title><text><paragraph>Douleur</paragraph><paragraph>aiguë</paragraph></text></section></component>' +
        '<component><section><title>Examens</title><text><table><tr><td>A</td><td>1</td></tr><tr><td>B</td></tr></table><list><item>x</item></list>fin<br/>ligne</text></section></component></structuredBody>',
      { kind: 'text', text: 'Motif\nDouleur\naiguë\n\nExamens\nA 1\nB\nx\nfin\nligne' },
    ],
    ['<structuredBody><component><section><text> </text></section></component></structuredBody>', null],
  ])('%s', (body, expected) => {
    expect(readCdaBody(`<ClinicalDocument><component>${body}</component></ClinicalDocument>`)).toEqual(expected);
  });
});

describe('insKeyValid', () => {
  it.each([
    ['185057800608491', true],
    ['185057800608490', false],
    ['185052A00412356', true],
    ['185052A00412357', false],
    ['285052B00412333', true],
    ['18505780060849', null],
    ['1850578006084AB', null],
  ])('%s → %s', (nir, expected) => {
    expect(insKeyValid(nir)).toBe(expected);
  });
});

describe('readXdmPackage', () => {
  it('reads only the CDA files of the IHE_XDM layout', async () => {
    const cda = `${header(patient('<id root="1.2.250.1.213.1.4.8" extension="185057800608491"/>'))}
      <component><nonXMLBody><text mediaType="text/plain" representation="B64">Qm9uam91cg==</text></nonXMLBody></component></ClinicalDocument>`;
    const zip = runPython(
      String.raw`
import sys, zipfile, io, json
cda = sys.stdin.read().encode('utf-8')
b = io.BytesIO()
with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
    for name in ['IHE_XDM/SUBSET01/DOC0001.XML', 'IHE_XDM/SUBSET01/METADATA.XML', 'IHE_XDM/DOC.xml',
                 'IHE_XDM/A/B/DOC.xml', 'OTHER/S/DOC.xml', 'IHE_XDM/SUBSET01/doc2.xml']:
        z.writestr(name, cda)
    z.writestr('IHE_XDM/SUBSET01/NOTCDA.xml', '<html/>')
sys.stdout.buffer.write(b.getvalue())
`,
      cda,
    );
    const docs = await readXdmPackage(new Uint8Array(zip));
    expect(docs.map((d) => d.path)).toEqual(['IHE_XDM/SUBSET01/DOC0001.XML', 'IHE_XDM/SUBSET01/doc2.xml']);
    expect(docs[0]!.metadata.title).toBe('Compte rendu \ufffd <final>');
    expect(docs[0]!.body).toEqual({ kind: 'document', mediaType: 'text/plain', bytes: new TextEncoder().encode('Bonjour') });
  });
});

describe('embedded body limit', () => {
  it.each([
    [8_388_608, true],
    [8_388_609, false],
  ])('%d bytes → read: %s', (size, read) => {
    const b64 = Buffer.alloc(size, 1).toString('base64');
    const body = readCdaBody(`<ClinicalDocument><component><nonXMLBody><text representation="B64">${b64}</text></nonXMLBody></component></ClinicalDocument>`);
    expect(body === null ? null : body.kind === 'document' ? body.bytes.length : -1).toBe(read ? size : null);
  });
});
