// The `producer` section of the settings ("Cabinet" group): the producer identity typed or filled
// from the health professional card, and the practice situations. The card's PIN goes only to
// the card command: it is read from its field at submit time, kept in no state, setting, agent
// call or log, and the field is emptied by the redraw that follows the submit. With a directory
// service, the stored identity is checked against it on demand, after a save and after the
// default situation changed.

import type { ElementRef } from '../core/contract';
import type { SectionApi, SectionFactory, SectionViewContext, SettingsSection } from '../settings/panel/registry';
import { cpsErrorCode, readCpsCard, type CpsCard } from './cps-card.js';
import { EMPTY_PRODUCER_IDENTITY, fillProducerFromCard } from './producer-fill.js';
import { checkProducerForm, organizationFromForm, producerFormValues, type ProducerField, type ProducerFormValues } from './producer-form.js';
import type { ProducerIdentity, ProducerProblem } from './producer.js';
import { producerSettingsOf } from './producer-settings.js';
import {
  addProducerSituation,
  chooseAccountSituation,
  makeDefaultProducerSituation,
  producerSituationList,
  removeProducerSituation,
  type ProducerSituationSettings,
} from './producer-situations.js';
import { producerSectionView, type CardStatus, type CheckStatus } from './producer-view.js';
import {
  createDirectoryChecker,
  nextVerification,
  producerIdentityKey,
  storedVerification,
  type DirectoryLookup,
} from './producer-verification.js';

const FIELDS: readonly ProducerField[] = [
  'idNatPs',
  'family',
  'given',
  'specialtyCode',
  'telecom',
  'idNatSt',
  'organizationName',
  'practiceSettingCode',
  'healthcareFacilityTypeCode',
];

function formValues(form: ElementRef): ProducerFormValues {
  const out: ProducerFormValues = {};
  for (const name of FIELDS) {
    const value = form.getFormFieldValue(name);
    if (typeof value === 'string') out[name] = value;
  }
  return out;
}

function isMssante(account: { type?: unknown }): boolean {
  return account.type === 'mssante';
}

/** The group patch of changed producer keys. */
function situationPatch(next: ProducerSituationSettings): Record<string, unknown> {
  return {
    producer: next.producer,
    producerSituations: next.producerSituations ?? [],
    producerSituationByAccount: next.producerSituationByAccount ?? {},
  };
}

export interface ProducerSectionOptions {
  /** The directory of health professionals; none is given in this system. */
  readonly lookup?: DirectoryLookup;
  readonly now?: () => Date;
}

export function createProducerSection(options: ProducerSectionOptions = {}): SectionFactory {
  return (api: SectionApi) => producerSectionOf(api, options);
}

export const producerSection: SectionFactory = createProducerSection();

