// The session banner: an expired identity session, until the user hides it. Escaped markup.
import { html, type SafeHtml } from '../html';
import type { Texts } from './texts-type';

/** The summary the boot keeps after a successful identity sign-in. */
export interface SessionInfo {
  /** The identity's e-mail, else its display name. */
  label: string;
  /** True when the stored session had expired. */
  expired: boolean;
  /** Signs out through the gate and reloads the page. */
  deconnecter(): Promise<void>;
}

/** Empty unless the session has expired and the banner was not hidden. */
export function sessionBannerView(texts: Texts, session: SessionInfo | null | undefined, dismissed: boolean): SafeHtml {
  if (!session?.expired || dismissed) return html``;
  return html`<div class="app-banner" data-role="session-expired" role="status"><span>${texts.t('settings.brelloc.expired')}</span> <button type="button" data-action="session.reconnect">${texts.t('settings.brelloc.reconnect')}</button> <button type="button" data-action="session.dismiss">${texts.t('app.session.dismiss')}</button></div>`;
}
