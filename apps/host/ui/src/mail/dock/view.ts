// The dock's markup: splitter, tab list, overflow menu, commands, placement buttons and the tab
// panels. Which tab is selected and where the dock sits are the layout's (it marks them on the
// live document); the first tab is selected as drawn.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { DockTab } from './tabs';

export interface DockCommand {
  readonly action: string;
  readonly label: string;
  readonly data?: Readonly<Record<string, string>>;
}

export function dockView(texts: Texts, messageId: string, tabs: readonly DockTab[], commands: readonly DockCommand[]): SafeHtml {
  if (tabs.length === 0 && commands.length === 0) return html``;
  const id = (kind: 'tab' | 'panel', tab: string): string => `dock-${kind}-${messageId}-${tab}`;
  const buttons = tabs.map((t, i) => html`<button type="button" role="tab" class="ql-dock-tab" data-dock-tab="${t.id}" id="${id('tab', t.id)}" aria-controls="${id('panel', t.id)}" aria-selected="${i === 0 ? 'true' : 'false'}" tabindex="${i === 0 ? '0' : '-1'}" title="${texts.t(t.title)}">${texts.t(t.title)}${t.count > 0 ? html` <span class="ql-dock-count" data-role="dock-count">${t.count}</span>` : ''}</button>`);
  const panels = tabs.map((t, i) => html`<div role="tabpanel" class="ql-dock-tabpanel" data-dock-tab="${t.id}" id="${id('panel', t.id)}" aria-labelledby="${id('tab', t.id)}"${i === 0 ? '' : html` hidden`}>${t.content}</div>`);
  const commandButtons = commands.map((c) => html`<button type="button" class="message-action" data-action="${c.action}" data-message-id="${messageId}"${joinHtml(Object.entries(c.data ?? {}).map(([k, v]) => html` ${k}="${v}"`))}>${texts.t(c.label)}</button>`);
  // The placement buttons show a sign; their name is the label and the tooltip.
  const place = (action: string, key: string, sign: string): SafeHtml => html`<button type="button" class="ql-dock-place" data-dock-action="${action}" aria-pressed="false" aria-label="${texts.t(key)}" title="${texts.t(key)}"><span aria-hidden="true">${sign}</span></button>`;
  return html`<div class="ql-dock" data-layout="dock" data-message-id="${messageId}"><div class="ql-splitter" data-role="pane-splitter" data-pane="dock" role="separator" tabindex="0" aria-label="${texts.t('readingPane.dock.splitter')}"></div><section class="ql-dock-panel" data-role="dock-panel" aria-label="${texts.t('readingPane.dock.label')}"><div class="ql-dock-head"><div class="ql-dock-tabs" data-role="dock-tabs" role="tablist" aria-label="${texts.t('readingPane.dock.label')}">${joinHtml(buttons)}</div><details class="ql-dock-overflow" data-role="dock-overflow" hidden><summary aria-label="${texts.t('readingPane.action.more')}">…</summary><div data-role="dock-overflow-list"></div></details><div class="ql-dock-commands" data-role="dock-commands">${joinHtml(commandButtons)}</div>${place('side', 'readingPane.dock.side', '◨')}${place('min', 'readingPane.dock.min', '▁')}${place('max', 'readingPane.dock.max', '▢')}</div><div class="ql-dock-body" data-role="dock-body">${joinHtml(panels)}</div></section></div>`;
}
