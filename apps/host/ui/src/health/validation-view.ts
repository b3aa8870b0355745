// The validation screen as escaped markup: the last action's notice, then one item per pending
// report with its INS status, reasons, candidate records and the rejection form.

import type { Texts } from '../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../html';
import type { InsResult } from './ins-result.js';
import type { ValidationEntryModel, ValidationLastAction, ValidationScreenModel } from './validation-screen.js';

const INS_STATUS_KEY: Readonly<Record<InsResult['status'], string>> = {
  qualified: 'crValidation.entry.ins.qualified',
  'not-qualified': 'crValidation.entry.ins.notQualified',
  'no-match': 'crValidation.entry.ins.noMatch',
  error: 'crValidation.entry.ins.error',
};

function noticeKey(action: ValidationLastAction): string {
  if (action.kind === 'rejected') return 'crValidation.notice.rejected';
  if (action.kind === 'error') return 'crValidation.notice.error';
  switch (action.deposit) {
    case 'sent':
      return 'crValidation.notice.resolved.deposited';
    case 'send-failed':
      return 'crValidation.notice.resolved.depositFailed';
    case 'producer-missing':
      return 'crValidation.notice.resolved.producerMissing';
    default:
      return 'crValidation.notice.resolved';
  }
}

/** The queuing instant: full date and short time in the language, else the raw text. */
export function receivedAtText(locale: string, iso: string): string {
  const ms = Date.parse(iso);
  if (Number.isNaN(ms)) return iso;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'full', timeStyle: 'short' }).format(ms);
  } catch {
    return iso;
  }
}

function candidatesView(texts: Texts, entry: ValidationEntryModel, busy: boolean): SafeHtml {
  const label = html`<h3 class="cr-validation-label">${texts.t('crValidation.entry.candidates.label')}</h3>`;
  if (entry.candidates.length === 0) {
    return html`${label}<p class="cr-validation-empty">${texts.t('crValidation.entry.candidates.empty')}</p>`;
  }
  const items = entry.candidates.map(
    (c) =>
      html`<li data-patient-id="${c.patientId}" data-confidence="${c.confidence}"><span class="cr-validation-candidate">${c.displayName}</span> <span class="cr-validation-confidence">${texts.t(`crValidation.entry.candidate.confidence.${c.confidence}`)}</span>${
        entry.canAttach
          ? html` <button type="button" data-action="crValidation.resolve" data-entry-id="${entry.id}" data-patient-id="${c.patientId}"${busy ? html` disabled` : ''}>${texts.t('crValidation.entry.candidate.resolve')}</button>`
          : ''
      }</li>`,
  );
  return html`${label}<ul class="cr-validation-candidates">${joinHtml(items)}</ul>`;
}

function entryView(texts: Texts, entry: ValidationEntryModel, busy: boolean): SafeHtml {
  const headingId = `cr-validation-${entry.id}`;
  const reasonId = `cr-validation-reason-${entry.id}`;
  const loinc = entry.loincDisplayName === '' ? '' : html` <span class="cr-validation-loinc">(${entry.loincDisplayName})</span>`;
  const ins = texts.t(INS_STATUS_KEY[entry.insStatus]);
  const reasons = joinHtml(entry.reasons.map((r) => html`<li>${r}</li>`));
  return html`<li class="cr-validation-entry" data-entry-id="${entry.id}" data-ins-status="${entry.insStatus}" aria-labelledby="${headingId}"><h2 id="${headingId}">${entry.title}${loinc}</h2><p class="cr-validation-received">${texts.t('crValidation.entry.receivedAt')} <time datetime="${entry.createdAt}">${receivedAtText(texts.locale, entry.createdAt)}</time></p><p class="cr-validation-ins" data-role="ins-status">${ins}${entry.insReason === null ? '' : ` — ${entry.insReason}`}</p><h3 class="cr-validation-label">${texts.t('crValidation.entry.reasons.label')}</h3><ul class="cr-validation-reasons">${reasons}</ul>${candidatesView(texts, entry, busy)}${
    entry.canAttach ? '' : html`<p class="cr-validation-blocked" data-role="resolve-blocked">${texts.t('crValidation.entry.resolve.blocked')}</p>`
  }<form class="cr-validation-reject" data-form="crValidation.reject" data-entry-id="${entry.id}"><label for="${reasonId}">${texts.t('crValidation.entry.reject.reasonPlaceholder')}</label><input type="text" id="${reasonId}" name="reason" required placeholder="${texts.t('crValidation.entry.reject.reasonPlaceholder')}" autocomplete="off"><button type="submit">${texts.t('crValidation.entry.reject.submit')}</button></form></li>`;
}

export function validationScreenView(texts: Texts, model: ValidationScreenModel): SafeHtml {
  const notice =
    model.lastAction === null
      ? ''
      : html`<p class="cr-validation-notice" data-role="cr-validation-notice" data-kind="${model.lastAction.kind}" role="${model.lastAction.kind === 'error' ? 'alert' : 'status'}">${texts.t(noticeKey(model.lastAction))}</p>`;
  const body =
    model.entries.length === 0
      ? html`<p class="cr-validation-empty" data-role="cr-validation-empty">${texts.t('crValidation.empty')}</p>`
      : html`<ul class="cr-validation-entries">${joinHtml(model.entries.map((e) => entryView(texts, e, model.attaching.includes(e.id))))}</ul>`;
  return html`<section class="cr-validation" data-panel="validation" aria-labelledby="cr-validation-title"><h1 id="cr-validation-title">${texts.t('crValidation.title')}</h1>${notice}${body}</section>`;
}
