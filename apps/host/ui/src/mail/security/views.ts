// Message security as escaped markup: the local phishing banner, the security service's note with
// its check and legitimate buttons, the check button of the reading toolbar and the report tab of
// the dock. Pure functions of the texts and the part's state.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { ServiceNote } from './note';
import type { PhishingVerdict } from './phishing';

export const REPORT_NATURES = [['arnaque', 'readingPane.weskaran.reportScam'], ['spam', 'readingPane.weskaran.reportSpam'], ['autre', 'readingPane.weskaran.reportOther']] as const;

export type ReportStatus = 'pending' | 'done' | 'anonymous' | 'failed' | null;

const mediumDate = (locale: string, iso: string): string => {
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(Date.parse(iso));
  } catch {
    return iso;
  }
};

const legitimateButton = (texts: Texts, messageId: string, source: 'local' | 'weskaran'): SafeHtml =>
  html`<button type="button" class="message-action" data-action="message.markLegitimate" data-source="${source}" data-message-id="${messageId}">${texts.t('readingPane.phishing.legitimate')}</button>`;

/** The local verdict's banner: nothing for a safe message, the confirmation once marked legitimate. */
export function phishingBannerView(texts: Texts, messageId: string, verdict: PhishingVerdict, options: { legitimateOffered: boolean; done: boolean }): SafeHtml {
  if (options.done) return html`<p class="ql-reading-note" role="status" data-role="phishing-legitimate-done">${texts.t('readingPane.phishing.legitimateDone')}</p>`;
  if (verdict.verdict === 'safe') return html``;
  const dangerous = verdict.verdict === 'dangerous';
  const reasons = verdict.reasons.map((r) => html`<li data-reason="${r.code}">${texts.t(`readingPane.phishing.reason.${r.code}`, r.params ?? {})}</li>`);
  return html`<section class="message-warning ql-phishing" data-role="phishing-verdict" data-phishing-verdict="${verdict.verdict}"${dangerous ? html` role="alert"` : ''}><p>${texts.t(dangerous ? 'readingPane.phishing.dangerous' : 'readingPane.phishing.suspicious')}</p><ul>${joinHtml(reasons)}</ul>${options.legitimateOffered ? legitimateButton(texts, messageId, 'local') : ''}</section>`;
}

export interface NoteState {
  readonly note: ServiceNote | null;
  readonly checking: boolean;
  readonly failed: boolean;
  /** Marked legitimate: the note shrinks to what it analysed. */
  readonly legitimate: boolean;
  readonly feedback: boolean;
}

/** The service's note above the body; nothing until there is a note or a failed check. */
export function serviceNoteView(texts: Texts, messageId: string, s: NoteState): SafeHtml {
  const t = texts.t;
  const failed = s.failed ? html`<p class="message-warning" role="alert" data-role="weskaran-failed">${t('readingPane.weskaran.failed')}</p>` : html``;
  const n = s.note;
  if (!n) return failed;
  const checkedAt = n.analysedAt ? html`<p class="ql-reading-note" data-role="weskaran-checked-at">${t('readingPane.weskaran.checkedAt', { date: mediumDate(texts.locale, n.analysedAt) })}</p>` : '';
  const title = html`<strong>${t('readingPane.weskaran.title', { niveau: n.levelText })}</strong>`;
  if (s.legitimate) return html`<section class="ql-security-note" data-role="weskaran-note" data-level="${n.level}"><p>${title}</p>${checkedAt}</section>`;
  const evidence = n.level === 'signal_serveur' ? t('readingPane.weskaran.serverOnly') : n.evidence;
  const signals = n.signals.length === 0 ? '' : html`<ul>${joinHtml(n.signals.map((g) => html`<li data-signal="${g.code}">${g.label}${g.detail === null ? '' : html` — ${g.detail}`}</li>`))}</ul>`;
  const busy = s.checking ? html` aria-disabled="true" aria-busy="true"` : '';
  const recheck = html`<button type="button" class="message-action" data-action="message.weskaranCheck" data-message-id="${messageId}"${busy}>${t('readingPane.weskaran.recheck')}</button>`;
  return html`<section class="ql-security-note" data-role="weskaran-note" data-level="${n.level}"><p>${title}${evidence === '' ? '' : html` — ${evidence}`}</p>${signals}${checkedAt}<div class="ql-security-note-actions">${recheck}${s.feedback && n.level !== 'aucun_signal' ? legitimateButton(texts, messageId, 'weskaran') : ''}</div>${failed}</section>`;
}

/** The check button of the reading toolbar. */
export function checkButtonView(texts: Texts, messageId: string, checking: boolean): SafeHtml {
  return html`<button type="button" class="message-action" data-action="message.weskaranCheck" data-message-id="${messageId}"${checking ? html` aria-disabled="true" aria-busy="true"` : ''}>${texts.t('readingPane.weskaran.check')}</button>`;
}

/** The dock's report tab: what leaves, the three natures and the last report's outcome. */
export function securityReportView(texts: Texts, messageId: string, status: ReportStatus): SafeHtml {
  const t = texts.t;
  const busy = status === 'pending' ? html` aria-busy="true"` : '';
  const buttons = REPORT_NATURES.map(([nature, key]) => html`<button type="button" class="message-action" data-action="message.weskaranReport" data-message-id="${messageId}" data-nature="${nature}"${busy}>${t(key)}</button>`);
  const outcome = status === 'done' || status === 'anonymous'
    ? html`<p class="ql-reading-note" role="status" data-role="report-outcome">${t(status === 'done' ? 'readingPane.weskaran.reportDone' : 'readingPane.weskaran.reportAnonymous')}</p>`
    : status === 'failed' ? html`<p class="message-warning" role="alert" data-role="report-outcome">${t('readingPane.weskaran.reportFailed')}</p>` : '';
  return html`<section class="ql-security-report" data-role="security-report" aria-label="${t('readingPane.weskaran.report')}"><p>${t('readingPane.weskaran.reportExplain')}</p><div role="group" aria-label="${t('readingPane.weskaran.report')}">${joinHtml(buttons)}</div>${outcome}</section>`;
}
