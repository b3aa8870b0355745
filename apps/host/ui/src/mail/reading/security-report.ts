// Reporting the open message to the message-security service, in the reading pane's dock: the
// service is asked for its note when a message opens, and only a message it answered for offers
// the report (scam, spam or other), with the user's report key when one is set.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { SettingsRecord } from '../../settings/record';
import type { OpenMessageRef, ReadingBlockPart, ScreenContext } from '../screen/slots';

export const REPORT_NATURES = [['arnaque', 'readingPane.weskaran.reportScam'], ['spam', 'readingPane.weskaran.reportSpam'], ['autre', 'readingPane.weskaran.reportOther']] as const;

export type ReportStatus = 'pending' | 'done' | 'anonymous' | 'failed' | null;

export function securityReportView(texts: Texts, messageId: string, status: ReportStatus): SafeHtml {
  const t = texts.t;
  const busy = status === 'pending' ? html` aria-busy="true"` : '';
  const buttons = REPORT_NATURES.map(([nature, key]) => html`<button type="button" class="message-action" data-action="message.weskaranReport" data-message-id="${messageId}" data-nature="${nature}"${busy}>${t(key)}</button>`);
  const outcome = status === 'done' || status === 'anonymous'
    ? html`<p class="ql-reading-note" role="status" data-role="report-outcome">${t(status === 'done' ? 'readingPane.weskaran.reportDone' : 'readingPane.weskaran.reportAnonymous')}</p>`
    : status === 'failed' ? html`<p class="message-warning" role="alert" data-role="report-outcome">${t('readingPane.weskaran.reportFailed')}</p>` : '';
  return html`<section class="ql-security-report" data-role="security-report" aria-label="${t('readingPane.weskaran.report')}"><p>${t('readingPane.weskaran.reportExplain')}</p><div role="group" aria-label="${t('readingPane.weskaran.report')}">${joinHtml(buttons)}</div>${outcome}</section>`;
}

export function securityReportPart(context: ScreenContext): ReadingBlockPart {
  const call = context.call;
  let reportKey: string | null = null;
  // By account and message: whether the service answered for it, and the last report's outcome.
  const answered = new Set<string>();
  const status = new Map<string, ReportStatus>();
  const listeners = new Set<() => void>();
  const changed = (): void => {
    for (const l of [...listeners]) l();
  };
  const keyOf = (open: OpenMessageRef): string => `${open.accountId}\u0000${open.messageId}`;
  const isOpen = (key: string): boolean => {
    const now = context.openMessage();
    return now !== null && keyOf(now) === key;
  };
  const headerOf = (open: OpenMessageRef): string | null => {
    const inbox = context.mailbox.getModel().inbox;
    const m = inbox.phase === 'mail' ? inbox.messages.find((x) => x.accountId === open.accountId && x.id === open.messageId) : undefined;
    return typeof m?.messageId === 'string' && m.messageId !== '' ? m.messageId : null;
  };

  const report = async (open: OpenMessageRef, nature: string): Promise<void> => {
    const key = keyOf(open);
    status.set(key, 'pending');
    changed();
    let outcome: ReportStatus = 'failed';
    try {
      const answer = await call!('weskaranReport', { accountId: open.accountId, messageId: open.messageId, nature, ...(reportKey ? { reportKey } : {}) });
      if ((answer as { sent?: unknown } | null)?.sent === true) outcome = reportKey ? 'done' : 'anonymous';
    } catch {
      // The failure is said below; nothing else changes.
    }
    status.set(key, outcome);
    changed();
  };

  return {
    render: () => html``,
    opened(open) {
      const key = keyOf(open);
      if (!call || answered.has(key)) return;
      call('weskaranNote', { accountId: open.accountId, messageId: open.messageId, messageIdHeader: headerOf(open), locale: context.texts().locale }).then(
        () => {
          answered.add(key);
          if (isOpen(key)) changed();
        },
        // A service that does not answer offers nothing.
        () => undefined,
      );
    },
    dockTab(texts, open) {
      const key = keyOf(open);
      return answered.has(key) ? { id: 'report', content: securityReportView(texts, open.messageId, status.get(key) ?? null) } : null;
    },
    actions: {
      'message.weskaranReport': (el) => {
        const open = context.openMessage();
        const nature = el.getAttribute('data-nature') ?? '';
        if (!open || !call || el.getAttribute('data-message-id') !== open.messageId || !answered.has(keyOf(open))) return;
        if (status.get(keyOf(open)) === 'pending' || !REPORT_NATURES.some(([n]) => n === nature)) return;
        return report(open, nature);
      },
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    applySettings(record: SettingsRecord) {
      const key = (record['security'] as Record<string, unknown> | undefined)?.['weskaranReportKey'];
      reportKey = typeof key === 'string' && key.trim() !== '' ? key.trim() : null;
    },
  };
}
