// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../i18n';
import type { DocumentFields } from './deposit/fields.js';
import type { DepositMessage, DepositPlan } from './deposit/plan.js';
import type { IdentityTraits, InsResult } from './ins-result.js';
import type { PatientCandidate } from './patient-directory.js';
import type { ProducerIdentity } from './producer.js';
import { createMemoryValidationQueue, type ValidationQueueStore } from './validation-queue.js';
import { createValidationScreen, type ValidationScreenDeps } from './validation-screen.js';
import { validationScreenView } from './validation-view.js';
import { notConnectedInsiClient } from './insi-client.js';
import { createMemoryPatientDirectory } from './patient-directory.js';
import { intakeReport } from './report-intake.js';

const locale = createAppLocaleStore();
const texts = () => ({ locale: locale.getLocale(), t: locale.t, plural: locale.plural });
const ev = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };
const el = (attributes: Record<string, string>, values: Record<string, string> = {}) => ({
  getAttribute: (n: string) => attributes[n] ?? null,
  closest: () => null,
  getFormFieldValue: (n: string) => values[n],
  toggleAttribute: () => false,
});

const traits: IdentityTraits = { birthLastName: 'MARTIN', firstNames: ['Marie'], birthDate: '1985-05-12', sex: 'F' };
const qualified: InsResult = { status: 'qualified', matricule: '285057800608409', oid: '1.2.250.1.213.1.4.8', traits };
const producer: ProducerIdentity = {
  professional: { idNatPs: '810001234567', specialtyCode: 'G15_10', family: 'Martin' },
  organization: { idNatSt: '3111', name: 'Cabinet A', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' },
};
const candidates: PatientCandidate[] = [
  { patientId: 'p-1', displayName: 'Marie Martin', traits },
  { patientId: 'p-2', displayName: 'Marie Martin <née 1986>', traits: { ...traits, birthDate: '1986-05-12' } },
];
const document = (withProducer = false): DocumentFields => ({
  loincCode: '11502-2',
  loincDisplayName: 'CR d’examens biologiques',
  title: 'Bilan <sanguin>',
  creationTime: '2026-12-19T08:00:00.000Z',
  mimeType: 'application/pdf',
  contentBase64: 'JVBERi0xLjQ=',
  uniqueId: '2.25.1234',
  ...(withProducer ? { producer: { identity: producer, serviceEventTime: '2026-12-18' } } : {}),
});
const queued = (ins: InsResult, withProducer = false) => ({ reasons: ['motif <1>'], insResult: ins, candidates, document: document(withProducer), ruvassoApiAvailable: false });

function parse(model: ReturnType<ReturnType<typeof createValidationScreen>['getModel']>): HTMLElement {
  const host = window.document.createElement('div');
  host.innerHTML = validationScreenView(texts(), model).html;
  return host;
}

async function rig(deps: Partial<ValidationScreenDeps> = {}, store: ValidationQueueStore = createMemoryValidationQueue()) {
  const screen = createValidationScreen({ store, ...deps });
  let told = 0;
  screen.subscribe(() => void (told += 1));
  return { store, screen, told: () => told };
}

describe('the validation screen', () => {
  it('shows a report of the unconnected INSi with the blocked note and the rejection form only', async () => {
    const store = createMemoryValidationQueue();
    const fields = { loincCode: '11502-2', loincDisplayName: 'CR', title: 'Compte rendu', creationTime: '2026-12-19T08:00:00.000Z', uniqueId: '2.25.1' };
    const message = { text: 'Nom : MARTIN\nPrénom : Marie\nNée le 12/05/1985\nSexe : F', html: null, attachments: [{ filename: 'cr.pdf', mimeType: 'application/pdf', size: 4, contentBase64: 'JVBE' }] };
    const directory = createMemoryPatientDirectory();
    directory.add(candidates[0]!);
    const outcome = await intakeReport(message, fields, { insiClient: notConnectedInsiClient, patientDirectory: directory, queueStore: store, ruvassoApiAvailable: false });
    expect(outcome.outcome).toBe('queued');
    const { screen } = await rig({}, store);
    await screen.load();
    const root = parse(screen.getModel());
    const entry = root.querySelector('[data-panel="validation"] li.cr-validation-entry')!;
    expect(entry.getAttribute('data-ins-status')).toBe('error');
    expect(entry.querySelector('[data-role="ins-status"]')!.textContent).toMatch(/^Erreur du téléservice INSi — La recherche d'une INS par les traits/);
    expect(entry.querySelector('[data-role="resolve-blocked"]')!.textContent).toBe("L'identité INS doit d'abord être qualifiée par l'INSi avant de pouvoir rattacher ce compte-rendu.");
    expect(entry.querySelectorAll('[data-action="crValidation.resolve"]')).toHaveLength(0);
    expect([...entry.querySelectorAll('[data-confidence]')].map((c) => c.getAttribute('data-confidence'))).toEqual(['none']);
    const form = entry.querySelector('form[data-form="crValidation.reject"]')!;
    expect(form.querySelector('input[name="reason"]')!.hasAttribute('required')).toBe(true);
    expect(form.querySelector('label')!.textContent).toBe('Motif du rejet');
    expect(entry.querySelector('time')!.getAttribute('datetime')).toBe(screen.getModel().entries[0]!.createdAt);
  });

  it('offers one attach button per candidate of a qualified entry, with its texts escaped', async () => {
    const { store, screen } = await rig();
    await store.enqueue(queued(qualified));
    await screen.load();
    const root = parse(screen.getModel());
    expect(root.querySelector('h2')!.textContent).toBe('Bilan <sanguin> (CR d’examens biologiques)');
    expect(root.querySelector('.cr-validation-reasons')!.textContent).toBe('motif <1>');
    expect([...root.querySelectorAll('[data-action="crValidation.resolve"]')].map((b) => [b.getAttribute('data-patient-id'), b.parentElement!.querySelector('.cr-validation-candidate')!.textContent])).toEqual([
      ['p-1', 'Marie Martin'],
      ['p-2', 'Marie Martin <née 1986>'],
    ]);
    expect(root.querySelector('[data-role="ins-status"]')!.textContent).toBe('Identité INS qualifiée');
    expect(root.querySelector('[data-role="resolve-blocked"]')).toBeNull();
  });

  it('says so when nothing waits, and keeps the raw instant it cannot format', async () => {
    const { screen } = await rig();
    await screen.load();
    expect(parse(screen.getModel()).querySelector('[data-role="cr-validation-empty"]')!.textContent).toBe('Aucun compte-rendu en attente de validation.');
    const root = parse({ entries: [{ ...(await rigEntry()), createdAt: 'hier' }], lastAction: null, attaching: [] });
    expect(root.querySelector('time')!.textContent).toBe('hier');
  });

  it.each([
    ['attach without a sender', qualified, false, false, 'resolve', 'resolved', 'Compte-rendu rattaché au dossier patient choisi.'],
    ['attach and deposit', qualified, true, true, 'resolve', 'resolved', 'Compte-rendu rattaché et déposé sur MSSanté.'],
    ['attach, deposit refused by the mail', qualified, true, true, 'resolve-failing-send', 'resolved', 'Compte-rendu rattaché, mais son dépôt sur MSSanté a échoué.'],
    ['attach without a producer', qualified, false, true, 'resolve', 'resolved', 'Compte-rendu rattaché, mais non déposé : l’identité du producteur (Réglages › Santé) est incomplète.'],
    ['attach an unqualified entry', { status: 'no-match' } as InsResult, false, false, 'resolve', 'error', 'Action impossible : cette entrée a peut-être déjà été traitée.'],
    ['reject', qualified, false, false, 'reject', 'rejected', 'Compte-rendu rejeté.'],
  ])('%s', async (_case, ins, withProducer, withSender, step, kind, notice) => {
    const sent: DepositMessage[] = [];
    const sender = { send: async (m: DepositMessage) => { if (step === 'resolve-failing-send') throw new Error('refusé'); sent.push(m); } };
    const envelope = (plan: DepositPlan) => ({ accountId: 'mss', from: 'dr@cabinet.mssante.fr', to: 'dmp@patient.mssante.fr', subject: plan.kind, body: '', messageId: '<1@cabinet>' });
    const { store, screen, told } = await rig(withSender ? { sender, envelope } : {});
    const entry = await store.enqueue(queued(ins, withProducer));
    await screen.load();
    if (step === 'reject') await screen.actions['crValidation.reject']!(el({ 'data-entry-id': entry.id }, { reason: '  doublon ' }), ev);
    else await screen.actions['crValidation.resolve']!(el({ 'data-entry-id': entry.id, 'data-patient-id': 'p-1' }), ev);
    const model = screen.getModel();
    expect(model.lastAction?.kind).toBe(kind);
    expect(parse(model).querySelector('[data-role="cr-validation-notice"]')!.textContent).toBe(notice);
    expect(model.entries.map((e) => e.id)).toEqual(kind === 'error' ? [entry.id] : []);
    expect(told()).toBeGreaterThan(1);
    expect(sent).toHaveLength(step === 'resolve' && withSender && withProducer ? 1 : 0);
  });

  it('ignores a second attach of an entry under way, a blank reason and missing ids', async () => {
    let calls = 0;
    let release: () => void = () => undefined;
    const inner = createMemoryValidationQueue();
    const store: ValidationQueueStore = {
      ...inner,
      resolve: async (id, patientId) => {
        calls += 1;
        await new Promise<void>((r) => (release = r));
        return inner.resolve(id, patientId);
      },
    };
    const { screen } = await rig({}, store);
    const entry = await inner.enqueue(queued(qualified));
    await screen.load();
    const button = el({ 'data-entry-id': entry.id, 'data-patient-id': 'p-1' });
    const first = screen.actions['crValidation.resolve']!(button, ev);
    expect(screen.getModel().attaching).toEqual([entry.id]);
    expect(parse(screen.getModel()).querySelector('[data-action="crValidation.resolve"]')!.hasAttribute('disabled')).toBe(true);
    await screen.actions['crValidation.resolve']!(button, ev);
    await screen.actions['crValidation.resolve']!(el({ 'data-entry-id': entry.id }), ev);
    release();
    await first;
    expect(calls).toBe(1);
    await inner.enqueue(queued(qualified));
    await screen.load();
    await screen.actions['crValidation.reject']!(el({ 'data-entry-id': screen.getModel().entries[0]!.id }, { reason: '   ' }), ev);
    expect(screen.getModel().entries).toHaveLength(1);
    expect(screen.getModel().lastAction?.kind).toBe('resolved');
  });
});

async function rigEntry() {
  const store = createMemoryValidationQueue();
  await store.enqueue(queued(qualified));
  const screen = createValidationScreen({ store });
  await screen.load();
  return screen.getModel().entries[0]!;
}
