import { describe, expect, it } from 'vitest';
import { matchCandidates, normaliseTraitName } from './candidate-match.js';
import { checkUniqueId, type DocumentFields } from './deposit/fields.js';
import { newDocumentUniqueId, uuidOid } from './document-id.js';
import type { IdentityTraits, InsResult } from './ins-result.js';
import { InsiClientNotImplementedError, notConnectedInsiClient } from './insi-client.js';
import { createMemoryPatientDirectory, type PatientCandidate } from './patient-directory.js';
import { chooseReportDocument, type IntakeAttachment } from './report-document.js';
import { routeReport } from './report-routing.js';
import { completeTraits, htmlWithoutTags, messageTraitText, traitsFromText } from './text-traits.js';
import { growthRatio, LINEAR_RATIO } from './testing/growth.js';

const traits: IdentityTraits = { birthLastName: 'LEFÈVRE', firstNames: ['Hélène', 'Marie'], birthDate: '1985-05-12', sex: 'F' };
const candidate = (patientId: string, t: Partial<IdentityTraits> = {}): PatientCandidate => ({
  patientId,
  displayName: `Patient ${patientId}`,
  traits: { ...traits, ...t },
});

describe('the identity service of this system', () => {
  it('fails both operations with the named error and its texts', async () => {
    const search = notConnectedInsiClient.searchIdentity(traits);
    await expect(search).rejects.toBeInstanceOf(InsiClientNotImplementedError);
    await expect(search).rejects.toThrow(/^La recherche d'une INS par les traits via le téléservice INSi n'est pas encore branchée sur cette plateforme — l'interface est prête, il reste à fournir un InsiClient réel \(adaptateur réseau \+ carte CPS\/e-CPS côté coque\)\.$/);
    await expect(notConnectedInsiClient.checkIdentity({ matricule: '1', oid: '2' }, traits)).rejects.toThrow(/^La vérification d'une INS reçue \(matricule \+ traits\) via le téléservice INSi n'est pas encore branchée/);
  });
});

describe('the patient directory in memory', () => {
  it('starts empty, replaces a record of the same id and removes by id', async () => {
    const directory = createMemoryPatientDirectory();
    expect(await directory.listCandidates()).toEqual([]);
    directory.add(candidate('a'));
    directory.add(candidate('b'));
    directory.add({ ...candidate('a'), displayName: 'Remplacé' });
    directory.remove('b');
    directory.remove('absent');
    expect(await directory.listCandidates()).toEqual([{ ...candidate('a'), displayName: 'Remplacé' }]);
  });
});

describe('choosing the report document', () => {
  const file = (filename: string | null, mimeType: string): IntakeAttachment => ({ filename, mimeType, size: 3, contentBase64: 'AAAA' });

  it.each([
    [[file('cr.pdf', 'application/pdf')], 'document'],
    [[file('cr.PDF', 'Application/PDF'), file('logo.png', 'image/png'), file(null, 'text/plain')], 'document'],
    [[file('a.xml', 'text/xml'), file('b.txt', 'text/plain')], 'ambiguous-document'],
    [[file('paquet.zip', 'application/zip'), file('', 'application/xml'), file(null, 'application/pdf')], 'no-document'],
    [[], 'no-document'],
  ])('%j → %s', (attachments, expected) => {
    const choice = chooseReportDocument(attachments);
    expect('kind' in choice ? choice.kind : choice.outcome).toBe(expected);
  });

  it('says why there is none or several', () => {
    expect(chooseReportDocument([])).toEqual({ outcome: 'no-document', reason: 'Aucune pièce jointe de type compte-rendu (PDF/XML/texte) trouvée dans ce message.' });
    const two = [file('a.pdf', 'application/pdf'), file('b.pdf', 'application/pdf')];
    expect(chooseReportDocument(two)).toEqual({ outcome: 'ambiguous-document', reason: '2 pièces jointes pourraient être le compte-rendu — sélection manuelle requise.', candidates: two });
  });
});

describe('identity traits written in the text', () => {
  it.each([
    ['Nom : DUPONT\nPrénom : Jean\nNé le 12/03/1950\nSexe : M', { birthLastName: 'DUPONT', firstNames: ['Jean'], birthDate: '1950-03-12', sex: 'M' }],
    ['Prénom : Hélène\nNom : Lefèvre', { birthLastName: 'Lefèvre', firstNames: ['Hélène'] }],
    ['nom de naissance\t:\tD\'ARTAGNAN-LUPIN Martin', { birthLastName: "D'ARTAGNAN-LUPIN" }],
    ['NOM DE NAISSANCE: Martin', { birthLastName: 'Martin' }],
    ['Prénoms : Marie, Louise ,Anne', { firstNames: ['Marie', 'Louise', 'Anne'] }],
    ['prenoms:Jean-Luc', { firstNames: ['Jean-Luc'] }],
    ['Née le : 01-02-2003', { birthDate: '2003-02-01' }],
    ['né(e) le 31.12.1999', { birthDate: '1999-12-31' }],
    ['NE LE 30/02/2001', { birthDate: '2001-02-30' }],
    ['Sexe : Féminin', { sex: 'F' }],
    ['sexe:feminin', { sex: 'F' }],
    ['SEXE MASCULIN', { sex: 'M' }],
    ['Sexe : f.', { sex: 'F' }],
  ])('%j', (text, expected) => {
    expect(traitsFromText(text)).toEqual(expected);
  });

  it.each([
    ['a word ending in "ne" before "le"', "L'examen donne le 12/03/2024 un résultat normal."],
    ['a word ending in "né" before "le"', 'Le patient est amené le 12/03/2024.'],
    ['"nom" inside a word', 'Pronom : DUPONT ; renom: X'],
    ['"prénom" inside a word', 'Surprénom : Jean'],
    ['"sexe" inside a word', 'Unisexe : M'],
    ['a sex word that goes on', 'Sexe : mixte ; sexe : femme'],
    ['no name after the colon', 'Nom : 12 rue'],
  ])('ignores %s', (_case, text) => {
    expect(traitsFromText(text)).toEqual({});
  });

  it('reads labels after a non-Latin letter boundary only when no letter precedes', () => {
    expect(traitsFromText('(Nom: Dupont)').birthLastName).toBe('Dupont');
    expect(traitsFromText('éNom: Dupont').birthLastName).toBeUndefined();
  });

  it.each([
    ['a label then spaces', (n: number) => `nom${' '.repeat(n)}x`],
    ['a birth label split by spaces', (n: number) => `né${' '.repeat(n)}le${' '.repeat(n)}1`],
    ['first names without an end', (n: number) => `prénom:${'a,'.repeat(n)}`],
    ['a sex label then spaces', (n: number) => `sexe${' '.repeat(n)}`],
    ['a label said again and again', (n: number) => 'nom de naissance '.repeat(n / 5)],
    ['a birth label said again and again', (n: number) => 'né le '.repeat(n / 2.5)],
  ])('stays linear on a long hostile text: %s', (_, hostile) => {
    expect(growthRatio(hostile, traitsFromText, 50_000)).toBeLessThan(LINEAR_RATIO);
  });

  it('takes the tags out of a long run of "<" in linear time', () => {
    expect(growthRatio((n) => '<'.repeat(n), htmlWithoutTags, 200_000)).toBeLessThan(LINEAR_RATIO);
  });

  it('reads the plain text when there is one, else the HTML without its tags', () => {
    expect(messageTraitText({ text: '', html: '<p>Nom : X</p>' })).toBe('');
    expect(messageTraitText({ text: null, html: '<p>Nom&nbsp;<b>:</b> X</p>' })).toBe(' Nom&nbsp; :  X ');
    expect(messageTraitText({ text: null, html: null })).toBe('');
    expect(htmlWithoutTags('a < b <i>c</i> <unclosed')).toBe('a  c  <unclosed');
    expect(traitsFromText(htmlWithoutTags('<td>Nom</td><td>:</td><td>DUPONT</td>')).birthLastName).toBe('DUPONT');
  });

  it('names the missing required traits in order', () => {
    expect(completeTraits({ birthDate: '1950-03-12', firstNames: [] })).toBe(
      'Identité incomplète extraite du message (champs manquants : birthLastName, firstNames, sex) — vérification INSi impossible sans les 4 traits requis.',
    );
    expect(completeTraits({ ...traits, birthPlaceCode: '75056' })).toEqual({ ...traits, birthPlaceCode: '75056' });
  });
});

describe('matching the candidates', () => {
  it('normalises names', () => {
    expect(normaliseTraitName(" Lefèvre-d’Arc, O'Neil ")).toBe('LEFEVREDARCONEIL');
  });

  it.each([
    [{}, 'exact', ['birthLastName', 'firstNames', 'birthDate', 'sex']],
    [{ birthLastName: 'lefevre', firstNames: ['helene'] }, 'exact', ['birthLastName', 'firstNames', 'birthDate', 'sex']],
    [{ firstNames: ['Hélène-Marie'] }, 'partial', ['birthLastName', 'birthDate', 'sex']],
    [{ firstNames: ['Marie', 'Hélène'] }, 'partial', ['birthLastName', 'birthDate', 'sex']],
    [{ firstNames: [] }, 'partial', ['birthLastName', 'birthDate', 'sex']],
    [{ birthLastName: 'X', firstNames: ['Y'], birthDate: '1985-05-13', sex: 'M' as const }, 'none', []],
  ])('%j → %s', (other, confidence, fields) => {
    const [match] = matchCandidates(traits, [candidate('p', other)]);
    expect([match!.confidence, match!.matchedFields]).toEqual([confidence, fields]);
  });
});

describe('routing a report', () => {
  const qualified: InsResult = { status: 'qualified', matricule: '185057800608491', oid: '1.2.250.1.213.1.4.8', traits };

  it.each([
    [{ status: 'not-qualified', reason: 'traits divergents' } as InsResult, [], ["Identité non qualifiée par l'INSi (traits divergents)."]],
    [{ status: 'no-match' } as InsResult, [], ["Aucune identité trouvée par l'INSi."]],
    [{ status: 'error', reason: 'panne' } as InsResult, [candidate('a')], ['Erreur du téléservice INSi (panne).']],
    [qualified, [candidate('a', { sex: 'M' })], ['INS qualifié mais aucun dossier patient ruvasso ne correspond exactement.']],
    [qualified, [candidate('a'), candidate('b', { sex: 'M' }), candidate('c')], ['INS qualifié mais 2 dossiers patient ruvasso correspondent exactement (doublon possible) : a, c.']],
  ])('%j queues with its reason', (ins, candidates, reasons) => {
    expect(routeReport(ins, matchCandidates(traits, candidates))).toEqual({ kind: 'queue', reasons });
  });

  it('attaches to the one exact record of a qualified identity', () => {
    expect(routeReport(qualified, matchCandidates(traits, [candidate('a', { sex: 'M' }), candidate('b')]))).toEqual({
      kind: 'attach',
      patientId: 'b',
      reasons: ['INS qualifié et correspondance exacte au dossier patient b.'],
    });
  });
});

describe('document unique ids', () => {
  it('writes a UUID as its OID', () => {
    expect(uuidOid('f81d4fae-7dec-11d0-a765-00a0c91e6bf6')).toBe('2.25.329800735698586629295641978511506172918');
    expect(uuidOid('00000000-0000-0000-0000-000000000000')).toBe('2.25.0');
    expect(uuidOid('cr-document_f81d4fae')).toBeNull();
    const id = newDocumentUniqueId();
    expect(checkUniqueId(id)).toBe(id);
    expect(id).toMatch(/^2\.25\.[1-9]\d{30,38}$/);
    const fields: Pick<DocumentFields, 'uniqueId'> = { uniqueId: id };
    expect(fields.uniqueId).not.toBe(newDocumentUniqueId());
  });
});
