// The banner strip above the mail view: the frame's own banners and the mail area's, in one order.
// Each banner is present with `hidden` while it has nothing to say.
import { html, joinHtml, type SafeHtml } from '../html';
import { mailBannerContent, type BannerState } from '../mail/mail-view';
import type { FrameBannerState } from './frame-banners';
import { pauseBannerView } from './pause';
import type { Texts } from './texts-type';
import { exitRefusedText } from './update-banners';

function banner(role: string, ariaRole: string | null, content: SafeHtml | string): SafeHtml {
  const shown = typeof content === 'string' ? content !== '' : content.html !== '';
  return html`<div class="app-banner" data-role="${role}"${ariaRole ? html` role="${ariaRole}"` : ''}${shown ? '' : html` hidden`}>${content}</div>`;
}

export function bannersView(texts: Texts, state: BannerState, frame: FrameBannerState): SafeHtml {
  const mail = mailBannerContent(texts, state);
  return joinHtml([
    banner('local-agent-unavailable', 'alert', mail.localAgent),
    banner('unsupported-version', 'status', frame.unsupported ? texts.t('update.unsupported.message') : ''),
    banner('update-exit-refused', 'status', frame.exitRefused ? exitRefusedText(texts, frame.exitRefused) : ''),
    banner('account-offline', 'status', mail.offline),
    banner('notifications-paused', 'status', pauseBannerView(texts, frame.pause)),
    banner('pending-actions', null, mail.pending),
  ]);
}
