// The producer identity section of the settings, as escaped markup: the directory note, the
// card block, the identity form and the practice situations.

import type { Texts } from '../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../html';
import { sectionTitle } from '../settings/sections/fields';
import type { CpsActivity, CpsErrorCode } from './cps-card.js';
import { PROBLEM_FIELDS, type ProducerField, type ProducerFormValues } from './producer-form.js';
import { PRODUCER_CODE_TABLES, codeEntry, type CodeTable, type ProducerProblem } from './producer.js';
import type { ProducerOrganization } from './producer-situations.js';
import type { DirectoryCheck, FieldState } from './producer-verification.js';

export type CheckStatus =
  | { readonly kind: 'unverified' }
  | { readonly kind: 'checking' }
  | { readonly kind: 'unavailable'; readonly reason: string | null }
  | { readonly kind: 'checked'; readonly checkedAt: string; readonly check: DirectoryCheck };

const UNAVAILABLE_REASONS: readonly string[] = ['cle-refusee', 'poste-non-reconnu', 'quota-depasse'];

export type CardStatus =
  | { readonly kind: 'idle' }
  | { readonly kind: 'reading' }
  | { readonly kind: 'filled'; readonly count: number; readonly activities: readonly CpsActivity[]; readonly chosen: number }
  | { readonly kind: 'error'; readonly code: CpsErrorCode };

export interface ProducerSectionModel {
  /** Whether a directory service exists. */
  readonly directory: boolean;
  readonly check: CheckStatus;
  /** Whether a card reader exists (the shell's bridge). */
  readonly cardReader: boolean;
  readonly card: CardStatus;
  readonly hasStored: boolean;
  readonly values: Required<ProducerFormValues>;
  readonly problems: readonly ProducerProblem[];
  readonly situations: readonly ProducerOrganization[];
  /** MSSanté accounts with their chosen situation ("" for the default). */
  readonly accounts: readonly { readonly id: string; readonly name: string; readonly chosen: string }[];
  /** Grows when the identity form is filled from here (a card read, cleared): its fields show it. */
  readonly revision?: number;
}


const collator = new Intl.Collator('fr');
const sortedOptions = new Map<CodeTable, { value: string; label: string }[]>();

/** A table's entries sorted by label in French order (computed once per table). */
function tableOptions(table: CodeTable): { value: string; label: string }[] {
  let options = sortedOptions.get(table);
  if (options === undefined) {
    options = Object.keys(table)
      .map((value) => ({ value, label: table[value]!.label }))
      .sort((a, b) => collator.compare(a.label, b.label));
    sortedOptions.set(table, options);
  }
  return options;
}

/** The directory's mark on a field found divergent by the shown check. */
function directoryMark(state: FieldState | undefined): SafeHtml {
  return state === 'divergent' ? html` data-directory="divergent"` : html``;
}

function textField(texts: Texts, name: ProducerField, value: string, invalid: boolean, extra: { required?: boolean; type?: string; state?: FieldState } = {}): SafeHtml {
  const id = `settings-producer-${name}`;
  return html`<div class="settings-field"${directoryMark(extra.state)}><label for="${id}">${texts.t(`settings.producer.field.${name}`)}</label><input type="${extra.type ?? 'text'}" id="${id}" name="${name}" value="${value}"${extra.required ? html` required` : ''}${invalid ? html` aria-invalid="true"` : ''} autocomplete="off" spellcheck="false"></div>`;
}

function codeSelect(texts: Texts, name: ProducerField, table: CodeTable, value: string, invalid: boolean, note?: string, state?: FieldState): SafeHtml {
  const id = `settings-producer-${name}`;
  const known = codeEntry(table, value) !== null;
  const items = joinHtml(
    tableOptions(table).map((o) => html`<option value="${o.value}"${known && o.value === value ? html` selected` : ''}>${o.label}</option>`),
  );
  const help = note === undefined ? html`` : html`<small class="settings-help" id="${id}-help">${note}</small>`;
  return html`<div class="settings-field"${directoryMark(state)}><label for="${id}">${texts.t(`settings.producer.field.${name}`)}</label><select id="${id}" name="${name}"${invalid ? html` aria-invalid="true"` : ''}${note === undefined ? '' : html` aria-describedby="${id}-help"`}><option value=""${known ? '' : html` selected`}>${texts.t('settings.producer.choose')}</option>${items}</select>${help}</div>`;
}

