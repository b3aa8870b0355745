// Practice situations: the organisations one professional deposits for, and which one each
// MSSanté account uses. Pure functions over the producer keys of the `health` settings group;
// each change answers the new keys, or null when nothing changes.

import {
  PRODUCER_CODE_TABLES,
  producerIdentityProblems,
  type ProducerCodeTables,
  type ProducerIdentity,
  type ProducerProblem,
} from './producer.js';

export type ProducerOrganization = ProducerIdentity['organization'];

/** The producer keys of the `health` settings group. */
export interface ProducerSituationSettings {
  readonly producer?: ProducerIdentity | undefined;
  readonly producerSituations?: readonly ProducerOrganization[] | undefined;
  /** MSSanté account id → `idNatSt` of a situation. */
  readonly producerSituationByAccount?: Readonly<Record<string, string>> | undefined;
}

/** The situations: the identity's organisation (the default) first, then the others, each `idNatSt` once. */
export function producerSituationList(settings: ProducerSituationSettings): ProducerOrganization[] {
  if (settings.producer === undefined) return [];
  const out: ProducerOrganization[] = [settings.producer.organization];
  for (const o of settings.producerSituations ?? []) {
    if (!out.some((seen) => seen.idNatSt === o.idNatSt)) out.push(o);
  }
  return out;
}

function others(settings: ProducerSituationSettings): ProducerOrganization[] {
  return producerSituationList(settings).slice(1);
}

/** Adding an organisation: the new keys, or its problems with the stored professional. */
export type AddSituationResult =
  | { readonly kind: 'added'; readonly settings: ProducerSituationSettings }
  | { readonly kind: 'unchanged' }
  | { readonly kind: 'problems'; readonly problems: readonly ProducerProblem[] };

export function addProducerSituation(
  settings: ProducerSituationSettings,
  organization: ProducerOrganization,
  tables: ProducerCodeTables = PRODUCER_CODE_TABLES,
): AddSituationResult {
  const stored = settings.producer;
  if (stored === undefined) return { kind: 'problems', problems: ['idNatPs-invalide'] };
  const problems = producerIdentityProblems({ professional: stored.professional, organization }, tables);
  if (problems.length > 0) return { kind: 'problems', problems };
  const list = producerSituationList(settings);
  if (list.some((o) => o.idNatSt === organization.idNatSt)) return { kind: 'unchanged' };
  return { kind: 'added', settings: { ...settings, producerSituations: [...list.slice(1), organization] } };
}

/** The chosen situation becomes the identity's organisation; the former default joins the others. */
export function makeDefaultProducerSituation(settings: ProducerSituationSettings, idNatSt: string): ProducerSituationSettings | null {
  const stored = settings.producer;
  if (stored === undefined || stored.organization.idNatSt === idNatSt) return null;
  const list = producerSituationList(settings);
  const chosen = list.find((o) => o.idNatSt === idNatSt);
  if (chosen === undefined) return null;
  return {
    ...settings,
    producer: { ...stored, organization: chosen },
    producerSituations: list.filter((o) => o !== chosen),
  };
}

/** Removes a situation other than the default; account choices that pointed to it are dropped. */
export function removeProducerSituation(settings: ProducerSituationSettings, idNatSt: string): ProducerSituationSettings | null {
  if (settings.producer === undefined || settings.producer.organization.idNatSt === idNatSt) return null;
  const situations = settings.producerSituations ?? [];
  const byAccount = settings.producerSituationByAccount ?? {};
  const pointing = Object.keys(byAccount).filter((k) => byAccount[k] === idNatSt);
  if (!situations.some((o) => o.idNatSt === idNatSt) && pointing.length === 0) return null;
  const kept: Record<string, string> = {};
  for (const [account, chosen] of Object.entries(byAccount)) if (chosen !== idNatSt) kept[account] = chosen;
  return { ...settings, producerSituations: situations.filter((o) => o.idNatSt !== idNatSt), producerSituationByAccount: kept };
}

/** An account's choice: "" goes back to the default; an unknown situation changes nothing. */
export function chooseAccountSituation(
  settings: ProducerSituationSettings,
  accountId: string,
  idNatSt: string,
): ProducerSituationSettings | null {
  const byAccount = settings.producerSituationByAccount ?? {};
  const has = Object.prototype.hasOwnProperty.call(byAccount, accountId);
  if (idNatSt === '') {
    if (!has) return null;
    const kept: Record<string, string> = {};
    for (const [account, chosen] of Object.entries(byAccount)) if (account !== accountId) kept[account] = chosen;
    return { ...settings, producerSituationByAccount: kept };
  }
  if (!producerSituationList(settings).some((o) => o.idNatSt === idNatSt)) return null;
  if (has && byAccount[accountId] === idNatSt) return null;
  return { ...settings, producerSituationByAccount: { ...byAccount, [accountId]: idNatSt } };
}

/** The identity an account deposits with: the stored one with the account's situation, if any. */
export function producerForAccount(settings: ProducerSituationSettings, accountId: string): ProducerIdentity | undefined {
  const stored = settings.producer;
  if (stored === undefined) return undefined;
  const byAccount = settings.producerSituationByAccount ?? {};
  if (!Object.prototype.hasOwnProperty.call(byAccount, accountId)) return stored;
  const chosen = others(settings).find((o) => o.idNatSt === byAccount[accountId]);
  return chosen === undefined ? stored : { ...stored, organization: chosen };
}
