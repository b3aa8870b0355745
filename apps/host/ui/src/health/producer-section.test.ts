// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { createAgentClient } from '../agent/client';
import { inPageSecretStore } from '../agent/secrets';
import { createAppLocaleStore } from '../i18n';
import { createSettingsPanel } from '../settings/panel/controller';
import { defaultSettings, type SettingsRecord } from '../settings/record';
import { SettingsService } from '../settings/service';
import { inMemoryAccountRecordStore, inMemorySettingsStore } from '../settings/store';
import { producerSection } from './producer-section';
import type { ProducerIdentity } from './producer';

const locale = createAppLocaleStore();
const texts = () => ({ locale: locale.getLocale(), t: locale.t, plural: locale.plural });
const ev = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };
const el = (values: Record<string, string> = {}, attributes: Record<string, string> = {}) => ({
  getAttribute: (n: string) => attributes[n] ?? null,
  closest: () => null,
  getFormFieldValue: (n: string) => values[n],
  toggleAttribute: () => false,
});

const latin1 = (text: string): number[] => [...text].map((c) => c.charCodeAt(0));
const tlv = (tag: number, value: number[]): number[] => [tag, value.length, ...value];
const HOLDER = tlv(0xe4, [...tlv(0x81, latin1('MARTIN')), ...tlv(0x84, latin1('Claire'))]);
const PROFESSIONAL = tlv(0xed, [...tlv(0x80, [0]), ...tlv(0x81, latin1('810001234567')), ...tlv(0x82, [10]), ...tlv(0x84, latin1('MARTIN')), ...tlv(0x85, latin1('SM01'))]);
const activity = (name: string, id: string, n: number): number[] =>
  tlv(0xee, [...tlv(0x80, [1]), ...tlv(0x81, [1]), ...tlv(0x83, [n]), ...tlv(0x84, latin1(name)), ...tlv(0x85, latin1(id)), ...tlv(0x86, latin1('SA01'))]);

