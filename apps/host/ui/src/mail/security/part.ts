// Message security in the reading pane: the local phishing verdict of each opened message with its
// banner, the security service's note (asked when a message opens, checked again on demand), the
// "legitimate" feedback to the service and to the legitimate senders, and the report of the dock.
// The service exists for a message once the agent answered for it; nothing here moves or deletes.
import { html } from '../../html';
import { addressKey } from '../format/addresses';
import type { ReadingPaneModel } from '../reading/model';
import type { SettingsRecord } from '../../settings/record';
import type { OpenMessageRef, ReadingBlockPart, ScreenContext } from '../screen/slots';
import { readServiceNote, type ServiceNote } from './note';
import { assessPhishing, withLegitimateSenders, type PhishingVerdict } from './phishing';
import { checkButtonView, phishingBannerView, REPORT_NATURES, securityReportView, serviceNoteView, type ReportStatus } from './views';

export const LEGITIMATE_SENDERS_MAX = 500;

/** The legitimate senders with one more (normalised), the last 500 kept. */
export function withLegitimateSender(list: readonly string[], address: string): string[] {
  const key = addressKey(address);
  if (key === '' || list.some((a) => addressKey(a) === key)) return [...list];
  return [...list, key].slice(-LEGITIMATE_SENDERS_MAX);
}

const senderDomainOf = (address: string): string => {
  const at = address.lastIndexOf('@');
  return at < 0 ? '' : address.slice(at + 1);
};

const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : []);

