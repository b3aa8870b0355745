import { spawnSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import type { IdentityTraits, InsResult } from './ins-result.js';
import { notConnectedInsiClient, type InsiClient } from './insi-client.js';
import { createMemoryPatientDirectory } from './patient-directory.js';
import type { IntakeAttachment, IntakeMessage } from './report-document.js';
import { intakeReport, type IntakeDocumentFields } from './report-intake.js';
import { createMemoryValidationQueue } from './validation-queue.js';
import { xdmPackageBase64 } from './testing/xdm-package.js';

const b64 = (text: string): string => Buffer.from(text, 'utf8').toString('base64');
const PDF = b64('%PDF-1.4 compte rendu de Marie');
const OTHER_PDF = b64('%PDF-1.4 autre chose');

const cda = (family: string, pdfBase64: string, ins = '285057800608409'): string => `<?xml version="1.0" encoding="UTF-8"?>
<ClinicalDocument xmlns="urn:hl7-org:v3">
  <title>CR</title>
  <recordTarget><patientRole><id root="1.2.250.1.213.1.4.8" extension="${ins}"/>
    <patient><name><family qualifier="BR">${family}</family><given qualifier="BR">Marie</given><given>Marie</given></name>
      <administrativeGenderCode code="F"/><birthTime value="19850512"/></patient></patientRole></recordTarget>
  <component><nonXMLBody><text mediaType="application/pdf" representation="B64">${pdfBase64}</text></nonXMLBody></component>
</ClinicalDocument>`;

const xdm = xdmPackageBase64;

const attachment = (filename: string, mimeType: string, contentBase64: string, size = Buffer.from(contentBase64, 'base64').length): IntakeAttachment => ({
  filename,
  mimeType,
  size,
  contentBase64,
});
const message = (attachments: IntakeAttachment[], text: string | null = null): IntakeMessage => ({ text, html: null, attachments });
const fields: IntakeDocumentFields = {
  loincCode: '11502-2',
  loincDisplayName: 'CR d’examens biologiques',
  title: 'Résultats',
  creationTime: '2026-12-19T08:00:00.000Z',
  uniqueId: '2.25.42',
};
const traits: IdentityTraits = { birthLastName: 'MARTIN', firstNames: ['Marie'], birthDate: '1985-05-12', sex: 'F' };

/** A client that records its calls and qualifies every identity. */
function qualifyingClient(): InsiClient & { calls: unknown[][] } {
  const calls: unknown[][] = [];
  const qualified = (t: IdentityTraits): InsResult => ({ status: 'qualified', matricule: '285057800608409', oid: '1.2.250.1.213.1.4.8', traits: t });
  return {
    calls,
    searchIdentity: (t) => {
      calls.push(['search', t]);
      return Promise.resolve(qualified(t));
    },
    checkIdentity: (ins, t) => {
      calls.push(['check', ins, t]);
      return Promise.resolve(qualified(t));
    },
  };
}

function options(insiClient: InsiClient, withRecord = false) {
  const patientDirectory = createMemoryPatientDirectory();
  if (withRecord) patientDirectory.add({ patientId: 'dossier-7', displayName: 'Marie Martin', traits: { ...traits, birthLastName: 'Martin' } });
  patientDirectory.add({ patientId: 'dossier-8', displayName: 'Marie Durand', traits: { ...traits, birthLastName: 'Durand' } });
  return { insiClient, patientDirectory, queueStore: createMemoryValidationQueue(), ruvassoApiAvailable: false };
}

describe('report intake', () => {
  it('takes the patient from the package that embeds the report and checks the INS it carries', async () => {
    const client = qualifyingClient();
    const msg = message([attachment('cr.pdf', 'application/pdf', PDF), attachment('paquet.zip', 'application/zip', xdm([cda('MARTIN', PDF)]))]);
    const outcome = await intakeReport(msg, fields, options(client, true));
    expect(client.calls).toEqual([['check', { matricule: '285057800608409', oid: '1.2.250.1.213.1.4.8' }, traits]]);
    expect(outcome.outcome).toBe('auto-attached');
    if (outcome.outcome !== 'auto-attached') return;
    expect(outcome.plan.patientId).toBe('dossier-7');
    expect(outcome.plan.reasons).toEqual(['INS qualifié et correspondance exacte au dossier patient dossier-7.']);
    const xml = outcome.plan.cdaXml;
    const lint = spawnSync('xmllint', ['--xpath', "string(//*[local-name()='patientRole']/*[local-name()='id']/@extension)", '-'], { input: xml });
    expect([lint.status, lint.stdout.toString().trim()]).toEqual([0, '285057800608409']);
  });

  it('searches by the traits of the text when there is no package, and queues without an exact record', async () => {
    const client = qualifyingClient();
    const msg = message([attachment('cr.pdf', 'application/pdf', PDF)], 'Prénom : Marie\nNom : MARTIN\nNée le 12/05/1985\nSexe : F');
    const outcome = await intakeReport(msg, fields, options(client));
    expect(client.calls).toEqual([['search', traits]]);
    expect(outcome.outcome === 'queued' && outcome.entry.reasons).toEqual(['INS qualifié mais aucun dossier patient ruvasso ne correspond exactement.']);
    expect(outcome.outcome === 'queued' && outcome.entry.document).toMatchObject({ ...fields, mimeType: 'application/pdf', contentBase64: PDF });
  });

  it('stops before the identity service when there is no single report', async () => {
    const client = qualifyingClient();
    const two = message([attachment('a.pdf', 'application/pdf', PDF), attachment('b.pdf', 'application/pdf', OTHER_PDF)]);
    expect((await intakeReport(two, fields, options(client))).outcome).toBe('ambiguous-document');
    expect((await intakeReport(message([attachment('x.png', 'image/png', PDF)]), fields, options(client))).outcome).toBe('no-document');
    expect(client.calls).toEqual([]);
  });

  it.each([
    [
      'an unreadable package',
      [attachment('cr.pdf', 'application/pdf', PDF), attachment('paquet.zip', 'application/octet-stream', b64('pas un zip'))],
      '1 paquet(s) XDM joint(s) illisible(s) : un autre patient ne peut pas être exclu — à rattacher à la main.',
    ],
    [
      'a package above the size limit',
      [attachment('cr.pdf', 'application/pdf', PDF), attachment('gros.bin', 'application/x-zip-compressed', b64('x'), 10_485_761)],
      '1 paquet(s) XDM joint(s) illisible(s) : un autre patient ne peut pas être exclu — à rattacher à la main.',
    ],
    [
      'packages of two patients',
      [attachment('cr.pdf', 'application/pdf', PDF), attachment('a.zip', 'application/zip', xdm([cda('MARTIN', PDF), cda('DURAND', PDF, '285057800608410')]))],
      'Le message porte des documents de 2 patients différents — à rattacher un par un.',
    ],
    [
      'a report the package does not embed',
      [attachment('cr.pdf', 'application/pdf', OTHER_PDF), attachment('a.zip', 'application/zip', xdm([cda('MARTIN', PDF)]))],
      'Le patient vient du paquet XDM, le compte rendu « cr.pdf » d\'une autre pièce jointe sans lien établi — à rattacher à la main.',
    ],
    [
      'a text without every trait',
      [attachment('cr.txt', 'text/plain', b64('Résultats'))],
      'Identité incomplète extraite du message (champs manquants : firstNames, birthDate, sex) — vérification INSi impossible sans les 4 traits requis.',
    ],
  ])('queues %s with an identity error, without calling the service', async (_case, attachments, reason) => {
    const client = qualifyingClient();
    const outcome = await intakeReport(message(attachments, 'Nom : MARTIN'), fields, options(client, true));
    expect(client.calls).toEqual([]);
    expect(outcome.outcome === 'queued' && outcome.entry.insResult).toEqual({ status: 'error', reason });
    expect(outcome.outcome === 'queued' && outcome.entry.reasons).toEqual([`Erreur du téléservice INSi (${reason}).`]);
  });

  it('with this system’s client queues every report with its text, the candidates unmatched', async () => {
    const opts = options(notConnectedInsiClient, true);
    const msg = message([attachment('cr.pdf', 'application/pdf', PDF)], 'Nom : MARTIN Prénom : Marie né le 12/05/1985 sexe : F');
    const outcome = await intakeReport(msg, fields, opts);
    expect(outcome.outcome).toBe('queued');
    if (outcome.outcome !== 'queued') return;
    expect(outcome.entry.insResult.status).toBe('error');
    expect(outcome.entry.reasons[0]).toMatch(/^Erreur du téléservice INSi \(La recherche d'une INS par les traits via le téléservice INSi n'est pas encore branchée/);
    expect(outcome.entry.candidateMatches.map((m) => m.confidence)).toEqual(['none', 'none']);
    expect((await opts.queueStore.list()).map((e) => e.id)).toEqual([outcome.entry.id]);
  });
});
