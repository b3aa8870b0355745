// The sign-in screen as markup: a pure function of the gate's model. Every text is escaped by
// the html layer; the screen's element answers `auth.login`, `auth.register` and `auth.logout`.
import type { GateModel } from '../agent/signin';
import { html, type SafeHtml } from '../html';
import { frenchSignInTexts, type SignInTranslate } from './texts';

const STATUS_KEYS = {
  checking: 'auth.status.checking',
  redirecting: 'auth.status.redirecting',
  exchanging: 'auth.status.exchanging',
} as const;

/** The name shown for a signed-in user: display name, else e-mail, else subject. */
export function signedInName(model: GateModel): string {
  const id = model.identity;
  return id?.displayName || id?.email || id?.subject || '';
}

function signedIn(model: GateModel, t: SignInTranslate): SafeHtml {
  return html`<p class="auth-session">${t('auth.session.signedInAs')} <strong>${signedInName(model)}</strong></p>
<button type="button" class="btn" data-action="auth.logout">${t('auth.logout.button')}</button>`;
}

function signInForm(model: GateModel, t: SignInTranslate): SafeHtml {
  const statusKey = model.status === 'checking' || model.status === 'redirecting' || model.status === 'exchanging' ? STATUS_KEYS[model.status] : null;
  const locked = model.status === 'checking' || model.status === 'exchanging';
  const disabled = locked ? html` disabled` : '';
  return html`<h1 class="auth-title">${t('auth.title')}</h1>
<p class="auth-subtitle">${t('auth.subtitle')}</p>
${statusKey && html`<p class="auth-status" data-role="auth-status" role="status"><span class="spinner" aria-hidden="true"></span>${t(statusKey)}</p>`}
${model.status === 'error' && html`<p class="auth-error" data-role="auth-error" role="alert">${t(model.errorMessageKey ?? 'auth.error.generic')}</p>`}
<button type="button" class="btn btn-primary" data-action="auth.login"${disabled}>${t('auth.login.button')}</button>
<p class="auth-register-hint">${t('auth.register.hint')}</p>
<p class="auth-register-notice">${t('auth.register.notice')}</p>
<button type="button" class="btn" data-action="auth.register"${disabled}>${t('auth.register.button')}</button>`;
}

/** The whole screen for one model. Never fails. */
export function authScreenView(model: GateModel, t: SignInTranslate = frenchSignInTexts): SafeHtml {
  const busy = model.status === 'checking' || model.status === 'redirecting' || model.status === 'exchanging';
  return html`<section class="auth-screen" data-component="auth-screen" data-status="${model.status}">
<div class="auth-card" aria-busy="${busy ? 'true' : 'false'}">
<div class="auth-mark" aria-hidden="true">QUILLANE</div>
${model.status === 'signed-in' ? signedIn(model, t) : signInForm(model, t)}
</div>
</section>`;
}
