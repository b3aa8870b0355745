// The settings panel in its container: drawn once per frame, clicks and submits routed to the
// controller, the navigation search, forms that submit on change, the pane scrolled to the top
// when another section shows, and focus kept on something visible. Main thread only.
import { installActionTable } from '../../actions';
import type { Texts } from '../../frame/texts-type';
import { html } from '../../html';
import { createViewHost } from '../../view';
import type { SettingsPanel } from './controller';
import { settingsPanelView } from './view';

const SEARCH = '[data-role="settings-nav-search"]';

function visible(el: Element | null): el is HTMLElement {
  return el instanceof HTMLElement && el.isConnected && !el.closest('[hidden]') && el.getClientRects().length > 0;
}

export interface MountedPanel {
  /** Draws again (after a change of language). */
  redraw(): void;
  stop(): void;
}

export function mountSettingsPanel(container: HTMLElement, panel: SettingsPanel, texts: () => Texts): MountedPanel {
  const host = createViewHost(container);
  const doc = container.ownerDocument;
  let switches = -1;
  const draw = (): void => {
    const model = panel.getModel();
    const t = texts();
    const shown = panel.shownSection();
    let content = html``;
    try {
      content = shown ? shown.view(panel.sectionContext(t)) : content;
    } catch {
      // A section that cannot draw shows nothing rather than stopping the panel.
    }
    const hadFocus = doc.activeElement;
    const focusInside = hadFocus instanceof HTMLElement && container.contains(hadFocus);
    host.render(settingsPanelView(t, {
      vue: model.vue,
      query: model.query,
      nav: panel.nav(t),
      shown: shown?.id ?? null,
      content,
      savedSection: model.savedSection,
      saveFailedSection: model.saveFailedSection,
      revision: model.saveFailures,
    }));
    if (model.switches !== switches) {
      switches = model.switches;
      const main = container.querySelector('[data-role="settings-main"]');
      if (main) main.scrollTop = 0;
    }
    // A redrawn control got its focus back from the view host; focus that the switch hid goes to
    // the chosen section's button or to the back button.
    const now = doc.activeElement;
    const lost = focusInside && !(now instanceof HTMLElement && container.contains(now) && visible(now));
    if (lost) {
      const target = model.vue === 'liste'
        ? container.querySelector(`[data-action="settings.section"][aria-current="page"]`)
        : container.querySelector('[data-role="settings-back"]');
      const fallback = container.querySelector(`[data-role="settings-main"] h2`) ?? container.querySelector(SEARCH);
      if (visible(target)) target.focus();
      else if (fallback instanceof HTMLElement) {
        if (!fallback.hasAttribute('tabindex')) fallback.setAttribute('tabindex', '-1');
        fallback.focus();
      }
    }
  };
  const stops: Array<() => void> = [];
  stops.push(panel.subscribe(() => host.scheduleRender(draw)));
  stops.push(installActionTable(container, panel.actions));
  const onInput = (event: Event): void => {
    const field = event.target;
    if (field instanceof HTMLInputElement && field.matches(SEARCH)) panel.searchNav(field.value);
  };
  const onKey = (event: KeyboardEvent): void => {
    const field = event.target;
    if (event.key === 'Enter' && field instanceof HTMLInputElement && field.matches(SEARCH)) {
      event.preventDefault();
      panel.searchNav(field.value, true);
    }
  };
  // Choices take effect at once: a form marked so submits itself on every change.
  const onChange = (event: Event): void => {
    const field = event.target;
    if (!(field instanceof Element) || field.matches(SEARCH)) return;
    const form = field.closest('form[data-submit-on-change]');
    if (form instanceof HTMLFormElement && container.contains(form)) form.requestSubmit();
  };
  container.addEventListener('input', onInput);
  container.addEventListener('keydown', onKey);
  container.addEventListener('change', onChange);
  stops.push(() => {
    container.removeEventListener('input', onInput);
    container.removeEventListener('keydown', onKey);
    container.removeEventListener('change', onChange);
  });
  host.scheduleRender(draw);
  return {
    redraw: () => host.scheduleRender(draw),
    stop() {
      for (const s of stops.splice(0)) s();
      host.dispose();
    },
  };
}
