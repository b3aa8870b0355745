// The settings panel as escaped markup: the navigation column with its search and the main pane
// with the back button, the shown section and its saved or failed mark.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { NavGroup, SettingsVue } from './controller';
import type { SectionId } from './sections';

export interface PanelViewModel {
  vue: SettingsVue;
  query: string;
  nav: readonly NavGroup[];
  shown: SectionId | null;
  /** The shown section's content. */
  content: SafeHtml;
  savedSection: SectionId | null;
  saveFailedSection: SectionId | null;
  /** Grows with each failed write: the shown section's fields then show what is stored. */
  revision: number;
}

function navView(texts: Texts, model: PanelViewModel): SafeHtml {
  const groups = joinHtml(
    model.nav.map(
      (g) => html`<div class="settings-nav-group" data-role="settings-nav-group" data-group="${g.key}" role="group" aria-label="${g.label}"><h2 class="settings-nav-heading" aria-hidden="true">${g.label}</h2>${joinHtml(
        g.sections.map(
          (s) => html`<button type="button" class="settings-nav-item" data-action="settings.section" data-section="${s.id}" aria-current="${s.id === model.shown ? 'page' : 'false'}">${s.label}</button>`,
        ),
      )}</div>`,
    ),
  );
  const none = model.nav.length === 0 ? html`<p class="settings-nav-none" data-role="settings-nav-none" role="status">${texts.t('settings.nav.search.none')}</p>` : '';
  const search = texts.t('settings.nav.search');
  return html`<nav class="settings-nav" data-component="settings-nav" aria-label="${texts.t('settings.title')}"><h1 class="settings-title">${texts.t('settings.title')}</h1><input type="search" class="settings-nav-search" data-role="settings-nav-search" placeholder="${search}" aria-label="${search}" value="${model.query}" autocomplete="off" spellcheck="false">${groups}${none}</nav>`;
}

function statusView(texts: Texts, model: PanelViewModel): SafeHtml {
  if (model.shown !== null && model.saveFailedSection === model.shown) {
    return html`<p class="settings-status" data-role="settings-status" data-save-failed-section="${model.shown}" role="alert">${texts.t('settings.saveFailed')}</p>`;
  }
  const saved = model.shown !== null && model.savedSection === model.shown;
  return html`<p class="settings-status" data-role="settings-status"${saved ? html` data-saved-section="${model.shown!}"` : ''} role="status" aria-live="polite">${saved ? texts.t('settings.saved') : ''}</p>`;
}

export function settingsPanelView(texts: Texts, model: PanelViewModel): SafeHtml {
  const section = model.shown === null
    ? html`<p data-role="settings-empty">${texts.t('settings.empty')}</p>`
    : html`<section class="settings-section" data-section="${model.shown}" data-revision="${model.revision}" aria-labelledby="settings-section-title">${model.content}</section>`;
  return html`<div class="settings" data-component="settings" data-settings-vue="${model.vue}">${navView(texts, model)}<div class="settings-main" data-role="settings-main"><button type="button" class="settings-back" data-role="settings-back" data-action="settings.list">${texts.t('settings.back')}</button>${statusView(texts, model)}${section}</div></div>`;
}