function cardBlock(texts: Texts, card: CardStatus): SafeHtml {
  const busy = card.kind === 'reading' ? html` disabled` : '';
  // After a wrong PIN the PIN form stays open for the next try.
  const pinAgain = card.kind === 'error' && card.code === 'code-faux';
  let status = html``;
  if (card.kind === 'reading') status = html`<p class="settings-status" role="status">${texts.t('settings.producer.cps.reading')}</p>`;
  if (card.kind === 'error') status = html`<p class="settings-status" role="alert" data-cps-error="${card.code}">${texts.t(`settings.producer.cps.error.${card.code}`)}</p>`;
  if (card.kind === 'filled') {
    const choices =
      card.activities.length > 1
        ? html`<div class="settings-choices" role="group" aria-label="${texts.t('settings.producer.cps.situations')}">${joinHtml(
            card.activities.map(
              (a, i) =>
                html`<button type="button" data-action="settings.producer.cpsSituation" data-index="${String(i)}" aria-pressed="${i === card.chosen ? 'true' : 'false'}">${a.organizationName ?? texts.t('settings.producer.cps.situationNumber', { number: a.situationNumber })}</button>`,
            ),
          )}</div>`
        : html``;
    status = html`<p class="settings-status" role="status">${texts.t('settings.producer.cps.filled', { count: card.count })}</p>${choices}`;
  }
  return html`<div class="settings-producer-card" data-role="settings-producer-card"><button type="button" data-action="settings.producer.readCps"${busy}>${texts.t('settings.producer.cps.read')}</button><details${pinAgain ? html` open` : ''}><summary>${texts.t('settings.producer.cps.withPin')}</summary><form class="settings-form" data-form="settings.producer.readCpsWithPin"><div class="settings-field"><label for="settings-producer-pin">${texts.t('settings.producer.cps.pin.label')}</label><input type="password" id="settings-producer-pin" name="pin" inputmode="numeric" maxlength="8" required autocomplete="off" autocorrect="off" autocapitalize="off" spellcheck="false" aria-describedby="settings-producer-pin-warning"><small class="settings-help" id="settings-producer-pin-warning">${texts.t('settings.producer.cps.pin.warning')}</small></div><button type="submit"${busy}>${texts.t('settings.producer.cps.readWithPin')}</button></form></details>${status}</div>`;
}

function situationsBlock(texts: Texts, model: ProducerSectionModel): SafeHtml {
  if (!model.hasStored || model.situations.length === 0) return html``;
  const label = (table: CodeTable, key: string): string => codeEntry(table, key)?.label ?? key;
  const rows = joinHtml(
    model.situations.map((o, i) => {
      const actions =
        i === 0
          ? html`<span class="settings-badge">${texts.t('settings.producer.situations.default')}</span>`
          : html`<button type="button" data-action="settings.producer.defaultSituation" data-idnatst="${o.idNatSt}">${texts.t('settings.producer.situations.makeDefault')}</button> <button type="button" data-action="settings.producer.removeSituation" data-idnatst="${o.idNatSt}">${texts.t('settings.producer.situations.remove')}</button>`;
      return html`<li data-idnatst="${o.idNatSt}"><strong>${o.name}</strong> <span>${o.idNatSt}</span> <span>${label(PRODUCER_CODE_TABLES.practiceSettings, o.practiceSettingCode)}</span> <span>${label(PRODUCER_CODE_TABLES.activitySectors, o.healthcareFacilityTypeCode)}</span> ${actions}</li>`;
    }),
  );
  const choices =
    model.situations.length >= 2 && model.accounts.length >= 1
      ? joinHtml(
          model.accounts.map((a) => {
            const id = `settings-producer-account-${a.id}`;
            const options = joinHtml(
              model.situations.slice(1).map((o) => html`<option value="${o.idNatSt}"${o.idNatSt === a.chosen ? html` selected` : ''}>${o.name}</option>`),
            );
            return html`<form class="settings-form" data-form="settings.producer.accountSituation" data-account-id="${a.id}" data-submit-on-change><div class="settings-field"><label for="${id}">${texts.t('settings.producer.situations.account', { account: a.name })}</label><select id="${id}" name="situation"><option value=""${a.chosen === '' ? html` selected` : ''}>${texts.t('settings.producer.situations.accountDefault')}</option>${options}</select></div></form>`;
          }),
        )
      : html``;
  return html`<section class="settings-producer-situations" aria-labelledby="settings-producer-situations-title"><h3 id="settings-producer-situations-title">${texts.t('settings.producer.situations.title')}</h3><p class="settings-help">${texts.t('settings.producer.situations.hint')}</p><ul>${rows}</ul>${choices}</section>`;
}

/** The check's date in long form, else its text. */
function longDate(locale: string, iso: string): string {
  const ms = Date.parse(iso);
  if (Number.isNaN(ms)) return iso;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'long' }).format(ms);
  } catch {
    return iso;
  }
}

