// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../i18n';
import { readHprimText } from './hprim.js';
import { healthCardRows, healthRowMark } from './mail-cards.js';
import { healthDocumentsView, healthRowMarkView, labDateText, labReportsView } from './mail-views.js';

const locale = createAppLocaleStore();
const texts = () => ({ locale: locale.getLocale(), t: locale.t, plural: locale.plural });
const dom = (markup: string): HTMLElement => {
  const host = document.createElement('div');
  host.innerHTML = markup;
  return host;
};

const full = {
  title: 'Compte rendu <opératoire>',
  type: { code: '11502-2', label: 'CR d’examens biologiques' },
  createdAt: '2026-12-18T08:12:00+01:00',
  serviceEventAt: { from: '2026-12-17', to: '2026-12-18' },
  patient: 'Claire DURAND',
  patientIdentity: { ins: { matricule: '285057800608409', oid: '1.2.250.1.213.1.4.8', keyValid: false } },
  author: { name: 'Dr Martin', organization: 'Clinique du Parc' },
  version: '2',
  acts: ['Bilan', 'Ionogramme'],
};

describe('health document cards', () => {
  it.each<[string, Record<string, unknown>, [string, string][]]>([
    ['every row, in order', full, [
      ['Titre', 'Compte rendu <opératoire>'],
      ['Type', 'CR d’examens biologiques (11502-2)'],
      ['Créé le', '2026-12-18T08:12:00+01:00'],
      ['Acte du', '2026-12-17 → 2026-12-18'],
      ['Patient', 'Claire DURAND'],
      ['INS (NIR)', '285057800608409'],
      ['Auteur', 'Dr Martin — Clinique du Parc'],
      ['Version', '2'],
      ['Actes', 'Bilan, Ionogramme'],
    ]],
    ['one date for the same from and to, a code alone, an NIA', { type: { code: '11502-2' }, serviceEventAt: { from: '2026-12-17', to: '2026-12-17' }, patientIdentity: { ins: { matricule: '1234', oid: '1.2.250.1.213.1.4.9' } }, author: { organization: 'Clinique' }, acts: [] }, [
      ['Type', '11502-2'],
      ['Acte du', '2026-12-17'],
      ['INS (NIA)', '1234'],
      ['Auteur', 'Clinique'],
    ]],
    ['a to date alone; fields of the wrong kind ignored', { title: 42, serviceEventAt: { to: '2026-12-19' }, acts: 'x', author: null }, [['Acte du', '2026-12-19']]],
  ])('%s', (_case, metadata, rows) => {
    expect(healthCardRows(texts(), metadata).map((r) => [r.label, r.value])).toEqual(rows);
  });

  it('shows the card with its alert for a wrong INS key, every text escaped', () => {
    const root = dom(healthDocumentsView(texts(), [full, { title: 'Second' }]).html);
    const section = root.querySelector('[data-component="reading-pane-health"]')!;
    expect(section.querySelector('h2')!.textContent).toBe('Document de santé joint');
    const cards = section.querySelectorAll('[data-role="health-card"]');
    expect(cards).toHaveLength(2);
    expect(cards[0]!.querySelector('[data-row="title"]')!.textContent).toBe('Compte rendu <opératoire>');
    expect(cards[0]!.querySelector('[role="alert"]')!.textContent).toBe("Clé de contrôle de l'INS invalide : ne rattachez pas ce document au dossier sur cette seule INS.");
    expect(cards[1]!.querySelector('[role="alert"]')).toBeNull();
    expect(healthDocumentsView(texts(), []).html).toBe('');
  });
});

describe('the list row mark', () => {
  it.each<[string, unknown[], string | null]>([
    ['nothing for no document', [], null],
    ['title, patient and day', [full], 'Compte rendu <opératoire> · Claire DURAND · 2026-12-18'],
    ['the type label without a title, and the count of the others', [{ type: { code: 'X', label: 'Lettre' } }, {}, {}], 'Lettre +2'],
    ['the type code without a label', [{ type: { code: '11488-4' }, createdAt: '20261218' }], '11488-4 · 20261218'],
  ])('%s', (_case, documents, shown) => {
    expect(healthRowMark(texts(), documents)?.text ?? null).toBe(shown);
  });

  it('names every card in its tooltip and its accessible name after the heading', () => {
    const mark = healthRowMark(texts(), [{ title: 'A', patient: 'P' }, { type: { code: 'C' } }])!;
    expect(mark.tooltip).toBe('Document de santé joint — Titre : A ; Patient : P | Type : C');
    expect(mark.label).toBe('Document de santé joint : A · P +1');
    const span = dom(healthRowMarkView(texts(), [{ title: 'A <b>', patient: 'P' }]).html).querySelector('[data-role="health-mark"]')!;
    expect([span.getAttribute('title'), span.getAttribute('aria-label'), span.textContent]).toEqual([
      'Document de santé joint — Titre : A <b> ; Patient : P',
      'Document de santé joint : A <b> · P',
      '⚕ A <b> · P',
    ]);
  });
});

describe('the laboratory section', () => {
  const report = readHprimText('H|^~\\&|LABO <X>|20261218083000\nP|1|DURAND^Claire|MARTIN|19850512\nOBX|1|NM|GLU^Glucose||5.2|mmol/L|3.9-5.8|n\nOBX|2|NM|HB^Hémoglobine||10.1|g/dL|12-16|H\nOBX|3|NM|K||4\nC|1|Hémolyse|légère\nC|2|Contrôle')!;

  it('lists the report with its patient, its abnormal rows marked and its comments', () => {
    const section = dom(labReportsView(texts(), [report]).html).querySelector('[data-component="reading-pane-lab"]')!;
    expect(section.querySelector('h2')!.textContent).toBe('Résultats de laboratoire (HPRIM)');
    expect([...section.querySelectorAll('dt')].map((d) => d.textContent)).toEqual(['Laboratoire', 'Émis le', 'Patient (selon le laboratoire)']);
    expect(section.querySelector('[data-row="sender"]')!.textContent).toBe('LABO <X>');
    expect(section.querySelector('[data-row="patient"]')!.textContent).toBe('MARTIN · Claire · 12/05/1985');
    expect(section.querySelector('[data-row="sentAt"]')!.textContent).toBe('18/12/2026 08:30');
    expect([...section.querySelectorAll('tbody tr')].map((tr) => [[...tr.children].map((c) => c.textContent), tr.getAttribute('data-abnormal')])).toEqual([
      [['Glucose', '5.2 mmol/L', '3.9-5.8', 'n'], null],
      [['Hémoglobine', '10.1 g/dL', '12-16', 'H'], 'true'],
      [['K', '4', '', ''], null],
    ]);
    expect([...section.querySelectorAll('thead th')].map((th) => th.textContent)).toEqual(['Analyse', 'Résultat', 'Valeurs de référence', 'Indicateur']);
    expect(section.querySelector('.lab-comments')!.textContent).toBe('Commentaires : Hémolyse légère — Contrôle');
  });

  it.each([
    ['2026-12-18', '18/12/2026'],
    ['2026-12-18T08:05:00', '18/12/2026 08:05'],
    ['18/12/2026', '18/12/2026'],
    ['hier', 'hier'],
  ])('shows the date %s as %s', (value, shown) => {
    expect(labDateText('fr', value)).toBe(shown);
  });
});
