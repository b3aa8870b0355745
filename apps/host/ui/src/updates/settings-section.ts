// The Updates section of the settings: the installed version, the channel and automatic install,
// the controller's status with its check and install buttons, refusals at exit and the privacy
// note. Shown only when an update controller exists.
import type { Texts } from '../frame/texts-type';
import { html, type SafeHtml } from '../html';
import { updateChannel } from '../settings/normalise';
import type { SectionApi, SectionFactory } from '../settings/panel/registry';
import { checkbox, sectionTitle, select } from '../settings/sections/fields';
import type { UpdateController, UpdateState } from './client';
import { APP_VERSION, SUPPORT_ADDRESS } from './version';

/** What the section is given through the panel's services. */
export interface UpdatesServices {
  controller: UpdateController;
  /** The last answer of the beta log upload ("not-signed-in", "failed", ...), or null. */
  betaStatus?: () => string | null;
  /** Brings the mail view forward, where a prepared message waits in its composer. */
  showMail?: () => void;
}

export interface ExitRefusalRecord {
  consecutive: number;
  version: string;
  cause: string;
  at: number;
}

export function readRefusalRecord(value: unknown): ExitRefusalRecord | null {
  if (typeof value !== 'object' || value === null) return null;
  const r = value as Record<string, unknown>;
  if (typeof r['consecutive'] !== 'number' || r['consecutive'] < 1 || typeof r['at'] !== 'number') return null;
  return { consecutive: r['consecutive'], version: typeof r['version'] === 'string' ? r['version'] : '', cause: typeof r['cause'] === 'string' ? r['cause'] : '', at: r['at'] };
}

