// The reading pane's health sections as escaped markup: the cards of the health documents (with
// the INS key alert) and the laboratory result tables; and the mark of a list row.

import type { Texts } from '../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../html';
import type { LabReport } from './hprim.js';
import { healthCardRows, healthRowMark, insKeyInvalid } from './mail-cards.js';

/** The health documents of the open message, or nothing for none. */
export function healthDocumentsView(texts: Texts, documents: readonly unknown[]): SafeHtml {
  if (documents.length === 0) return html``;
  const cards = documents.map((doc) => {
    const rows = joinHtml(healthCardRows(texts, doc).map((r) => html`<dt>${r.label}</dt><dd data-row="${r.key}">${r.value}</dd>`));
    const alert = insKeyInvalid(doc) ? html`<p class="health-ins-alert" role="alert" data-role="ins-key-invalid">${texts.t('readingPane.health.insKeyInvalid')}</p>` : '';
    return html`<article class="health-card" data-role="health-card"><dl>${rows}</dl>${alert}</article>`;
  });
  return html`<section class="reading-health" data-component="reading-pane-health" aria-labelledby="reading-health-heading"><h2 id="reading-health-heading">${texts.t('readingPane.health.heading')}</h2>${joinHtml(cards)}</section>`;
}

/** A laboratory date in the interface language: short date, with the short time when given. */
export function labDateText(locale: string, value: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?)?/.exec(value);
  if (m === null) return value;
  const date = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4] ?? 0), Number(m[5] ?? 0), Number(m[6] ?? 0));
  if (Number.isNaN(date.getTime())) return value;
  try {
    return new Intl.DateTimeFormat(locale, m[4] === undefined ? { dateStyle: 'short' } : { dateStyle: 'short', timeStyle: 'short' }).format(date);
  } catch {
    return value;
  }
}

function reportView(texts: Texts, report: LabReport): SafeHtml {
  const p = report.patient;
  const patient = [p.birthName ?? p.usedName, p.firstName, p.birthDate === undefined ? undefined : labDateText(texts.locale, p.birthDate)]
    .filter((part): part is string => part !== undefined)
    .join(' · ');
  const facts = [
    ['sender', report.sender],
    ['sentAt', report.sentAt === undefined ? undefined : labDateText(texts.locale, report.sentAt)],
    ['patient', patient === '' ? undefined : patient],
  ] as const;
  const present = facts.filter(([, v]) => v !== undefined);
  const list = present.length === 0 ? html`` : html`<dl>${joinHtml(present.map(([k, v]) => html`<dt>${texts.t(`readingPane.lab.${k}`)}</dt><dd data-row="${k}">${v!}</dd>`))}</dl>`;
  const rows = joinHtml(
    report.observations.map((o) => {
      const abnormal = o.abnormalFlag !== undefined && o.abnormalFlag.toUpperCase() !== 'N';
      const result = [o.value, o.unit].filter((x) => x !== undefined).join(' ');
      return html`<tr${abnormal ? html` data-abnormal="true"` : ''}><th scope="row">${o.label}</th><td>${result}</td><td>${o.referenceRange ?? ''}</td><td>${o.abnormalFlag ?? ''}</td></tr>`;
    }),
  );
  const comments =
    report.comments.length === 0 ? '' : html`<p class="lab-comments">${texts.t('readingPane.lab.comments')} ${report.comments.map((c) => c.value).join(' — ')}</p>`;
  return html`<article class="lab-report" data-role="lab-report">${list}<table class="lab-results"><thead><tr><th scope="col">${texts.t('readingPane.lab.analyte')}</th><th scope="col">${texts.t('readingPane.lab.result')}</th><th scope="col">${texts.t('readingPane.lab.reference')}</th><th scope="col">${texts.t('readingPane.lab.flag')}</th></tr></thead><tbody>${rows}</tbody></table>${comments}</article>`;
}

/** The laboratory reports of the open message, or nothing for none. */
export function labReportsView(texts: Texts, reports: readonly LabReport[]): SafeHtml {
  if (reports.length === 0) return html``;
  return html`<section class="reading-lab" data-component="reading-pane-lab" aria-labelledby="reading-lab-heading"><h2 id="reading-lab-heading">${texts.t('readingPane.lab.heading')}</h2>${joinHtml(reports.map((r) => reportView(texts, r)))}</section>`;
}

/** The health mark placed after a row's subject, or nothing. */
export function healthRowMarkView(texts: Texts, documents: readonly unknown[] | undefined): SafeHtml {
  const mark = healthRowMark(texts, documents);
  if (mark === null) return html``;
  return html`<span class="ql-row-health" data-role="health-mark" title="${mark.tooltip}" aria-label="${mark.label}" role="img">⚕ ${mark.text}</span>`;
}
