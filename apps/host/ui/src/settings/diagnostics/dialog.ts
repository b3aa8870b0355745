// The diagnostics dialog: the redacted log shown before anything leaves, saved as a file, offered
// to the page's own report endpoint, else prepared as a mail to support. Opened by any click on
// `app.diagnostics.open` inside #app and drawn inside #app; Escape or "Fermer" closes it and gives
// the keyboard back to the control that opened it. Main thread only.
import type { Texts } from '../../frame/texts-type';
import { html, type SafeHtml } from '../../html';
import { createViewHost } from '../../view';
import type { SavedFile, ShellInvoke } from '../panel/registry';
import { buildReport, endpointText, redactAddresses, reportFileName } from './report';

export type DiagnosticsOutcome = 'saved' | 'sent' | 'noAccount' | null;

export interface DiagnosticsState {
  log: string | null;
  comment: string;
  outcome: DiagnosticsOutcome;
}

export interface MailDraft {
  to: string[];
  subject: string;
  body: string;
  attachments: File[];
}

export interface DiagnosticsDeps {
  app: HTMLElement;
  texts: () => Texts;
  invoke?: ShellInvoke | undefined;
  saveFile: (file: SavedFile) => Promise<boolean>;
  /** Hands a mail to the compose screen; false when no mailbox can take it. */
  composeMail: (draft: MailDraft) => boolean;
  /** Shows the mail panel once a mail was accepted. */
  showMail?: () => void;
  product: string;
  version: string;
  supportAddress: string;
  fetch?: typeof fetch;
  now?: () => Date;
}

export function diagnosticsView(texts: Texts, state: DiagnosticsState, address: string): SafeHtml {
  const preview = state.log === null ? texts.t('diagnostics.loading') : state.log === '' ? texts.t('diagnostics.empty') : state.log;
  const outcome = state.outcome ? html`<p class="diagnostics-outcome" data-role="diagnostics-outcome" role="status">${texts.t(`diagnostics.outcome.${state.outcome}`)}</p>` : '';
  return html`<div class="diagnostics-dialog" data-role="diagnostics-dialog" role="dialog" aria-modal="true" aria-labelledby="diagnostics-title">
<h2 id="diagnostics-title">${texts.t('diagnostics.title')}</h2><p>${texts.t('diagnostics.intro')}</p>
<label for="diagnostics-comment">${texts.t('diagnostics.comment')}</label><textarea id="diagnostics-comment" name="comment" rows="3" data-role="diagnostics-comment">${state.comment}</textarea>
<h3 id="diagnostics-preview-title">${texts.t('diagnostics.preview')}</h3><pre class="diagnostics-preview" data-role="diagnostics-preview" tabindex="0" aria-labelledby="diagnostics-preview-title">${preview}</pre>
<div class="settings-actions"><button type="button" data-role="diagnostics-compose">${texts.t('diagnostics.compose', { address })}</button><button type="button" data-role="diagnostics-save">${texts.t('diagnostics.save')}</button><button type="button" data-role="diagnostics-close">${texts.t('diagnostics.close')}</button></div>${outcome}</div>`;
}

export function startDiagnosticsDialog(deps: DiagnosticsDeps): () => void {
  const { app } = deps;
  const doc = app.ownerDocument;
  const view = doc.defaultView!;
  const now = deps.now ?? (() => new Date());
  let layer: HTMLElement | null = null;
  let host: ReturnType<typeof createViewHost> | null = null;
  let state: DiagnosticsState = { log: null, comment: '', outcome: null };
  let opener: Element | null = null;

  const draw = (): void => host?.render(diagnosticsView(deps.texts(), state, deps.supportAddress));
  const set = (patch: Partial<DiagnosticsState>): void => {
    state = { ...state, ...patch };
    draw();
  };
  const report = (): { name: string; file: File; text: string } => {
    const at = now();
    const text = buildReport({ product: deps.product, version: deps.version, userAgent: view.navigator.userAgent, locale: deps.texts().locale, now: at, log: state.log ?? '' });
    const name = reportFileName(deps.product, at);
    return { name, text, file: new File([text], name, { type: 'text/plain' }) };
  };
  const close = (): void => {
    if (!layer) return;
    host?.dispose();
    layer.remove();
    layer = null;
    host = null;
    if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
  };
  const post = async (body: unknown): Promise<number> => {
    const f = deps.fetch ?? view.fetch.bind(view);
    const r = await f('/__beta/signaler', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
    return r.status;
  };
  const compose = async (): Promise<void> => {
    const { name, file, text } = report();
    try {
      if ((await post({})) === 400) {
        const status = await post({
          type: 'diagnostic',
          texte: endpointText(state.comment, text),
          url: view.location.href,
          ecran: `${view.screen.width}x${view.screen.height} @${view.devicePixelRatio}`,
          navigateur: view.navigator.userAgent,
          erreurs: [],
          capture: null,
        });
        if (status === 201) return set({ outcome: 'sent' });
      }
    } catch {
      // No endpoint here: the mail below.
    }
    const t = deps.texts();
    const body = `${state.comment}${state.comment ? '\n\n' : ''}${t.t('diagnostics.mailBody', { file: name, version: deps.version })}`;
    const accepted = deps.composeMail({ to: [deps.supportAddress], subject: t.t('diagnostics.mailSubject', { version: deps.version }), body, attachments: [file] });
    if (accepted) {
      close();
      deps.showMail?.();
    } else set({ outcome: 'noAccount' });
  };
  const save = async (): Promise<void> => {
    const { name, text } = report();
    try {
      if (await deps.saveFile({ name, type: 'text/plain', bytes: new TextEncoder().encode(text) })) set({ outcome: 'saved' });
    } catch {
      // The dialog stays; the user may try again.
    }
  };
  const open = (from: Element): void => {
    if (layer) return;
    opener = from;
    state = { log: null, comment: '', outcome: null };
    layer = doc.createElement('div');
    layer.className = 'diagnostics-layer';
    // Inside #app, where the frame's modal guard holds the keyboard in it and makes the page inert.
    app.append(layer);
    host = createViewHost(layer);
    draw();
    layer.querySelector<HTMLTextAreaElement>('[data-role="diagnostics-comment"]')?.focus();
    layer.addEventListener('input', (event) => {
      if (event.target instanceof HTMLTextAreaElement) state = { ...state, comment: event.target.value };
    });
    layer.addEventListener('click', (event) => {
      const role = event.target instanceof Element ? event.target.closest('[data-role]')?.getAttribute('data-role') : null;
      if (role === 'diagnostics-close') close();
      else if (role === 'diagnostics-save') void save();
      else if (role === 'diagnostics-compose') void compose();
    });
    layer.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') {
        event.stopPropagation();
        close();
      }
    });
    void (async () => {
      let log = '';
      try {
        const text = deps.invoke ? await deps.invoke('read_diagnostic_log') : '';
        log = typeof text === 'string' ? redactAddresses(text) : '';
      } catch {
        log = '';
      }
      if (layer) set({ log });
    })();
  };
  const onClick = (event: Event): void => {
    const from = event.target instanceof Element ? event.target.closest('[data-action="app.diagnostics.open"]') : null;
    if (from && app.contains(from)) {
      event.preventDefault();
      open(from);
    }
  };
  app.addEventListener('click', onClick);
  return () => {
    app.removeEventListener('click', onClick);
    close();
  };
}
