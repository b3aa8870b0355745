// The start script's work, from the first moment and independent of the bundle: the update
// banner, the desktop's colours at load and on focus, and the launch confirmation.
import { bannerMarkup, DISMISS_ID, RESTART_ID, stateForEvent, type BannerState } from './banner';
import type { PageBridge } from './bridge';
import { accentSheet, readAccent, readTheme, themeSheet } from './colours';
import { BUNDLE_LOADED_EVENT, bundleLoaded } from './loaded';

export const CONFIRM_DELAY_MS = 3000;

const UPDATE_EVENTS = ['quillane://update-downloading', 'quillane://update-ready', 'quillane://update-error'];

function ignore(): void {}

// A constructed sheet rewritten in place; identical text is not applied again.
class Sheet {
  private current = '';
  readonly sheet = new CSSStyleSheet();
  set(text: string): void {
    if (text === this.current) return;
    this.current = text;
    this.sheet.replaceSync(text);
  }
}

export function showBanner(doc: Document, bridge: PageBridge, state: BannerState): void {
  const banner = doc.getElementById('update-banner');
  if (!banner) return;
  banner.innerHTML = bannerMarkup(state);
  banner.hidden = state.kind === 'none';
  doc.getElementById(DISMISS_ID)?.addEventListener('click', () => showBanner(doc, bridge, { kind: 'none' }));
  doc.getElementById(RESTART_ID)?.addEventListener('click', () => {
    bridge.invoke('restart_now').catch(() => showBanner(doc, bridge, { kind: 'error' }));
  });
}

export function start(w: Window, bridge: PageBridge): void {
  const doc = w.document;

  for (const name of UPDATE_EVENTS) {
    bridge
      .listen(name, (e) => {
        const state = stateForEvent(name, e.payload);
        if (state) showBanner(doc, bridge, state);
      })
      .catch(ignore);
  }

  const accent = new Sheet();
  doc.adoptedStyleSheets = [...doc.adoptedStyleSheets, accent.sheet];
  const applyAccent = (value: unknown): void => accent.set(accentSheet(readAccent(value)));
  const readAccentNow = (): void => {
    bridge.invoke('accent_couleur').then(applyAccent, ignore);
  };
  bridge.listen('quillane://accent', (e) => applyAccent(e.payload)).catch(ignore);
  readAccentNow();
  w.addEventListener('focus', readAccentNow);

  const theme = new Sheet();
  doc.adoptedStyleSheets = [...doc.adoptedStyleSheets, theme.sheet];
  const readThemeNow = (): void => {
    bridge.invoke('fonds_couleurs').then((value) => theme.set(themeSheet(readTheme(value))), ignore);
  };
  readThemeNow();
  w.addEventListener('focus', readThemeNow);

  const confirm = (): void => {
    bridge.invoke('confirm_update_healthy').catch(ignore);
  };
  const afterDelay = (): void => {
    if (bundleLoaded(w)) confirm();
    else w.addEventListener(BUNDLE_LOADED_EVENT, confirm, { once: true });
  };
  const armTimer = (): void => {
    w.setTimeout(afterDelay, CONFIRM_DELAY_MS);
  };
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', armTimer, { once: true });
  else armTimer();
}