function producerSectionOf(api: SectionApi, options: ProducerSectionOptions): SettingsSection {
  const now = options.now ?? (() => new Date());
  const checker = options.lookup === undefined ? null : createDirectoryChecker(options.lookup);
  let checking = false;
  /** The reason of the last check, when the directory was unavailable. */
  let unavailable: { reason: string | null } | null = null;
  let card: CardStatus = { kind: 'idle' };
  let cardData: CpsCard | null = null;
  let filled: ProducerIdentity | null = null;
  let rejection: { identity: ProducerIdentity; problems: readonly ProducerProblem[] } | null = null;
  let reading = false;
  // Counted so that the next drawing shows the identity form as filled from here.
  let revision = 0;

  const current = (): ProducerSituationSettings => producerSettingsOf(api.settings()['health']);
  const writeHealth = (patch: Record<string, unknown>): Promise<boolean> => api.write('producer', { health: patch });
  /** A situation change worked out from the stored record inside the write queue, so that writes in a row compose. */
  const changeSituations = (change: (stored: ProducerSituationSettings) => ProducerSituationSettings | null): Promise<boolean> =>
    api.write('producer', (record) => {
      const next = change(producerSettingsOf(record['health']));
      return next === null ? {} : { health: situationPatch(next) };
    });

  // The directory check of the stored identity; a check overtaken by a later one (or a clear) is dropped.
  const verify = async (): Promise<void> => {
    const identity = current().producer;
    if (checker === null || identity === undefined) return;
    checking = true;
    api.redraw();
    const check = await checker.check(identity);
    if (check === null) return;
    checking = false;
    unavailable = check.outcome === 'non-verifiee' ? { reason: check.reason ?? null } : null;
    await api.write('producer', (record) => {
      const group = (record['health'] ?? {}) as Record<string, unknown>;
      return { health: { producerVerification: nextVerification(storedVerification(group['producerVerification']), identity, check, now()) } };
    });
    api.redraw();
  };

  const checkStatus = (identity: ProducerIdentity | undefined, stored: unknown): CheckStatus => {
    if (identity === undefined) return { kind: 'unverified' };
    if (checking) return { kind: 'checking' };
    if (unavailable !== null) return { kind: 'unavailable', reason: unavailable.reason };
    const verification = storedVerification(stored);
    if (verification?.result !== undefined && verification.identityKey === producerIdentityKey(identity)) {
      return { kind: 'checked', checkedAt: verification.result.checkedAt, check: verification.result.check };
    }
    return { kind: 'unverified' };
  };

  const readCard = async (pin: string | null): Promise<void> => {
    const invoke = api.deps.invoke;
    if (reading || invoke === undefined) return;
    reading = true;
    card = { kind: 'reading' };
    api.redraw();
    try {
      const parsed = readCpsCard(await invoke('cps_read_card', { pin }));
      const fill = fillProducerFromCard(current().producer, { ...parsed, activity: parsed.activities[0] });
      cardData = parsed;
      filled = fill.identity;
      rejection = null;
      card = { kind: 'filled', count: fill.count, activities: parsed.activities, chosen: 0 };
    } catch (error) {
      // The stored identity is left as it was.
      card = { kind: 'error', code: cpsErrorCode(error) };
    } finally {
      reading = false;
      api.redraw();
    }
  };

  return {
    id: 'producer',
    visible: ({ settings, accounts }: SectionViewContext) =>
      producerSettingsOf(settings['health']).producer !== undefined || accounts.some((a) => isMssante(a.account)),
    view: ({ texts, settings, accounts }) => {
      const stored = producerSettingsOf(settings['health']);
      const shown = rejection?.identity ?? filled ?? stored.producer ?? EMPTY_PRODUCER_IDENTITY;
      const byAccount = stored.producerSituationByAccount ?? {};
      return producerSectionView(texts, {
        directory: checker !== null,
        check: checkStatus(stored.producer, (settings['health'] as Record<string, unknown> | undefined)?.['producerVerification']),
        cardReader: api.deps.invoke !== undefined,
        card,
        hasStored: stored.producer !== undefined,
        values: producerFormValues(shown),
        revision,
        problems: rejection?.problems ?? [],
        situations: producerSituationList(stored),
        accounts: accounts
          .filter((a) => isMssante(a.account))
          .map((a) => {
            const name = [a.identity['displayName'], a.account['displayName'], a.account['email']].find((n) => typeof n === 'string' && n !== '');
            return { id: a.account.id, name: typeof name === 'string' ? name : a.account.id, chosen: byAccount[a.account.id] ?? '' };
          }),
      });
    },
    actions: {
      'settings.producer': async (form) => {
        const check = checkProducerForm(formValues(form));
        if (check.problems.length > 0) {
          rejection = { identity: check.identity, problems: check.problems };
          api.redraw();
          return;
        }
        rejection = null;
        if (await writeHealth({ producer: check.identity })) {
          filled = null;
          card = { kind: 'idle' };
          unavailable = null;
          api.redraw();
          await verify();
          return;
        }
        api.redraw();
      },
      'settings.producer.verify': () => verify(),
      'settings.producer.readCps': () => readCard(null),
      'settings.producer.readCpsWithPin': (form) => {
        const pin = form.getFormFieldValue('pin');
        return readCard(typeof pin === 'string' && pin !== '' ? pin : null);
      },
      'settings.producer.cpsSituation': (button) => {
        const index = Number(button.getAttribute('data-index'));
        const activity = cardData?.activities[index];
        if (cardData === null || activity === undefined || card.kind !== 'filled') return;
        const fill = fillProducerFromCard(current().producer, { ...cardData, activity });
        filled = fill.identity;
        rejection = null;
        revision += 1;
        card = { ...card, count: fill.count, chosen: index };
        api.redraw();
      },
      'settings.producer.addSituation': async (button) => {
        const organization = organizationFromForm(formValues(button));
        const result = addProducerSituation(current(), organization);
        if (result.kind === 'problems') {
          const shown = rejection?.identity ?? filled ?? current().producer ?? EMPTY_PRODUCER_IDENTITY;
          rejection = { identity: { ...shown, organization }, problems: result.problems };
          api.redraw();
          return;
        }
        rejection = null;
        if (result.kind === 'added') await changeSituations((stored) => { const again = addProducerSituation(stored, organization); return again.kind === 'added' ? again.settings : null; });
        api.redraw();
      },
      'settings.producer.defaultSituation': async (button) => {
        const idNatSt = button.getAttribute('data-idnatst') ?? '';
        if (await changeSituations((stored) => makeDefaultProducerSituation(stored, idNatSt))) {
          unavailable = null;
          await verify();
        }
      },
      'settings.producer.removeSituation': async (button) => {
        const idNatSt = button.getAttribute('data-idnatst') ?? '';
        await changeSituations((stored) => removeProducerSituation(stored, idNatSt));
      },
      'settings.producer.accountSituation': async (form) => {
        const account = form.getAttribute('data-account-id');
        const choice = form.getFormFieldValue('situation');
        if (account === null || typeof choice !== 'string') return;
        await changeSituations((stored) => chooseAccountSituation(stored, account, choice));
      },
      'settings.producer.clear': async () => {
        rejection = null;
        filled = null;
        revision += 1;
        card = { kind: 'idle' };
        checker?.invalidate();
        checking = false;
        unavailable = null;
        await writeHealth({ producer: undefined, producerVerification: undefined });
        api.redraw();
      },
    },
  };
}
