// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { createAgentClient } from '../agent/client';
import { inPageSecretStore } from '../agent/secrets';
import { createAppLocaleStore } from '../i18n';
import { createSettingsPanel } from '../settings/panel/controller';
import { defaultSettings, type SettingsRecord } from '../settings/record';
import { SettingsService } from '../settings/service';
import { inMemoryAccountRecordStore, inMemorySettingsStore } from '../settings/store';
import type { ProducerIdentity } from './producer.js';
import { createProducerSection } from './producer-section.js';
import {
  compareWithDirectory,
  createDirectoryChecker,
  nextVerification,
  producerIdentityKey,
  type DirectoryAnswer,
  type DirectoryLookup,
} from './producer-verification.js';

const identity: ProducerIdentity = {
  professional: { idNatPs: '810001234567', specialtyCode: 'G15_10/SM01', family: 'Lefèvre-Martin', given: 'Hélène' },
  organization: { idNatSt: '3111', name: 'Cabinet du Parc', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA07' },
};
const found = {
  practitioner: { idNatPs: '810001234567', active: true, family: 'LEFEVRE MARTIN', given: 'helene', specialtyCodes: ['G15_10/SM01'] },
  organization: { idNatSt: '3111', active: true, name: 'CABINET DU PARC', activitySectors: ['SA07'] },
};

describe('the directory comparison', () => {
  it.each<[string, DirectoryAnswer, ProducerIdentity, string, string[], Record<string, string>]>([
    ['all the same after normalisation', found, identity, 'verifiee', [], { idNatPs: 'conforme', family: 'conforme', given: 'conforme', specialtyCode: 'conforme', idNatSt: 'conforme', organizationName: 'conforme', healthcareFacilityTypeCode: 'conforme', practiceSettingCode: 'non-verifiable', telecom: 'non-verifie' }],
    ['an inactive professional with another name, specialty and sector', { practitioner: { ...found.practitioner, active: false, family: 'Durand', specialtyCodes: [] }, organization: { ...found.organization, activitySectors: ['SA08'] } }, identity, 'divergente', ['ps-inactif', 'nom-different', 'specialite-absente', 'secteur-different'], { idNatPs: 'divergent', family: 'divergent', specialtyCode: 'divergent', healthcareFacilityTypeCode: 'divergent' }],
    ['nobody under these identifiers', { practitioner: { ...found.practitioner, idNatPs: '8999' }, organization: null }, identity, 'divergente', ['ps-inconnu', 'structure-inconnue'], { idNatPs: 'divergent', family: 'non-verifie', idNatSt: 'divergent', organizationName: 'non-verifie' }],
    ['a closed organisation with another name; no sectors given; a given name on one side only', { practitioner: { ...found.practitioner, given: undefined } as never, organization: { idNatSt: '3111', active: false, name: 'Autre' } }, identity, 'divergente', ['structure-fermee', 'nom-structure-different'], { given: 'non-verifie', healthcareFacilityTypeCode: 'non-verifie' }],
    ['a sector of another code system is not compared', { ...found, organization: { ...found.organization, activitySectors: ['SA01'] } }, { ...identity, organization: { ...identity.organization, healthcareFacilityTypeCode: 'SNR' } }, 'verifiee', [], { healthcareFacilityTypeCode: 'non-verifie' }],
    ['an unavailable directory', { status: 'indisponible', reason: 'quota-depasse' }, identity, 'non-verifiee', [], { idNatPs: 'non-verifie', practiceSettingCode: 'non-verifiable' }],
  ])('%s', (_case, answer, who, outcome, divergences, states) => {
    const check = compareWithDirectory(who, answer);
    expect(check.outcome).toBe(outcome);
    expect(check.divergences).toEqual(divergences);
    expect(check.fields).toMatchObject(states);
  });

  it('keeps the previous result of the same identity after an unavailable check, and drops another identity’s', () => {
    const at = new Date('2026-12-19T10:00:00.000Z');
    const later = new Date('2026-12-19T11:00:00.000Z');
    const verified = nextVerification(undefined, identity, compareWithDirectory(identity, found), at);
    expect(verified).toMatchObject({ identityKey: producerIdentityKey(identity), attemptedAt: at.toISOString(), result: { checkedAt: at.toISOString(), check: { outcome: 'verifiee' } } });
    expect(JSON.parse(verified.identityKey)).toEqual(['810001234567', 'Lefèvre-Martin', 'Hélène', 'G15_10/SM01', '3111', 'Cabinet du Parc', 'SA07']);
    const down = compareWithDirectory(identity, { status: 'indisponible' });
    expect(nextVerification(verified, identity, down, later)).toEqual({ identityKey: verified.identityKey, attemptedAt: later.toISOString(), result: verified.result });
    const renamed = { ...identity, professional: { ...identity.professional, family: 'Martin' } };
    expect(nextVerification(verified, renamed, down, later)).toEqual({ identityKey: producerIdentityKey(renamed), attemptedAt: later.toISOString() });
  });

  it('answers only the latest check, and counts a failed lookup as unavailable', async () => {
    const answers: Array<(a: DirectoryAnswer) => void> = [];
    const checker = createDirectoryChecker(() => new Promise((r) => answers.push(r)));
    const first = checker.check(identity);
    const second = checker.check(identity);
    answers[1]!(found);
    answers[0]!({ status: 'indisponible' });
    expect(await first).toBeNull();
    expect((await second)?.outcome).toBe('verifiee');
    const third = checker.check(identity);
    checker.invalidate();
    answers[2]!(found);
    expect(await third).toBeNull();
    const failing = createDirectoryChecker(() => Promise.reject(new Error('réseau')));
    expect((await failing.check(identity))?.outcome).toBe('non-verifiee');
  });
});

const locale = createAppLocaleStore();
const texts = () => ({ locale: locale.getLocale(), t: locale.t, plural: locale.plural });
const ev = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };
const el = (values: Record<string, string> = {}, attributes: Record<string, string> = {}) => ({
  getAttribute: (n: string) => attributes[n] ?? null,
  closest: () => null,
  getFormFieldValue: (n: string) => values[n],
  toggleAttribute: () => false,
});
const doc = (markup: string): Document => new DOMParser().parseFromString(`<body>${markup}</body>`, 'text/html');

