// The health report tab of the reading pane's dock: the form that hands the open message's report
// to the patient-record intake, and its outcome. State belongs to one open message.

import type { Texts } from '../frame/texts-type';
import { html, type SafeHtml } from '../html';
import { base64Encode } from '../mail/format/base64';
import { newDocumentUniqueId } from './document-id.js';
import { notConnectedInsiClient, type InsiClient } from './insi-client.js';
import { createMemoryPatientDirectory, type PatientDirectory } from './patient-directory.js';
import { producerIdentityProblems, type ProducerIdentity } from './producer.js';
import type { IntakeAttachment, IntakeMessage } from './report-document.js';
import { intakeReport, type IntakeDocumentFields, type IntakeOutcome } from './report-intake.js';
import type { ValidationQueueStore } from './validation-queue.js';

/** What the mail screen is given to offer the tab; without it there is no tab. */
export interface CrIntakeOptions {
  readonly queueStore: ValidationQueueStore;
  /** Called after an entry was queued (the frame reloads the validation screen). */
  readonly onQueued: () => void;
  readonly insiClient?: InsiClient;
  readonly patientDirectory?: PatientDirectory;
  readonly ruvassoApiAvailable?: boolean;
}

export interface ReportTabMessage {
  readonly text?: string | null;
  readonly html?: string | null;
  readonly attachments?: readonly { readonly id: string; readonly filename?: string | null; readonly mimeType?: string }[];
}

export interface ReportTabDeps {
  readonly crIntake: CrIntakeOptions;
  getMessage(accountId: string, messageId: string): Promise<ReportTabMessage>;
  getAttachment(accountId: string, messageId: string, attachmentId: string): Promise<Uint8Array>;
  /** The settings' producer identity, when one is stored. */
  producer(): Promise<ProducerIdentity | undefined>;
  onChange(): void;
  now?: () => Date;
  newUniqueId?: () => string;
}

export interface ReportTabState {
  readonly messageId: string | null;
  readonly pending: boolean;
  readonly validationError: boolean;
  readonly result: IntakeOutcome | null;
  readonly error: string | null;
  /** What was submitted last, drawn back into the form so that a redraw keeps it. */
  readonly form: ReportTabForm | null;
}

export interface ReportTabForm {
  readonly loincCode: string;
  readonly loincDisplayName: string;
  readonly title: string;
  readonly serviceEventDate: string;
}

const IDLE = (messageId: string | null): ReportTabState => ({ messageId, pending: false, validationError: false, result: null, error: null, form: null });

