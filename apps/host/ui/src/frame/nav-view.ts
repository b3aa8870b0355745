// The navigation rail as escaped markup.
import { html, joinHtml, type SafeHtml } from '../html';
import { badgeText, type PanelDefinition, type PanelId } from './panels';
import type { Texts } from './texts-type';

const ICONS: Record<PanelId, SafeHtml> = {
  mail: html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><rect x="2.5" y="4.5" width="15" height="11" rx="2" fill="none" stroke="currentColor"/><path d="M3 5.5l7 5.5 7-5.5" fill="none" stroke="currentColor"/></svg>`,
  contacts: html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><circle cx="10" cy="7" r="3.5" fill="none" stroke="currentColor"/><path d="M3.5 17c1-3.5 3.5-5 6.5-5s5.5 1.5 6.5 5" fill="none" stroke="currentColor"/></svg>`,
  agenda: html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><rect x="3" y="4.5" width="14" height="12" rx="2" fill="none" stroke="currentColor"/><path d="M3 8.5h14M7 3v3M13 3v3" stroke="currentColor"/></svg>`,
  tasks: html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><rect x="3.5" y="3.5" width="13" height="13" rx="3" fill="none" stroke="currentColor"/><path d="M7 10l2 2 4-4.5" fill="none" stroke="currentColor"/></svg>`,
  notes: html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><path d="M5 3.5h7l3 3v10H5z" fill="none" stroke="currentColor"/><path d="M7.5 9.5h5M7.5 12.5h5" stroke="currentColor"/></svg>`,
  feeds: html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><path d="M4 4.5a11.5 11.5 0 0111.5 11.5M4 9a7 7 0 017 7" fill="none" stroke="currentColor"/><circle cx="5" cy="15" r="1.3" fill="currentColor"/></svg>`,
  settings: html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><circle cx="10" cy="10" r="2.6" fill="none" stroke="currentColor"/><path d="M10 2.5v2.3M10 15.2v2.3M2.5 10h2.3M15.2 10h2.3M4.7 4.7l1.6 1.6M13.7 13.7l1.6 1.6M4.7 15.3l1.6-1.6M13.7 6.3l1.6-1.6" stroke="currentColor"/></svg>`,
  addons: html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><rect x="3.5" y="3.5" width="5.5" height="5.5" rx="1.2" fill="none" stroke="currentColor"/><rect x="11" y="3.5" width="5.5" height="5.5" rx="1.2" fill="none" stroke="currentColor"/><rect x="3.5" y="11" width="5.5" height="5.5" rx="1.2" fill="none" stroke="currentColor"/><rect x="11" y="11" width="5.5" height="5.5" rx="1.2" fill="none" stroke="currentColor"/></svg>`,
  validation: html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><path d="M10 2.5l6 2.5v4.5c0 4-2.7 6.6-6 8-3.3-1.4-6-4-6-8V5z" fill="none" stroke="currentColor"/><path d="M7 10l2 2 4-4" fill="none" stroke="currentColor"/></svg>`,
};

const HELP_ICON = html`<svg viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><circle cx="10" cy="10" r="7.5" fill="none" stroke="currentColor"/><path d="M7.8 8a2.3 2.3 0 114 1.6c-.9.7-1.8 1.2-1.8 2.4" fill="none" stroke="currentColor"/><circle cx="10" cy="14.6" r=".9" fill="currentColor"/></svg>`;

export interface NavModel {
  panels: readonly PanelDefinition[];
  active: PanelId;
  badges: Partial<Record<PanelId, number>>;
  helpOpen: boolean;
}

function navButton(texts: Texts, panel: PanelDefinition, model: NavModel): SafeHtml {
  const title = texts.t(panel.titleKey);
  const count = model.badges[panel.id] ?? 0;
  const shown = badgeText(count, texts.locale);
  const badge = shown && panel.badgeLabelKey
    ? html`<span class="app-nav-badge" aria-hidden="true">${shown}</span><span class="ql-visually-hidden">${texts.plural(panel.badgeLabelKey, count)}</span>`
    : '';
  return html`<button type="button" class="app-nav-item" data-action="app.panel" data-panel="${panel.id}"${panel.bottom ? html` data-nav-bottom` : ''}${model.active === panel.id ? html` aria-current="page"` : ''} aria-label="${title}" data-tooltip="${title}">${ICONS[panel.id]}<span class="app-nav-label">${title}</span>${badge}</button>`;
}

export function navView(texts: Texts, model: NavModel): SafeHtml {
  const buttons = joinHtml(model.panels.map((p) => navButton(texts, p, model)));
  const help = texts.t('help.toggle.label');
  const rail = html`<nav data-component="app-nav" aria-label="${texts.t('app.nav.label')}">${buttons}<button type="button" class="app-nav-item" data-action="app.help.toggle" aria-label="${help}" data-tooltip="${help}" aria-pressed="${String(model.helpOpen)}">${HELP_ICON}</button></nav>`;
  const active = model.panels.find((p) => p.id === model.active);
  return model.helpOpen && active ? html`${rail}${helpRegionView(texts, active)}` : rail;
}

/** The contextual help of the active panel, beside the rail while help is open; its answers come with the assistant. */
export function helpRegionView(texts: Texts, panel: PanelDefinition): SafeHtml {
  const title = texts.t(panel.titleKey);
  return html`<aside class="app-help" data-role="contextual-help" data-panel="${panel.id}" aria-label="${texts.t('help.region.label', { panel: title })}"><h2>${texts.t('help.region.label', { panel: title })}</h2><p>${texts.t('help.region.empty')}</p></aside>`;
}

/** The other panels' view while their area is not part of this version: a clear empty state. */
export function emptyPanelView(texts: Texts, panel: PanelDefinition): SafeHtml {
  const title = texts.t(panel.titleKey);
  return html`<section class="app-panel-empty" data-panel="${panel.id}" aria-labelledby="app-panel-title"><h1 id="app-panel-title">${title}</h1><p data-role="panel-empty">${texts.t('app.panel.empty', { panel: title })}</p></section>`;
}