function verificationBlock(texts: Texts, model: ProducerSectionModel): SafeHtml {
  const check = model.check;
  // Only a verified identity reads in the colour of success; the other states are plain notes.
  let status: SafeHtml;
  if (check.kind === 'checking') status = html`<p class="settings-note" role="status">${texts.t('settings.producer.check.checking')}</p>`;
  else if (check.kind === 'unavailable') {
    const key = check.reason !== null && UNAVAILABLE_REASONS.includes(check.reason) ? check.reason : 'non-verifiee';
    status = html`<p class="settings-note" role="status" data-check="non-verifiee">${texts.t(`settings.producer.check.${key}`)}</p>`;
  } else if (check.kind === 'checked') {
    const when = html`<p class="settings-note">${texts.t('settings.producer.check.checkedOn', { date: longDate(texts.locale, check.checkedAt) })}</p>`;
    status =
      check.check.outcome === 'divergente'
        ? html`${when}<div role="alert" data-check="divergente"><p>${texts.t('settings.producer.check.divergente')}</p><ul>${joinHtml(check.check.divergences.map((d) => html`<li data-divergence="${d}">${texts.t(`settings.producer.divergence.${d}`)}</li>`))}</ul></div>`
        : html`${when}<p class="settings-status" data-check="verifiee">${texts.t('settings.producer.check.verifiee')}</p>`;
  } else status = html`<p class="settings-note">${texts.t('settings.producer.unverified')}</p>`;
  const button = model.directory && model.hasStored
    ? html`<button type="button" data-action="settings.producer.verify"${check.kind === 'checking' ? html` disabled` : ''}>${texts.t('settings.producer.check.verify')}</button>`
    : html``;
  return html`<div class="settings-producer-check" data-role="settings-producer-check">${status}${button}</div>`;
}

/** The activity sector's directory note: conforme or not checked, when the shown check says so. */
function sectorNote(texts: Texts, state: FieldState | undefined): string | undefined {
  if (state === 'conforme') return texts.t('settings.producer.directory.conforme');
  if (state === 'non-verifie') return texts.t('settings.producer.directory.non-verifie');
  return undefined;
}

export function producerSectionView(texts: Texts, model: ProducerSectionModel): SafeHtml {
  const states = model.check.kind === 'checked' ? model.check.check.fields : undefined;
  const invalid = new Set(model.problems.map((p) => PROBLEM_FIELDS[p]));
  const v = model.values;
  const problems =
    model.problems.length > 0
      ? html`<div role="alert" data-role="settings-producer-problems"><p>${texts.t('settings.producer.problems')}</p><ul>${joinHtml(model.problems.map((p) => html`<li data-problem="${p}">${texts.t(`settings.producer.problem.${p}`)}</li>`))}</ul></div>`
      : html``;
  const stored = model.hasStored
    ? html` <button type="button" data-action="settings.producer.addSituation">${texts.t('settings.producer.situations.add')}</button> <button type="button" data-action="settings.producer.clear">${texts.t('settings.producer.clear')}</button>`
    : html``;
  return html`${sectionTitle(texts, 'settings.producer.title')}<p class="settings-help">${texts.t('settings.producer.intro')}</p>${verificationBlock(texts, model)}${model.cardReader ? cardBlock(texts, model.card) : html``}<form class="settings-form" data-form="settings.producer" data-revision="${model.revision ?? 0}" novalidate>${problems}<fieldset class="settings-fieldset"><legend>${texts.t('settings.producer.professional')}</legend>${textField(texts, 'idNatPs', v.idNatPs, invalid.has('idNatPs'), { required: true, state: states?.idNatPs })}${textField(texts, 'family', v.family, invalid.has('family'), { required: true, state: states?.family })}${textField(texts, 'given', v.given, false, { state: states?.given })}${codeSelect(texts, 'specialtyCode', PRODUCER_CODE_TABLES.specialties, v.specialtyCode, invalid.has('specialtyCode'), undefined, states?.specialtyCode)}${textField(texts, 'telecom', v.telecom, invalid.has('telecom'), { type: 'tel' })}</fieldset><fieldset class="settings-fieldset"><legend>${texts.t('settings.producer.organization')}</legend>${textField(texts, 'idNatSt', v.idNatSt, invalid.has('idNatSt'), { required: true, state: states?.idNatSt })}${textField(texts, 'organizationName', v.organizationName, invalid.has('organizationName'), { required: true, state: states?.organizationName })}${codeSelect(texts, 'practiceSettingCode', PRODUCER_CODE_TABLES.practiceSettings, v.practiceSettingCode, invalid.has('practiceSettingCode'), texts.t('settings.producer.notVerifiable'))}${codeSelect(texts, 'healthcareFacilityTypeCode', PRODUCER_CODE_TABLES.activitySectors, v.healthcareFacilityTypeCode, invalid.has('healthcareFacilityTypeCode'), sectorNote(texts, states?.healthcareFacilityTypeCode), states?.healthcareFacilityTypeCode)}</fieldset><button type="submit">${texts.t('settings.form.save')}</button>${stored}</form>${situationsBlock(texts, model)}`;
}
