// @vitest-environment happy-dom
import { spawnSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../i18n';
import type { IdentityTraits, InsResult } from './ins-result.js';
import type { InsiClient } from './insi-client.js';
import { createMemoryPatientDirectory } from './patient-directory.js';
import type { ProducerIdentity } from './producer.js';
import { createReportTab, reportTabView, type ReportTabDeps, type ReportTabForm, type ReportTabMessage } from './report-tab.js';
import { createMemoryValidationQueue, type ValidationQueueInput, type ValidationQueueStore } from './validation-queue.js';

const locale = createAppLocaleStore();
const texts = () => ({ locale: locale.getLocale(), t: locale.t, plural: locale.plural });

const PDF = new TextEncoder().encode('%PDF-1.4 compte rendu');
const producer: ProducerIdentity = {
  professional: { idNatPs: '810001234567', specialtyCode: 'G15_10', family: 'Martin' },
  organization: { idNatSt: '3111', name: 'Cabinet A', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' },
};
const form: ReportTabForm = { loincCode: ' 11502-2 ', loincDisplayName: 'CR d’examens biologiques', title: ' Bilan ', serviceEventDate: '2026-12-18' };
const MESSAGE: ReportTabMessage = {
  text: 'Nom : MARTIN\nPrénom : Marie\nNée le 12/05/1985\nSexe : F',
  html: null,
  attachments: [{ id: 'a1', filename: 'cr.pdf', mimeType: 'application/pdf' }],
};

function rig(options: { message?: ReportTabMessage; identity?: ProducerIdentity; store?: ValidationQueueStore; insiClient?: InsiClient; withRecord?: boolean; failAttachment?: boolean } = {}) {
  const calls: string[] = [];
  const queued: ValidationQueueInput[] = [];
  let onQueued = 0;
  let changes = 0;
  const inner = options.store ?? createMemoryValidationQueue();
  const queueStore: ValidationQueueStore = { ...inner, enqueue: (input) => (queued.push(input), inner.enqueue(input)) };
  const patientDirectory = createMemoryPatientDirectory();
  const traits: IdentityTraits = { birthLastName: 'Martin', firstNames: ['Marie'], birthDate: '1985-05-12', sex: 'F' };
  if (options.withRecord) patientDirectory.add({ patientId: 'dossier-7', displayName: 'Marie Martin', traits });
  const deps: ReportTabDeps = {
    crIntake: {
      queueStore,
      onQueued: () => void (onQueued += 1),
      ...(options.insiClient ? { insiClient: options.insiClient, patientDirectory } : {}),
    },
    getMessage: async (account, id) => (calls.push(`getMessage ${account} ${id}`), options.message ?? MESSAGE),
    getAttachment: async (account, id, attachment) => {
      calls.push(`getAttachment ${attachment}`);
      if (options.failAttachment) throw new Error('pièce jointe introuvable : a1');
      return PDF;
    },
    producer: async () => options.identity,
    onChange: () => void (changes += 1),
    now: () => new Date('2026-12-19T09:00:00.000Z'),
    newUniqueId: () => '2.25.7',
  };
  return { tab: createReportTab(deps), calls, queued, onQueued: () => onQueued, changes: () => changes };
}

const page = (markup: string): HTMLElement => {
  const host = document.createElement('div');
  host.innerHTML = markup;
  return host;
};

describe('the health report tab', () => {
  it.each<[string, Partial<ReportTabForm>]>([
    ['a blank code', { loincCode: '  ' }],
    ['a blank name', { loincDisplayName: '' }],
    ['a blank title', { title: ' ' }],
    ['a date that is not YYYY-MM-DD', { serviceEventDate: '18/12/2026' }],
  ])('refuses %s before fetching anything', async (_case, change) => {
    const r = rig();
    await r.tab.submit('acc', 'm-1', { ...form, ...change });
    expect(r.calls).toEqual([]);
    const shown = page(reportTabView(texts(), 'm-1', r.tab.state('m-1')).html);
    expect(shown.querySelector('[data-role="cr-intake-missing"]')!.textContent).toBe('Renseignez le code LOINC, son libellé, le titre du document et la date de l’acte avant d’envoyer.');
    // What was typed is drawn back, so that the redraw keeps it.
    expect((shown.querySelector('input[name="loincDisplayName"]') as HTMLInputElement).value).toBe(change.loincDisplayName ?? form.loincDisplayName);
  });

  it('queues the report with the stub INSi: the message and every attachment fetched, the producer left out when incomplete', async () => {
    const r = rig({ identity: { ...producer, professional: { ...producer.professional, family: '' } } });
    await r.tab.submit('acc', 'm-1', form);
    expect(r.calls).toEqual(['getMessage acc m-1', 'getAttachment a1']);
    expect(r.queued).toHaveLength(1);
    const input = r.queued[0]!;
    expect(input.document).toEqual({
      loincCode: '11502-2',
      loincDisplayName: 'CR d’examens biologiques',
      title: 'Bilan',
      creationTime: '2026-12-19T09:00:00.000Z',
      uniqueId: '2.25.7',
      mimeType: 'application/pdf',
      contentBase64: Buffer.from(PDF).toString('base64'),
    });
    expect(input.insResult).toMatchObject({ status: 'error' });
    expect(r.onQueued()).toBe(1);
    const shown = page(reportTabView(texts(), 'm-1', r.tab.state('m-1')).html);
    expect(shown.querySelector('[data-cr-intake-outcome]')!.getAttribute('data-cr-intake-outcome')).toBe('queued');
    expect(shown.querySelector('[data-cr-intake-outcome]')!.textContent).toBe('Compte-rendu mis en file de validation — à vérifier dans l’écran Validation.');
  });

  it('passes a complete producer with the date of the act', async () => {
    const r = rig({ identity: producer });
    await r.tab.submit('acc', 'm-1', form);
    expect(r.queued[0]!.document.producer).toEqual({ identity: producer, serviceEventTime: '2026-12-18' });
  });

  it.each<[string, ReportTabMessage, string, string]>([
    ['no report attachment', { text: 'Bonjour', attachments: [] }, 'no-document', 'Aucun compte-rendu détecté dans ce message.'],
    ['two PDF attachments', { text: '', attachments: [{ id: 'a', filename: 'a.pdf', mimeType: 'application/pdf' }, { id: 'b', filename: 'b.pdf', mimeType: 'application/pdf' }] }, 'ambiguous-document', 'Plusieurs documents candidats détectés — impossible de déterminer automatiquement le compte-rendu.'],
  ])('answers %s', async (_case, message, outcome, text) => {
    const r = rig({ message });
    await r.tab.submit('acc', 'm-1', form);
    const shown = page(reportTabView(texts(), 'm-1', r.tab.state('m-1')).html).querySelector('[data-cr-intake-outcome]')!;
    expect([shown.getAttribute('data-cr-intake-outcome'), shown.textContent]).toEqual([outcome, text]);
    expect(r.onQueued()).toBe(0);
  });

  it('attaches automatically with a qualifying client, its CDA well formed and carrying the INS', async () => {
    const qualified = (t: IdentityTraits): InsResult => ({ status: 'qualified', matricule: '285057800608409', oid: '1.2.250.1.213.1.4.8', traits: t });
    const client: InsiClient = { searchIdentity: async (t) => qualified(t), checkIdentity: async (_ins, t) => qualified(t) };
    const r = rig({ identity: producer, insiClient: client, withRecord: true });
    await r.tab.submit('acc', 'm-1', form);
    const result = r.tab.state('m-1').result;
    expect(result?.outcome).toBe('auto-attached');
    if (result?.outcome !== 'auto-attached' || result.plan.kind !== 'deposit') throw new Error('no plan');
    const xml = result.plan.cdaXml;
    expect(spawnSync('xmllint', ['--noout', '-'], { input: xml }).status).toBe(0);
    const xpath = (expr: string): string => spawnSync('xmllint', ['--xpath', expr, '-'], { input: xml, encoding: 'utf8' }).stdout.trim();
    expect(xpath("string(//*[local-name()='patientRole']/*[local-name()='id'][@root='1.2.250.1.213.1.4.8']/@extension)")).toBe('285057800608409');
    expect(xpath("string(/*[local-name()='ClinicalDocument']/*[local-name()='id']/@root)")).toBe('2.25.7');
    expect(page(reportTabView(texts(), 'm-1', r.tab.state('m-1')).html).querySelector('[data-cr-intake-outcome]')!.textContent).toBe('Compte-rendu rattaché automatiquement (identité vérifiée, dossier patient identifié sans ambiguïté).');
  });

  it('shows a failure with its text, and keeps the button disabled while pending', async () => {
    const r = rig({ failAttachment: true });
    await r.tab.submit('acc', 'm-1', form);
    expect(page(reportTabView(texts(), 'm-1', r.tab.state('m-1')).html).querySelector('[data-role="cr-intake-error"]')!.textContent).toBe('Échec de l’envoi : pièce jointe introuvable : a1');
    expect(r.queued).toHaveLength(0);

    const slow = rig();
    slow.tab.open('m-1');
    const running = slow.tab.submit('acc', 'm-1', form);
    expect(page(reportTabView(texts(), 'm-1', slow.tab.state('m-1')).html).querySelector('button[type="submit"]')!.hasAttribute('disabled')).toBe(true);
    await slow.tab.submit('acc', 'm-1', form);
    await running;
    expect(slow.queued).toHaveLength(1);
  });

  it('drops an outcome that arrives after another message opened', async () => {
    const r = rig();
    r.tab.open('m-1');
    const running = r.tab.submit('acc', 'm-1', form);
    r.tab.open('m-2');
    await running;
    expect(r.tab.state('m-2')).toMatchObject({ messageId: 'm-2', pending: false, result: null });
    expect(r.tab.state('m-1').result).toBeNull();
  });
});
