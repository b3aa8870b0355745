// Mounting composition into the mail view: the entry bar and send notice, the compose form, the
// form's input and drop handling, the page's file chooser, the outbox retries, the shell's
// composing flag and the editing behaviours. The frame calls this once.
import { agentDraftStore, agentTemplateStore, inPageDraftStore } from '../agent/adapters/compose-stores';
import type { AgentCall } from '../agent/call';
import type { MailTransport, OutgoingAttachment } from '../agent/mail-types';
import { installActionTable } from '../actions';
import { AddressBookService } from '../contacts/service';
import { wrapElement } from '../dom';
import type { Texts } from '../frame/texts-type';
import type { FrameHooks } from '../frame/hooks';
import { makeIdentifier } from '../mail/format';
import { archiveRoot } from '../mail/actions/archive';
import type { AccountEntry } from '../settings/accounts';
import type { SettingsRecord } from '../settings/record';
import { spellCheckLanguage } from '../settings/normalise';
import { createViewHost } from '../view';
import { createComposeController, type ComposeController, type ComposeDeps } from './controller';
import { installEditor } from './editor/behaviours';
import { installSignatureFields } from './signatures/field';
import { composeAccountOf, isExchange } from './fields';
import { installRecipients } from './recipients';
import { composeBarView, composeFormView, type ListField } from './view';
import { draftsView } from './drafts/view';
import { markSendStep } from './timing';

export const OUTBOX_RETRY_MS = 30_000;

export interface ComposeMountDeps {
  call: AgentCall | undefined;
  /** The transport that sends and reads messages (the agent's, else the in-page one). */
  mail: () => MailTransport | undefined;
  accounts: () => AccountEntry[];
  defaultAccountId: () => string | null;
  getSettings: () => Promise<SettingsRecord>;
  texts: () => Texts;
  /** Called back on each change of the language. */
  onLocale: (listener: () => void) => () => void;
  scope: object;
  /** False when the mail screen lists the drafts itself; the bar then draws none. */
  drawDrafts?: boolean;
}

export interface MountedCompose {
  controller: ComposeController;
  /** Draws the drafts list again (the accounts changed). */
  accountsChanged(): void;
  /** The settings as the frame last applied them: the checks read these instead of asking again. */
  applySettings(settings: SettingsRecord): void;
  hooks: Pick<FrameHooks, 'composeTo' | 'composeWithAttachment' | 'composeDraft' | 'composeMailto'>;
  stop(): void;
}

async function fileToAttachment(file: File): Promise<OutgoingAttachment> {
  return { filename: file.name, mimeType: file.type || 'application/octet-stream', data: new Uint8Array(await file.arrayBuffer()) };
}

// The archive folder of an account: its "archive" special folder, else an all-mail folder right
// under "[Gmail]" or "[Google Mail]".
async function archiveFolder(mail: MailTransport, accountId: string): Promise<string | null> {
  return archiveRoot((await mail.listFolders?.(accountId)) ?? [])?.folder.path ?? null;
}

