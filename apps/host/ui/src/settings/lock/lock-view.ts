// The unlock form as escaped markup.
import type { Texts } from '../../frame/texts-type';
import { html } from '../../html';

export interface UnlockFormState {
  pending: boolean;
  wrong: boolean;
  /** Whole seconds until the next attempt is accepted, 0 when none is blocked. */
  waitSeconds: number;
}

export function unlockFormView(texts: Texts, state: UnlockFormState) {
  const blocked = state.waitSeconds > 0;
  const disabled = blocked || state.pending;
  const lines = [state.wrong ? texts.t('app.lock.error.wrong') : '', blocked ? texts.t('app.lock.error.throttled', { seconds: state.waitSeconds }) : ''].filter((l) => l !== '').join(' ');
  return html`<form class="settings-lock" data-component="app-lock" data-form="app.unlock" role="dialog" aria-modal="true" aria-labelledby="app-lock-title" aria-describedby="app-lock-prompt"${state.pending ? html` aria-busy="true"` : ''}>
<h1 id="app-lock-title">${texts.t('app.lock.title')}</h1>
<p id="app-lock-prompt">${texts.t('app.lock.prompt')}</p>
<label for="app-lock-code">${texts.t('app.lock.code')}</label>
<input type="password" id="app-lock-code" name="code" autocomplete="off" autocorrect="off" autocapitalize="off" spellcheck="false"${disabled ? html` disabled` : ''}>
<p class="settings-lock-error" data-role="app-lock-error" role="alert">${lines}</p>
<button type="submit"${disabled ? html` disabled` : ''}>${texts.t('app.lock.unlock')}</button>
</form>`;
}