export function messageSecurityPart(context: ScreenContext): ReadingBlockPart {
  const call = context.call;
  let reportKey: string | null = null;
  let legitimateSenders: string[] = [];
  // By account and message.
  const answered = new Set<string>();
  const notes = new Map<string, ServiceNote | null>();
  const checking = new Set<string>();
  const checkFailed = new Set<string>();
  const legitimate = new Set<string>();
  const reports = new Map<string, ReportStatus>();
  // The verdict of each model drawn, and the model drawn last (the actions read the open message's).
  const verdicts = new WeakMap<ReadingPaneModel, PhishingVerdict>();
  let drawn: { key: string; model: ReadingPaneModel } | null = null;
  const listeners = new Set<() => void>();
  const changed = (): void => {
    for (const l of [...listeners]) l();
  };
  const keyOf = (open: OpenMessageRef): string => `${open.accountId}\u0000${open.messageId}`;
  const openKey = (): string | null => {
    const now = context.openMessage();
    return now ? keyOf(now) : null;
  };
  /** The open message when the clicked element names it, else null. */
  const openFor = (el: { getAttribute(name: string): string | null }): OpenMessageRef | null => {
    const open = context.openMessage();
    return open && el.getAttribute('data-message-id') === open.messageId ? open : null;
  };
  const headerOf = (open: OpenMessageRef): string | null => {
    const inbox = context.mailbox.getModel().inbox;
    const m = inbox.phase === 'mail' ? inbox.messages.find((x) => x.accountId === open.accountId && x.id === open.messageId) : undefined;
    return typeof m?.messageId === 'string' && m.messageId !== '' ? m.messageId : null;
  };
  const params = (open: OpenMessageRef) => ({ accountId: open.accountId, messageId: open.messageId, messageIdHeader: headerOf(open), locale: context.texts().locale });

  // The local verdict; the legitimate senders count only for a DMARC-authenticated sender.
  const baseVerdict = (model: ReadingPaneModel): PhishingVerdict => {
    let v = verdicts.get(model);
    if (!v) {
      v = assessPhishing({ from: model.from, subject: model.subject, body: model.hasHtml ? model.safeHtml : model.text, links: model.links, senderAuthenticated: model.senderAuthenticated });
      verdicts.set(model, v);
    }
    return v;
  };
  const verdictOf = (model: ReadingPaneModel): PhishingVerdict =>
    model.senderAuthenticated ? withLegitimateSenders(baseVerdict(model), addressKey(model.from), legitimateSenders) : baseVerdict(model);
  const modelOf = (key: string): ReadingPaneModel | null => (drawn && drawn.key === key ? drawn.model : null);

  const check = async (open: OpenMessageRef): Promise<void> => {
    const key = keyOf(open);
    checking.add(key);
    checkFailed.delete(key);
    changed();
    try {
      const note = readServiceNote(await call!('weskaranCheck', params(open)));
      answered.add(key);
      notes.set(key, note);
    } catch {
      checkFailed.add(key);
    }
    checking.delete(key);
    if (openKey() === key) changed();
  };

  const markLegitimate = async (open: OpenMessageRef, source: 'local' | 'weskaran'): Promise<void> => {
    const key = keyOf(open);
    const model = modelOf(key);
    if (!model || legitimate.has(key)) return;
    const note = notes.get(key) ?? null;
    const verdict = verdictOf(model);
    if (source === 'weskaran' && (!note || note.level === 'aucun_signal')) return;
    legitimate.add(key);
    changed();
    const sender = addressKey(model.from);
    const domain = senderDomainOf(sender);
    const codes = source === 'weskaran' ? note!.signals.map((s) => s.code) : verdict.reasons.map((r) => r.code);
    if (call && domain !== '' && codes.length > 0) {
      void call('weskaranLegitimate', { domain, signals: codes, engine: source === 'weskaran' ? `weskaran-${note!.engine}` : 'quillane-local' }).catch(() => undefined);
    }
    const suspicion = source === 'weskaran' ? note!.level === 'suspect' : verdict.verdict === 'suspicious';
    // A From line is easily forged: only an authenticated sender joins the legitimate ones.
    if (suspicion && model.senderAuthenticated && sender !== '') {
      legitimateSenders = withLegitimateSender(legitimateSenders, sender);
      await context.client.settings
        .updateSettings((stored) => ({ security: { legitimateSenders: withLegitimateSender(strings(stored['security']?.['legitimateSenders']), sender) } }))
        .catch(() => undefined);
    }
  };

  const report = async (open: OpenMessageRef, nature: string): Promise<void> => {
    const key = keyOf(open);
    reports.set(key, 'pending');
    changed();
    let outcome: ReportStatus = 'failed';
    try {
      const answer = await call!('weskaranReport', { accountId: open.accountId, messageId: open.messageId, nature, ...(reportKey ? { reportKey } : {}) });
      if ((answer as { sent?: unknown } | null)?.sent === true) outcome = reportKey ? 'done' : 'anonymous';
    } catch {
      // The failure is said below; nothing else changes.
    }
    reports.set(key, outcome);
    changed();
  };

  return {
    render: () => html``,
    warning(texts, open, model) {
      const key = keyOf(open);
      drawn = { key, model };
      return phishingBannerView(texts, open.messageId, verdictOf(model), { legitimateOffered: call !== undefined && answered.has(key), done: legitimate.has(key) });
    },
    notice(texts, open) {
      const key = keyOf(open);
      return serviceNoteView(texts, open.messageId, { note: notes.get(key) ?? null, checking: checking.has(key), failed: checkFailed.has(key), legitimate: legitimate.has(key), feedback: call !== undefined });
    },
    toolbar(texts, open) {
      const key = keyOf(open);
      return call && answered.has(key) ? checkButtonView(texts, open.messageId, checking.has(key)) : html``;
    },
    opened(open) {
      const key = keyOf(open);
      if (!call || answered.has(key)) return;
      call('weskaranNote', params(open)).then(
        (answer) => {
          answered.add(key);
          // A check asked meanwhile has the last word.
          if (!checking.has(key) && !notes.get(key)) notes.set(key, readServiceNote(answer));
          if (openKey() === key) changed();
        },
        // A service that does not answer offers nothing.
        () => undefined,
      );
    },
    dockTab(texts, open) {
      const key = keyOf(open);
      return answered.has(key) ? { id: 'report', content: securityReportView(texts, open.messageId, reports.get(key) ?? null) } : null;
    },
    actions: {
      'message.weskaranCheck': (el) => {
        const open = openFor(el);
        if (!open || !call || !answered.has(keyOf(open)) || checking.has(keyOf(open))) return;
        return check(open);
      },
      'message.markLegitimate': (el) => {
        const open = openFor(el);
        const source = el.getAttribute('data-source');
        if (!open || (source !== 'local' && source !== 'weskaran')) return;
        return markLegitimate(open, source);
      },
      'message.weskaranReport': (el) => {
        const open = openFor(el);
        const nature = el.getAttribute('data-nature') ?? '';
        if (!open || !call || !answered.has(keyOf(open))) return;
        if (reports.get(keyOf(open)) === 'pending' || !REPORT_NATURES.some(([n]) => n === nature)) return;
        return report(open, nature);
      },
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    applySettings(record: SettingsRecord) {
      const security = record['security'] as Record<string, unknown> | undefined;
      const key = security?.['weskaranReportKey'];
      reportKey = typeof key === 'string' && key.trim() !== '' ? key.trim() : null;
      legitimateSenders = strings(security?.['legitimateSenders']).map(addressKey).filter((a) => a !== '');
      changed();
    },
  };
}