const stored: ProducerIdentity = {
  professional: { idNatPs: '810001234567', specialtyCode: 'G15_10', family: 'Martin' },
  organization: { idNatSt: '3111', name: 'Cabinet A', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' },
};

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

async function rig(group: Record<string, unknown> = {}, invoke?: Invoke, mssante = false) {
  const initial: SettingsRecord = { ...defaultSettings(), health: { crValidation: true, ...group } };
  const store = inMemorySettingsStore(initial);
  const saved: unknown[] = [];
  const service = new SettingsService({
    settings: { load: () => store.load(), save: async (r) => (saved.push(structuredClone(r)), store.save(r)) },
    accounts: inMemoryAccountRecordStore(),
  });
  const client = { ...createAgentClient({}), settings: service, secrets: inPageSecretStore() };
  const panel = createSettingsPanel({ client, hooks: {} as never, texts, sections: [producerSection], invoke, after: () => () => undefined });
  await panel.load();
  if (mssante) {
    await service.addAccount({ id: 'mss', type: 'mssante', displayName: 'Dr Martin MSSanté', email: 'martin@medecin.mssante.fr' } as never);
    await service.addAccount({ id: 'imap', type: 'imap', displayName: 'Perso', email: 'p@example.org' } as never);
    await panel.load();
  }
  panel.openSection('producer');
  const run = (name: string, element = el()) => panel.actions[name]!(element, ev) as Promise<void>;
  const html = (): string => {
    const section = panel.shownSection();
    return section ? section.view(panel.sectionContext(texts())).toString() : '';
  };
  const health = (): Record<string, unknown> => (panel.sectionContext(texts()).settings['health'] ?? {}) as Record<string, unknown>;
  return { panel, run, html, health, saved };
}

const doc = (markup: string): Document => new DOMParser().parseFromString(`<body>${markup}</body>`, 'text/html');

describe('the producer section', () => {
  it('shows for a stored identity or an MSSanté account only', async () => {
    expect((await rig()).panel.nav(texts()).flatMap((g) => g.sections.map((s) => s.id))).not.toContain('producer');
    expect((await rig({ producer: stored })).panel.nav(texts()).flatMap((g) => g.sections.map((s) => s.id))).toContain('producer');
    expect((await rig({}, undefined, true)).panel.nav(texts()).flatMap((g) => g.sections.map((s) => s.id))).toContain('producer');
  });

  it('keeps a typed identity with problems, marking its fields, and saves a sound one normalised', async () => {
    const r = await rig({}, undefined, true);
    await r.run('settings.producer', el({ idNatPs: '9 12', family: ' ', specialtyCode: 'G15_10', idNatSt: '3111', organizationName: 'Cabinet', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' }));
    const page = doc(r.html());
    expect([...page.querySelectorAll('[role="alert"] li')].map((li) => li.textContent)).toEqual([
      'Identifiant national du professionnel illisible : il commence par 8 (RPPS) ou 0 (ADELI).',
      'Le nom est obligatoire.',
    ]);
    expect([...page.querySelectorAll('[aria-invalid="true"]')].map((f) => f.getAttribute('name'))).toEqual(['idNatPs', 'family']);
    expect((page.querySelector('input[name="idNatPs"]') as HTMLInputElement).value).toBe('912');
    expect(r.health()['producer']).toBeUndefined();

    await r.run('settings.producer', el({ idNatPs: '8 1000 1234 567', family: 'Martin', telecom: '01 23 45 67 89', specialtyCode: 'G15_10', idNatSt: '3111', organizationName: 'Cabinet A', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' }));
    expect(r.health()['producer']).toEqual({ ...stored, professional: { ...stored.professional, telecom: 'tel:0123456789' } });
    const saved = doc(r.html());
    expect(saved.querySelector('[role="alert"]')).toBeNull();
    expect((saved.querySelector('input[name="telecom"]') as HTMLInputElement).value).toBe('0123456789');
    expect(saved.querySelector('select[name="specialtyCode"] option[selected]')?.textContent).toBe('Médecin');
  });

  it('lists each code table after "— Choisir —", sorted by label in French order', async () => {
    const page = doc((await rig({}, undefined, true)).html());
    const labels = [...page.querySelectorAll('select[name="practiceSettingCode"] option')].map((o) => o.textContent!);
    expect(labels[0]).toBe('— Choisir —');
    expect(labels.slice(1)).toEqual([...labels.slice(1)].sort(new Intl.Collator('fr').compare));
    expect(page.querySelector('select[name="practiceSettingCode"] option[selected]')?.getAttribute('value')).toBe('');
  });

  it('reads the card without a PIN: only the professional fields, the stored identity untouched', async () => {
    const calls: unknown[] = [];
    const r = await rig({ producer: stored }, (command, args) => (calls.push([command, args]), Promise.resolve({ holder: HOLDER, professional: PROFESSIONAL, activities: [] })));
    await r.run('settings.producer.readCps');
    expect(calls).toEqual([['cps_read_card', { pin: null }]]);
    const page = doc(r.html());
    expect(page.querySelector('[data-role="settings-producer-card"] [role="status"]')?.textContent).toBe('Rempli depuis votre carte CPS (4 champs) : vérifiez, puis enregistrez.');
    expect((page.querySelector('select[name="specialtyCode"] option[selected]') as HTMLOptionElement).value).toBe('G15_10/SM01');
    expect((page.querySelector('input[name="given"]') as HTMLInputElement).value).toBe('Claire');
    expect((page.querySelector('input[name="idNatSt"]') as HTMLInputElement).value).toBe('3111');
    expect(r.health()['producer']).toEqual(stored);
  });

  it('reads the card with a PIN that reaches the command only, one button per activity', async () => {
    const calls: unknown[] = [];
    const answer = { holder: HOLDER, professional: PROFESSIONAL, activities: [activity('Cabinet A', '3111', 1), activity('', '3222', 2)] };
    const r = await rig({}, (command, args) => (calls.push([command, args]), Promise.resolve(answer)), true);
    await r.run('settings.producer.readCpsWithPin', el({ pin: '4321' }));
    expect(calls).toEqual([['cps_read_card', { pin: '4321' }]]);
    let page = doc(r.html());
    expect([...page.querySelectorAll('[data-action="settings.producer.cpsSituation"]')].map((b) => [b.textContent, b.getAttribute('aria-pressed')])).toEqual([
      ['Cabinet A', 'true'],
      ['Situation 2', 'false'],
    ]);
    await r.run('settings.producer.cpsSituation', el({}, { 'data-index': '1' }));
    page = doc(r.html());
    expect((page.querySelector('input[name="idNatSt"]') as HTMLInputElement).value).toBe('3222');
    expect(page.querySelector('[data-index="1"]')?.getAttribute('aria-pressed')).toBe('true');
    await r.run('settings.producer', el({ idNatPs: '810001234567', family: 'MARTIN', specialtyCode: 'G15_10/SM01', idNatSt: '3222', organizationName: 'X', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' }));
    expect(r.saved.length).toBeGreaterThan(0);
    expect(JSON.stringify(r.saved)).not.toContain('4321');
    expect(r.html()).not.toContain('4321');
  });

  it.each([
    ['code-faux', 'Code porteur incorrect. Attention : trois codes faux bloquent la carte.'],
    ['carte-absente', 'Aucune carte CPS dans le lecteur.'],
    ['AgentTimeout', 'La carte n’a pas pu être lue.'],
  ])('shows the card failure %s and keeps the stored identity', async (code, text) => {
    const r = await rig({ producer: stored }, () => Promise.reject(code));
    await r.run('settings.producer.readCpsWithPin', el({ pin: '0000' }));
    expect(doc(r.html()).querySelector('[data-cps-error]')?.textContent).toBe(text);
    expect(r.health()['producer']).toEqual(stored);
  });

  it('shows a record that cannot be read as an unreadable card', async () => {
    const r = await rig({}, () => Promise.resolve({ holder: [0xe4, 0x83, 0, 0, 0], professional: PROFESSIONAL, activities: [] }), true);
    await r.run('settings.producer.readCps');
    expect(doc(r.html()).querySelector('[data-cps-error]')?.textContent).toBe('La carte n’a pas pu être lue.');
  });

  it('has no card block outside the shell', async () => {
    expect(doc((await rig({ producer: stored })).html()).querySelector('[data-action="settings.producer.readCps"]')).toBeNull();
  });

  it('adds, chooses per account, makes default and removes situations', async () => {
    const r = await rig({ producer: stored }, undefined, true);
    const organization = { idNatSt: '3222', organizationName: 'Cabinet B', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' };
    await r.run('settings.producer.addSituation', el(organization));
    await r.run('settings.producer.addSituation', el({ ...organization, organizationName: 'Doublon' }));
    expect((r.health()['producerSituations'] as { name: string }[]).map((o) => o.name)).toEqual(['Cabinet B']);
    let page = doc(r.html());
    expect([...page.querySelectorAll('[data-form="settings.producer.accountSituation"]')].map((f) => f.getAttribute('data-account-id'))).toEqual(['mss']);
    expect(page.querySelector('label[for="settings-producer-account-mss"]')?.textContent).toBe('Situation pour Dr Martin MSSanté');

    await r.run('settings.producer.accountSituation', el({ situation: '3222' }, { 'data-account-id': 'mss' }));
    expect(r.health()['producerSituationByAccount']).toEqual({ mss: '3222' });
    await r.run('settings.producer.defaultSituation', el({}, { 'data-idnatst': '3222' }));
    expect((r.health()['producer'] as ProducerIdentity).organization.name).toBe('Cabinet B');
    await r.run('settings.producer.removeSituation', el({}, { 'data-idnatst': '3111' }));
    expect(r.health()['producerSituations']).toEqual([]);
    await r.run('settings.producer.defaultSituation', el({}, { 'data-idnatst': '3111' }));
    expect((r.health()['producer'] as ProducerIdentity).organization.name).toBe('Cabinet B');

    await r.run('settings.producer.addSituation', el({ ...organization, idNatSt: '9x' }));
    page = doc(r.html());
    expect([...page.querySelectorAll('[role="alert"] li')].map((li) => li.getAttribute('data-problem'))).toEqual(['idNatSt-invalide']);
  });

  it('clears the identity and its verification', async () => {
    const r = await rig({ producer: stored, producerVerification: { identityKey: '[]', attemptedAt: '2026-01-01T00:00:00Z' } });
    await r.run('settings.producer.clear');
    expect(r.health()).not.toHaveProperty('producer');
    expect(r.health()).not.toHaveProperty('producerVerification');
    expect(r.health()['crValidation']).toBe(true);
  });
});