async function rig(group: Record<string, unknown>, lookup?: DirectoryLookup) {
  const initial: SettingsRecord = { ...defaultSettings(), health: { ...group } };
  const store = inMemorySettingsStore(initial);
  const service = new SettingsService({ settings: store, accounts: inMemoryAccountRecordStore() });
  const client = { ...createAgentClient({}), settings: service, secrets: inPageSecretStore() };
  const section = createProducerSection({ ...(lookup ? { lookup } : {}), now: () => new Date('2026-12-19T10:00:00.000Z') });
  const panel = createSettingsPanel({ client, hooks: {} as never, texts, sections: [section], after: () => () => undefined });
  // An MSSanté account keeps the section shown with no identity stored.
  await service.addAccount({ id: 'mss', type: 'mssante', displayName: 'Dr Martin MSSanté', email: 'martin@medecin.mssante.fr' } as never);
  await panel.load();
  panel.openSection('producer');
  const run = (name: string, element = el()) => panel.actions[name]!(element, ev) as Promise<void>;
  const page = (): Document => doc(panel.shownSection()!.view(panel.sectionContext(texts())).toString());
  const health = (): Record<string, unknown> => (panel.sectionContext(texts()).settings['health'] ?? {}) as Record<string, unknown>;
  return { run, page, health };
}

describe('the directory check in the producer section', () => {
  it('offers no check without a directory service', async () => {
    const r = await rig({ producer: identity });
    expect(r.page().querySelector('[data-action="settings.producer.verify"]')).toBeNull();
    expect(r.page().querySelector('[data-role="settings-producer-check"]')!.textContent).toBe('Identité non vérifiée auprès de l’Annuaire Santé.');
    // Not verified is no success: it is not drawn in the colour of one.
    expect(r.page().querySelector('[data-role="settings-producer-check"] .settings-status')).toBeNull();
  });

  it('checks after a save, marks the divergent fields and keeps the result through an unavailable check', async () => {
    let answer: DirectoryAnswer = { ...found, practitioner: { ...found.practitioner, family: 'Durand' } };
    const asked: string[][] = [];
    const r = await rig({}, async (ps, st) => (asked.push([ps, st]), answer));
    await r.run('settings.producer', el({ idNatPs: '810001234567', family: 'Lefèvre-Martin', given: 'Hélène', specialtyCode: 'G15_10/SM01', idNatSt: '3111', organizationName: 'Cabinet du Parc', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA07' }));
    expect(asked).toEqual([['810001234567', '3111']]);
    let page = r.page();
    expect(page.querySelector('[data-check="divergente"]')!.getAttribute('role')).toBe('alert');
    expect([...page.querySelectorAll('[data-divergence]')].map((li) => li.textContent)).toEqual(['Le nom d’exercice diffère de celui de l’annuaire.']);
    expect([...page.querySelectorAll('[data-directory="divergent"] input, [data-directory="divergent"] select')].map((f) => f.getAttribute('name'))).toEqual(['family']);
    expect(page.querySelector('#settings-producer-healthcareFacilityTypeCode-help')!.textContent).toBe('Conforme à l’Annuaire Santé.');
    expect(page.querySelector('[data-role="settings-producer-check"]')!.textContent).toContain('le 19 décembre 2026');
    const stored = r.health()['producerVerification'] as { result: unknown };

    answer = { status: 'indisponible', reason: 'cle-refusee' };
    await r.run('settings.producer.verify');
    page = r.page();
    expect(page.querySelector('[data-check="non-verifiee"]')!.textContent).toBe('L’Annuaire Santé a refusé la clé d’accès de ce poste : identité non vérifiée.');
    expect((r.health()['producerVerification'] as { result: unknown }).result).toEqual(stored.result);

    await r.run('settings.producer.clear');
    expect(r.health()['producerVerification']).toBeUndefined();
    expect(r.page().querySelector('[data-role="settings-producer-check"]')!.textContent).toBe('Identité non vérifiée auprès de l’Annuaire Santé.');
  });

  it('shows the check under way with its button disabled', async () => {
    let release: (a: DirectoryAnswer) => void = () => undefined;
    const r = await rig({ producer: identity }, () => new Promise((done) => (release = done)));
    const running = r.run('settings.producer.verify');
    const page = r.page();
    expect(page.querySelector('[data-role="settings-producer-check"] [role="status"]')!.textContent).toBe('Vérification auprès de l\'Annuaire Santé…');
    expect(page.querySelector('[data-action="settings.producer.verify"]')!.hasAttribute('disabled')).toBe(true);
    release(found);
    await running;
    expect(r.page().querySelector('[data-check="verifiee"]')!.textContent).toBe('Votre identité est conforme à l’Annuaire Santé.');
    expect(r.page().querySelector('[data-check="verifiee"]')!.classList.contains('settings-status')).toBe(true);
  });
});