export function exitRefusedSettingsText(texts: Texts, refusal: ExitRefusalRecord): string {
  let date = '';
  try {
    date = new Intl.DateTimeFormat(texts.locale, { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(refusal.at * 1000));
  } catch {
    date = new Date(refusal.at * 1000).toISOString();
  }
  const cause = refusal.cause === 'refused' || refusal.cause === 'malformed' ? refusal.cause : 'unreachable';
  return texts.t('update.exitRefused.settings', { date, version: refusal.version, cause: texts.t(`update.exitRefused.cause.${cause}`), count: refusal.consecutive });
}

function statusView(texts: Texts, state: UpdateState, canInstall: boolean, checked: boolean, installError: string | null): SafeHtml {
  if (state.managedBy) {
    return html`<p data-role="settings-updates-status">${texts.t(state.managedBy === 'flatpak' ? 'settings.updates.managed.flatpak' : 'settings.updates.managed.system')}</p>`;
  }
  if (canInstall && state.status === 'ready') {
    const error = installError ? html`<p class="settings-problem" role="alert" data-role="settings-updates-install-error">${installError}</p>` : '';
    return html`<p data-role="settings-updates-status" role="status">${texts.t('settings.updates.status.ready', { version: state.version ?? '' })}</p><button type="button" data-action="settings.updates.install">${texts.t('settings.updates.install')}</button>${error}`;
  }
  const checking = state.status === 'checking';
  const line = checking ? texts.t('settings.updates.status.checking')
    : state.status === 'error' ? texts.t(canInstall ? 'settings.updates.status.failed' : 'settings.updates.status.error')
    : state.status === 'ready' ? texts.t('settings.updates.status.available', { version: state.version ?? '' })
    : checked ? texts.t('settings.updates.status.upToDate') : '';
  return html`<button type="button" data-action="settings.updates.check"${checking ? html` disabled aria-busy="true"` : ''}>${texts.t('settings.updates.check')}</button><p data-role="settings-updates-status" role="status" aria-live="polite">${line}</p>`;
}

function services(api: SectionApi): UpdatesServices | null {
  const s = api.deps.services?.['updates'];
  return typeof s === 'object' && s !== null && 'controller' in s ? (s as UpdatesServices) : null;
}

export const updatesSection: SectionFactory = (api) => {
  let refusal: ExitRefusalRecord | null = null;
  let checked = false;
  let installError: string | null = null;
  let feedbackRefused = false;
  const stopListening = services(api)?.controller.subscribe(() => api.redraw()) ?? (() => undefined);
  return {
    id: 'updates',
    visible: () => services(api) !== null,
    async load() {
      try {
        refusal = readRefusalRecord(await api.deps.invoke?.('update_exit_refusals'));
      } catch {
        refusal = null;
      }
      api.redraw();
    },
    view: ({ texts, settings }) => {
      const s = services(api);
      if (!s) return html`${sectionTitle(texts, 'settings.updates.title')}<p>${texts.t('settings.updates.unconfigured')}</p>`;
      const { controller } = s;
      const state = controller.getState();
      const canInstall = controller.canInstall();
      const u = settings['updates'] ?? {};
      const beta = s.betaStatus?.() ?? null;
      const upload = beta === 'not-signed-in' || beta === 'failed'
        ? html`<p class="settings-note" data-role="settings-updates-beta-upload">${texts.t(beta === 'failed' ? 'settings.updates.betaUpload.failed' : 'settings.updates.betaUpload.notSignedIn')}</p>`
        : '';
      return html`${sectionTitle(texts, 'settings.updates.title')}<p>${texts.t('settings.updates.currentVersion', { version: controller.currentVersion })}</p>
<form class="settings-form" data-form="settings.updates" data-submit-on-change>${select(texts, 'channel', 'settings.updates.channel', [
        { value: 'stable', label: texts.t('settings.updates.channel.stable') },
        { value: 'beta', label: texts.t('settings.updates.channel.beta') },
      ], updateChannel(u['channel']), { help: texts.t('settings.updates.channel.help') })}${canInstall ? checkbox(texts, 'autoInstall', 'settings.updates.autoInstall', u['autoInstall'] !== false) : ''}</form>
<p class="settings-note">${texts.t('settings.updates.betaDiagnostics')}</p>${upload}
<div class="settings-actions" data-role="settings-updates">${statusView(texts, state, canInstall, checked, installError)}</div>
${refusal ? html`<p class="settings-note" data-role="settings-updates-exit-refused">${exitRefusedSettingsText(texts, refusal)}</p>` : ''}
<p class="settings-help">${texts.t('settings.updates.privacy')}</p><button type="button" data-action="app.feedback.open">${texts.t('feedback.open')}</button><p data-role="feedback-outcome" role="status">${feedbackRefused ? texts.t('feedback.outcome.noAccount', { address: SUPPORT_ADDRESS }) : ''}</p>`;
    },
    actions: {
      'settings.updates': async (form) => {
        const controller = services(api)?.controller;
        const channel = form.getFormFieldValue('channel') === 'beta' ? 'beta' : 'stable';
        const patch: Record<string, unknown> = { channel };
        const auto = form.getFormFieldValue('autoInstall');
        if (controller?.canInstall() && typeof auto === 'boolean') patch['autoInstall'] = auto;
        await api.write('updates', { updates: patch });
      },
      'settings.updates.check': async () => {
        const controller = services(api)?.controller;
        if (!controller || controller.getState().status === 'checking') return;
        await controller.check();
        checked = true;
        api.redraw();
      },
      'app.feedback.open': () => {
        const t = api.deps.texts();
        const params = { version: APP_VERSION, address: SUPPORT_ADDRESS };
        feedbackRefused = !api.deps.hooks.composeDraft({ to: [SUPPORT_ADDRESS], subject: t.t('feedback.mailSubject', params), body: t.t('feedback.mailBody', params), attachments: [] });
        api.redraw();
        // The composer lives in the mail view: left behind the settings, the message would wait unseen.
        if (!feedbackRefused) services(api)?.showMail?.();
      },
      'settings.updates.install': async () => {
        installError = null;
        try {
          await services(api)?.controller.install();
        } catch (error) {
          installError = typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
        }
        api.redraw();
      },
    },
    stop: stopListening,
  };
};
