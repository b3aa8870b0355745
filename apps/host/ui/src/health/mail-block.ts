// The health part of the mail screen: when a message opens, its XDM packages and HPRIM
// attachments are read in the background and shown above the body; the dock's health report tab
// hands the message's report to the patient-record intake. Detection failures add nothing and
// never stop the reading pane.

import type { ActionTable } from '../core/contract';
import type { Texts } from '../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../html';
import type { OpenMessageRef, ReadingBlockPart, ScreenContext } from '../mail/screen/slots';
import { createHealthDetection, detectedAttachments } from './mail-detection.js';
import { healthDocumentsView, labReportsView } from './mail-views.js';
import { storedProducer } from './producer-settings.js';
import { createReportTab, reportTabView, type CrIntakeOptions } from './report-tab.js';
import { validationHub } from './validation-hub.js';

export interface HealthMailPart extends ReadingBlockPart {
  /** The dock's "health-report" tab for the open message, or null without an intake service. */
  dockTab(texts: Texts, open: OpenMessageRef): { readonly id: 'health-report'; readonly content: SafeHtml } | null;
}

/** Makes the part; `crIntake` absent, the page's validation queue takes the reports. */
export function createHealthMailPart(context: ScreenContext, crIntake?: CrIntakeOptions | null): HealthMailPart {
  const listeners = new Set<() => void>();
  const changed = (): void => {
    for (const listener of [...listeners]) listener();
  };
  const detection = createHealthDetection(changed);
  const hub = validationHub(context.client);
  const intake: CrIntakeOptions | null =
    crIntake === null ? null : crIntake ?? { queueStore: hub.queueStore, onQueued: () => hub.queued() };
  const tab =
    intake === null
      ? null
      : createReportTab({
          crIntake: intake,
          getMessage: (accountId, messageId) => context.transportOf(accountId).getMessage(accountId, messageId),
          getAttachment: (accountId, messageId, id) => context.transportOf(accountId).getAttachment(accountId, messageId, id),
          producer: async () => storedProducer((await context.client.settings.getSettings())['health']?.['producer']),
          onChange: changed,
        });

  let opened: string | null = null;
  // Detection starts the first time the reading pane draws the open message with its attachment
  // list (the pane's own read: no second fetch of the message).
  const follow = (open: OpenMessageRef, attachments: unknown): void => {
    if (opened === open.messageId) return;
    opened = open.messageId;
    tab?.open(open.messageId);
    const transport = context.transportOf(open.accountId);
    void detection.open(open.messageId, detectedAttachments(attachments), (id) => transport.getAttachment(open.accountId, open.messageId, id)).catch(() => undefined);
  };

  const actions: ActionTable = {
    'message.sendToCrIntake': (form) => {
      const open = context.openMessage();
      const id = form.getAttribute('data-message-id');
      if (tab === null || open === null || id !== open.messageId) return;
      const value = (name: string): string => {
        const v = form.getFormFieldValue(name);
        return typeof v === 'string' ? v : '';
      };
      return tab.submit(open.accountId, open.messageId, {
        loincCode: value('loincCode'),
        loincDisplayName: value('loincDisplayName'),
        title: value('title'),
        serviceEventDate: value('serviceEventDate'),
      });
    },
  };

  return {
    actions,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    render(texts, open, message) {
      if (message !== undefined) follow(open, message.attachments);
      const state = detection.state();
      if (state.messageId !== open.messageId) return html``;
      return joinHtml([healthDocumentsView(texts, state.documents), labReportsView(texts, state.reports)]);
    },
    dockTab(texts, open) {
      if (tab === null) return null;
      tab.open(open.messageId);
      return { id: 'health-report', content: reportTabView(texts, open.messageId, tab.state(open.messageId)) };
    },
  };
}