export function createReportTab(deps: ReportTabDeps) {
  let state = IDLE(null);
  // The default identity service and directory live as long as the tab.
  const insiClient = deps.crIntake.insiClient ?? notConnectedInsiClient;
  const patientDirectory = deps.crIntake.patientDirectory ?? createMemoryPatientDirectory();
  const set = (next: ReportTabState): void => {
    state = next;
    deps.onChange();
  };

  /** The full message as the intake reads it, every attachment fetched at once. */
  const intakeMessage = async (accountId: string, messageId: string): Promise<IntakeMessage> => {
    const message = await deps.getMessage(accountId, messageId);
    const listed = message.attachments ?? [];
    const attachments: IntakeAttachment[] = await Promise.all(
      listed.map(async (a) => {
        const bytes = await deps.getAttachment(accountId, messageId, a.id);
        return { filename: a.filename ?? null, mimeType: a.mimeType ?? 'application/octet-stream', size: bytes.length, contentBase64: base64Encode(bytes) };
      }),
    );
    return { text: typeof message.text === 'string' ? message.text : null, html: typeof message.html === 'string' ? message.html : null, attachments };
  };

  return {
    state: (messageId: string): ReportTabState => (state.messageId === messageId ? state : IDLE(messageId)),
    /** Another message opened: its state starts afresh. */
    open(messageId: string): void {
      if (state.messageId !== messageId) state = IDLE(messageId);
    },
    async submit(accountId: string, messageId: string, form: ReportTabForm): Promise<void> {
      const current = state.messageId === messageId ? state : IDLE(messageId);
      if (current.pending) return;
      const fields = {
        loincCode: form.loincCode.trim(),
        loincDisplayName: form.loincDisplayName.trim(),
        title: form.title.trim(),
      };
      const date = form.serviceEventDate.trim();
      if (fields.loincCode === '' || fields.loincDisplayName === '' || fields.title === '' || !/^\d{4}-\d{2}-\d{2}$/.test(date)) {
        set({ ...current, validationError: true, result: null, error: null, form });
        return;
      }
      set({ ...current, pending: true, validationError: false, result: null, error: null, form });
      let next: ReportTabState;
      try {
        const [message, identity] = await Promise.all([intakeMessage(accountId, messageId), deps.producer()]);
        const document: IntakeDocumentFields = {
          ...fields,
          creationTime: (deps.now?.() ?? new Date()).toISOString(),
          uniqueId: deps.newUniqueId?.() ?? newDocumentUniqueId(),
          ...(identity !== undefined && producerIdentityProblems(identity).length === 0 ? { producer: { identity, serviceEventTime: date } } : {}),
        };
        const result = await intakeReport(message, document, {
          insiClient,
          patientDirectory,
          queueStore: deps.crIntake.queueStore,
          ruvassoApiAvailable: deps.crIntake.ruvassoApiAvailable ?? false,
        });
        next = { ...IDLE(messageId), result, form };
        if (result.outcome === 'queued') {
          try {
            deps.crIntake.onQueued();
          } catch {
            // The validation screen's reload is a background matter.
          }
        }
      } catch (error) {
        next = { ...IDLE(messageId), error: error instanceof Error ? error.message : String(error), form };
      }
      // Kept only while the same message is open.
      if (state.messageId === messageId) set(next);
    },
  };
}

export type ReportTab = ReturnType<typeof createReportTab>;

const OUTCOME_KEYS: Readonly<Record<IntakeOutcome['outcome'], string>> = {
  'auto-attached': 'readingPane.crIntake.result.autoAttached',
  queued: 'readingPane.crIntake.result.queued',
  'no-document': 'readingPane.crIntake.result.noDocument',
  'ambiguous-document': 'readingPane.crIntake.result.ambiguousDocument',
};

function field(texts: Texts, messageId: string, name: keyof ReportTabForm, labelKey: string, form: ReportTabForm | null, type = 'text'): SafeHtml {
  const id = `cr-intake-${name}-${messageId}`;
  return html`<div class="cr-intake-field"><label for="${id}">${texts.t(labelKey)}</label><input type="${type}" id="${id}" name="${name}" value="${form?.[name] ?? ''}" required autocomplete="off"></div>`;
}

/** The tab's content for the open message. */
export function reportTabView(texts: Texts, messageId: string, state: ReportTabState): SafeHtml {
  const outcome =
    state.result === null
      ? ''
      : html`<p class="cr-intake-outcome" role="status" data-cr-intake-outcome="${state.result.outcome}">${texts.t(OUTCOME_KEYS[state.result.outcome])}</p>`;
  const error = state.error === null ? '' : html`<p class="cr-intake-error" role="alert" data-role="cr-intake-error">${texts.t('readingPane.crIntake.result.error')} ${state.error}</p>`;
  const missing = state.validationError ? html`<p class="cr-intake-error" role="alert" data-role="cr-intake-missing">${texts.t('readingPane.crIntake.error.missingFields')}</p>` : '';
  return html`<form class="cr-intake" data-form="message.sendToCrIntake" data-message-id="${messageId}" novalidate${state.pending ? html` aria-busy="true"` : ''}>${field(texts, messageId, 'loincCode', 'readingPane.crIntake.loincCode.label', state.form)}${field(texts, messageId, 'loincDisplayName', 'readingPane.crIntake.loincDisplayName.label', state.form)}${field(texts, messageId, 'title', 'readingPane.crIntake.documentTitle.label', state.form)}${field(texts, messageId, 'serviceEventDate', 'readingPane.crIntake.serviceEventDate.label', state.form, 'date')}${missing}<button type="submit"${state.pending ? html` disabled` : ''}>${texts.t('readingPane.crIntake.submit')}</button>${outcome}${error}</form>`;
}