export function mountCompose(container: HTMLElement, deps: ComposeMountDeps): MountedCompose {
  const doc = container.ownerDocument;
  const view = doc.defaultView;
  const bar = doc.createElement('div');
  bar.className = 'app-compose-bar';
  const formBox = doc.createElement('section');
  formBox.className = 'app-compose';
  formBox.hidden = true;
  // The drafts list; the mail screen's side column takes it once it has one.
  const barMain = doc.createElement('div');
  const draftsBox = doc.createElement('div');
  draftsBox.className = 'app-compose-drafts';
  bar.append(barMain, draftsBox);
  container.prepend(bar);
  container.append(formBox);
  const call = deps.call;
  const contacts = call
    ? new AddressBookService({ call, collectRecipients: () => collect })
    : undefined;
  let collect = true;
  let settingsNow: SettingsRecord | null = null;
  const archives = new Map<string, string | null>();

  const controllerDeps: ComposeDeps = {
    accounts: () => deps.accounts().map(composeAccountOf),
    defaultAccountId: deps.defaultAccountId,
    mail: deps.mail,
    drafts: call ? agentDraftStore(call) : inPageDraftStore(),
    ...(call ? { templates: agentTemplateStore(call) } : {}),
    ...(call
      ? {
        checks: {
          sizeLimit: (accountId: string) => deps.mail()?.smtpSizeLimit?.(accountId) ?? Promise.resolve(null),
          mailTips: (accountId: string, recipients: string[]) => deps.mail()?.recipientMailTips?.(accountId, recipients) ?? Promise.resolve([]),
        },
      }
      : {}),
    security: async () => (settingsNow ?? (await deps.getSettings()))['security'] ?? {},
    ...(contacts ? { contacts } : {}),
    async spellLanguage() {
      const settings = await deps.getSettings();
      collect = settings['security']?.['collectRecipients'] !== false;
      return spellCheckLanguage(settings);
    },
    t: (key, params) => deps.texts().t(key, params),
    locale: () => deps.texts().locale,
    now: () => new Date(),
    newId: (kind) => makeIdentifier(kind),
    async archive(accountId, messageId) {
      const mail = deps.mail();
      if (!mail) return;
      if (!archives.has(accountId)) archives.set(accountId, await archiveFolder(mail, accountId));
      const folder = archives.get(accountId);
      if (folder) await mail.moveMessage(accountId, messageId, folder);
    },
    pickFiles: () => pickFiles(doc),
    after: (ms, run) => {
      const id = setTimeout(run, ms);
      return () => clearTimeout(id);
    },
  };
  const controller = createComposeController(controllerDeps);

  const barHost = createViewHost(barMain);
  const draftsHost = createViewHost(draftsBox);
  const formHost = createViewHost(formBox);
  const context = () => {
    const fields = controller.getModel().fields;
    const account = fields ? controller.accountOf(fields.accountId) : undefined;
    return {
      choices: controller.fromChoices(),
      exchange: account ? isExchange(account) : false,
      canPickFiles: true,
      canArchive: deps.mail()?.listFolders !== undefined,
      delayedSending: false,
      assistantEnabled: false,
      signatures: account?.signatures ?? null,
    };
  };
  // The form is drawn again when the composition asks for it (revision), or when what it shows
  // beside the typed fields changes; plain typing leaves the document to the person typing.
  let libraryLoaded = false;
  let drawnKey = '';
  let shownWarnings = '';
  let drawnBody = -1;
  const formKey = (): string => {
    const { fields, dirty, draftId, snapshot, bodyRevision: _b, drafts: _d, draftDeleting: _dd, draftDeleteError: _de, ...shown } = controller.getModel();
    return JSON.stringify([fields === null, shown, deps.texts().locale]);
  };
  // Only the drafts of existing accounts are listed; the accounts may change without the model.
  const drawDrafts = (): void => {
    if (deps.drawDrafts === false) return;
    const model = controller.getModel();
    const known = new Set(deps.accounts().map((e) => e.account.id));
    const drafts = model.drafts.filter((d) => known.has(d.fields.accountId));
    draftsHost.scheduleRender(() => draftsHost.render(draftsView(deps.texts(), { drafts, deleting: model.draftDeleting, deleteError: model.draftDeleteError, composing: model.fields !== null })));
  };
  const draw = (): void => {
    const model = controller.getModel();
    barHost.scheduleRender(() => barHost.render(composeBarView(deps.texts(), model)));
    drawDrafts();
    formBox.hidden = model.fields === null;
    container.toggleAttribute('data-composing', model.fields !== null && !model.listShown);
    const key = formKey();
    if (key === drawnKey) return;
    drawnKey = key;
    formHost.scheduleRender(() => {
      // What was typed in the other fields since the last read goes into the fields first. The
      // body on screen is written only when the composition rewrote it (or the form is new): any
      // other redraw leaves it, and what is typed into it, alone.
      const form = formBox.querySelector('form[data-form="compose"]:not([data-motion])');
      const m = controller.getModel();
      const last = drawnBody;
      if (form && m.fields && m.bodyRevision === last) controller.readBack(wrapElement(form));
      const now = controller.getModel();
      drawnBody = now.bodyRevision;
      const shownBody = now.fields ? form?.querySelector(now.fields.isHtml ? '[data-role="body-html"]' : '[data-role="body-text"]') : null;
      const keepBody = shownBody != null && now.bodyRevision === last;
      const shownTexts: Partial<Record<ListField, string>> = {};
      // The form's own list of its fields: a field it does not hold is not searched for through
      // the whole body.
      const controls = form instanceof HTMLFormElement ? form.elements : null;
      for (const name of ['to', 'cc', 'bcc', 'votingOptions'] as const) {
        const input = controls?.namedItem(name);
        if (input instanceof HTMLInputElement) shownTexts[name] = input.value;
      }
      formHost.render(composeFormView(deps.texts(), now, { ...context(), keepBody, shownTexts }));
      // New warnings bring the before-send section into view.
      const section = formBox.querySelector('[data-role="before-send"]');
      const value = section?.getAttribute('data-confirm-value') ?? '';
      if (section && value !== shownWarnings) section.scrollIntoView({ block: 'nearest' });
      shownWarnings = value;
      markSendStep('compose.form.drawn');
    });
  };
  const stops: Array<() => void> = [controller.subscribe(draw), deps.onLocale(draw)];
  stops.push(installActionTable(bar, controller.actions), installActionTable(formBox, controller.actions));

  // The pending autosave is saved when the page is hidden or left.
  const flush = (): void => void controller.flushDraft();
  const onVisibility = (): void => {
    if (doc.visibilityState === 'hidden') flush();
  };
  doc.addEventListener('visibilitychange', onVisibility);
  view?.addEventListener('pagehide', flush);
  stops.push(() => {
    doc.removeEventListener('visibilitychange', onVisibility);
    view?.removeEventListener('pagehide', flush);
  });

  // Every input in the form reads it back; the form is drawn again only when the model asks.
  const onInput = (event: Event): void => {
    const form = event.target instanceof Element ? event.target.closest('form[data-form="compose"]') : null;
    if (form) controller.actions['compose.input']!(wrapElement(form), { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined });
  };
  formBox.addEventListener('input', onInput);
  formBox.addEventListener('change', onInput);
  stops.push(() => {
    formBox.removeEventListener('input', onInput);
    formBox.removeEventListener('change', onInput);
  });

  // Files dropped on the form are attached.
  const onDragOver = (event: DragEvent): void => {
    if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
  };
  const onDrop = (event: DragEvent): void => {
    const files = [...(event.dataTransfer?.files ?? [])];
    if (files.length === 0) return;
    event.preventDefault();
    void Promise.all(files.map(fileToAttachment)).then((list) => controller.attachFiles(list), () => undefined);
  };
  formBox.addEventListener('dragover', onDragOver);
  formBox.addEventListener('drop', onDrop);
  stops.push(() => {
    formBox.removeEventListener('dragover', onDragOver);
    formBox.removeEventListener('drop', onDrop);
  });

  // The outbox goes out again when the network is back and every 30 s.
  const retry = (): void => void controller.retryOutbox().catch(() => undefined);
  view?.addEventListener('online', retry);
  const every = setInterval(() => {
    if (controller.outbox.list().length > 0) retry();
  }, OUTBOX_RETRY_MS);
  stops.push(() => {
    view?.removeEventListener('online', retry);
    clearInterval(every);
  });

  if (contacts) stops.push(installRecipients(doc.documentElement, { suggest: (q, present) => contacts.suggest(q, present), getLocale: () => deps.texts().locale }));
  stops.push(installEditor(doc.documentElement, { t: (k, p) => deps.texts().t(k, p) }), installSignatureFields(doc.documentElement));
  draw();

  const hooks: MountedCompose['hooks'] = {
    composeTo: (recipients) => controller.composeTo(recipients),
    composeWithAttachment: (file) => {
      if (controller.getModel().fields !== null || !deps.defaultAccountId()) return false;
      void fileToAttachment(file).then((a) => controller.composeWithAttachment(a.filename, a), () => undefined);
      return true;
    },
    composeDraft: (draft) => controller.composeDraft(draft),
    composeMailto: (url) => controller.composeMailto(url),
  };
  return {
    controller,
    accountsChanged: () => {
      // The drafts and templates are read once the mail screen has its accounts.
      if (!libraryLoaded && deps.accounts().length > 0) {
        libraryLoaded = true;
        void controller.loadLibrary();
      }
      drawDrafts();
    },
    applySettings: (settings) => {
      settingsNow = settings;
    },
    hooks,
    stop() {
      for (const s of stops.splice(0)) s();
      barHost.dispose();
      draftsHost.dispose();
      formHost.dispose();
      bar.remove();
      formBox.remove();
    },
  };
}

// A hidden multiple-file input, used once per pick.
function pickFiles(doc: Document): Promise<OutgoingAttachment[]> {
  return new Promise((resolve, reject) => {
    const input = doc.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.hidden = true;
    input.addEventListener('change', () => {
      const files = [...(input.files ?? [])];
      input.remove();
      Promise.all(files.map(fileToAttachment)).then(resolve, reject);
    });
    input.addEventListener('cancel', () => {
      input.remove();
      resolve([]);
    });
    doc.body.append(input);
    input.click();
  });
}
