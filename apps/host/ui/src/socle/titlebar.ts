import { html, joinHtml, type SafeHtml } from '../html';
import { morphInnerHtml } from '../morph';
import type { Platform } from './platform';
import type { Translate } from './texts';
import { warnOutsideApp } from './warn';

// The title bar of the undecorated window: three groups of items and, outside macOS, the window
// buttons on the right.

export interface TitlebarItem {
  readonly side: 'left' | 'center' | 'right';
  readonly action: string;
  readonly label: string;
  /** The icon, as safe markup (a static `html` template of the application). */
  readonly icon?: SafeHtml;
  readonly shortcut?: string;
  readonly variant?: string;
  readonly pressed?: boolean;
  readonly current?: boolean;
  readonly disabled?: boolean;
  readonly order?: number;
  readonly showLabel?: boolean;
}

export type WindowCommand = 'minimize' | 'maximize' | 'close';

export interface WindowControls {
  readonly platform: Platform;
  readonly onAction: (command: WindowCommand) => void;
}

export interface Titlebar {
  setItem(id: string, item: TitlebarItem | null): void;
  destroy(): void;
}

const ICONS: Record<WindowCommand, SafeHtml> = {
  minimize: html`<svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true"><path d="M0 5h10" stroke="currentColor" fill="none"/></svg>`,
  maximize: html`<svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true"><rect x="0.5" y="0.5" width="9" height="9" stroke="currentColor" fill="none"/></svg>`,
  close: html`<svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true"><path d="M0 0l10 10M10 0L0 10" stroke="currentColor" fill="none"/></svg>`,
};

const GROUPS: Record<TitlebarItem['side'], SafeHtml> = {
  left: html`data-ql-titlebar-left`,
  center: html`data-ql-titlebar-center`,
  right: html`data-ql-titlebar-right`,
};

function itemMarkup(id: string, item: TitlebarItem): SafeHtml {
  const search = item.variant === 'search';
  const tooltip = item.shortcut && !search ? `${item.label} (${item.shortcut})` : item.label;
  const full = search || !item.icon || item.showLabel === true;
  const icon = item.icon ?? '';
  return html`<button type="button" data-ql-titlebar-item="${id}" data-action="${item.action}"${item.variant ? html` data-variant="${item.variant}"` : ''} aria-label="${item.label}" data-tooltip="${tooltip}"${item.pressed !== undefined ? html` aria-pressed="${String(item.pressed)}"` : ''}${item.current ? html` aria-current="page"` : ''}${item.disabled ? html` disabled` : ''}>${icon}${full ? html`<span>${item.label}</span>` : ''}${search && item.shortcut ? html`<kbd>${item.shortcut}</kbd>` : ''}</button>`;
}

export function createTitlebar(root: HTMLElement, translate: Translate, controls?: WindowControls): Titlebar {
  warnOutsideApp(root);
  const items = new Map<string, TitlebarItem>();
  const right = controls !== undefined && controls.platform !== 'macos';
  root.setAttribute('data-ql-titlebar', '');
  root.setAttribute('data-window-drag-region', '');
  root.setAttribute('role', 'toolbar');
  root.setAttribute('aria-label', translate('socle.titlebar.label'));
  if (controls) {
    root.style.setProperty('--ql-titlebar-inset-left', controls.platform === 'macos' ? '68px' : '0px');
    root.setAttribute('data-ql-window-controls', right ? 'right' : 'left');
  }

  const draw = (): void => {
    const group = (side: TitlebarItem['side']): SafeHtml => {
      const entries = [...items].filter(([, item]) => item.side === side);
      // Stable sort: items without an order go last, ties keep insertion order.
      entries.sort(([, a], [, b]) => (a.order ?? Infinity) - (b.order ?? Infinity));
      return html`<div ${GROUPS[side]} data-window-drag-region>${joinHtml(entries.map(([id, item]) => itemMarkup(id, item)))}</div>`;
    };
    const windowButtons = right
      ? html`<div data-ql-titlebar-window>${(['minimize', 'maximize', 'close'] as const).map(
          (c) => html`<button type="button" data-ql-window="${c}" aria-label="${translate(`socle.window.${c}`)}">${ICONS[c]}</button>`,
        )}</div>`
      : '';
    morphInnerHtml(root, html`${group('left')}${group('center')}${group('right')}${windowButtons}`.html);
  };

  const onClick = (event: Event): void => {
    // Only this bar's own buttons: the frameless page marks the document element with
    // data-ql-window too, and a click anywhere in the bar must not read as a command.
    const button = event.target instanceof Element ? event.target.closest('button[data-ql-window]') : null;
    if (button && controls && root.contains(button)) controls.onAction(button.getAttribute('data-ql-window') as WindowCommand);
  };
  root.addEventListener('click', onClick);
  draw();
  return {
    setItem(id, item) {
      if (item) items.set(id, item);
      else items.delete(id);
      draw();
    },
    destroy() {
      root.removeEventListener('click', onClick);
      root.replaceChildren();
    },
  };
}
