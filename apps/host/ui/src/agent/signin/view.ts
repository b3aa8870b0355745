// The sign-in screen as markup: a pure function of the gate's model and the translations.
import { html, type SafeHtml } from '../../html/index';
import type { GateModel } from './gate';
import type { SignInTextKey } from './texts';

export type Translate = (key: SignInTextKey) => string;

const STATUS_KEYS: Partial<Record<GateModel['status'], SignInTextKey>> = {
  checking: 'auth.status.checking',
  redirecting: 'auth.status.redirecting',
  exchanging: 'auth.status.exchanging',
};

export function signInScreen(model: GateModel, t: Translate): SafeHtml {
  const mark = html`<div class="auth-mark" aria-hidden="true">QUILLANE</div>`;
  if (model.status === 'signed-in') {
    const who = model.identity?.displayName || model.identity?.email || model.identity?.subject || '';
    return html`<section data-component="auth-screen" data-status="signed-in"><div class="auth-card">${mark}<p>${t('auth.session.signedInAs')} <strong>${who}</strong></p><button type="button" data-action="auth.logout">${t('auth.logout.button')}</button></div></section>`;
  }
  const statusKey = STATUS_KEYS[model.status];
  const busy = statusKey !== undefined;
  const locked = model.status === 'checking' || model.status === 'exchanging';
  const status = statusKey && html`<p data-role="auth-status" role="status"><span class="auth-spinner" aria-hidden="true"></span>${t(statusKey)}</p>`;
  const error = model.status === 'error' && html`<p data-role="auth-error" role="alert">${t(model.errorMessageKey ?? 'auth.error.generic')}</p>`;
  return html`<section data-component="auth-screen" data-status="${model.status}"><div class="auth-card"${busy ? html` aria-busy="true"` : ''}>${mark}<h1>${t('auth.title')}</h1><p>${t('auth.subtitle')}</p>${status}${error}<button type="button" data-action="auth.login"${locked ? html` disabled` : ''}>${t('auth.login.button')}</button><p>${t('auth.register.hint')}</p><p class="auth-notice">${t('auth.register.notice')}</p><button type="button" data-action="auth.register"${locked ? html` disabled` : ''}>${t('auth.register.button')}</button></div></section>`;
}

/** After drawing: the element to focus, or null (signed-out and error focus the login button). */
export function signInFocusTarget(model: GateModel): string | null {
  return model.status === 'signed-out' || model.status === 'error' ? '[data-action="auth.login"]:not([disabled])' : null;
}
