import { html, type SafeHtml } from '../html';
import { morphInnerHtml } from '../morph';
import type { Translate } from './texts';
import { warnOutsideApp } from './warn';

// The status bar: a toggle summing up background activities, free items, and the activity panel.

export interface Activity {
  readonly label: string;
  readonly state: 'running' | 'failed';
  readonly detail?: string;
}

export interface StatusItem {
  readonly side: 'left' | 'right';
  readonly text: string;
  readonly title?: string;
  readonly tone?: string;
  readonly action?: string;
}

export interface StatusBar {
  setActivities(activities: readonly Activity[]): void;
  setItem(id: string, item: StatusItem | null): void;
  destroy(): void;
}

const ICON = {
  spinner: html`<svg viewBox="0 0 12 12" width="12" height="12" aria-hidden="true" data-icon="spinner"><circle cx="6" cy="6" r="4.5" stroke="currentColor" fill="none" stroke-dasharray="14 14"/></svg>`,
  warning: html`<svg viewBox="0 0 12 12" width="12" height="12" aria-hidden="true" data-icon="warning"><path d="M6 1l5 10H1z" stroke="currentColor" fill="none"/></svg>`,
  check: html`<svg viewBox="0 0 12 12" width="12" height="12" aria-hidden="true" data-icon="check"><path d="M2 6l3 3 5-6" stroke="currentColor" fill="none"/></svg>`,
};

export function createStatusBar(root: HTMLElement, translate: Translate): StatusBar {
  warnOutsideApp(root);
  const doc = root.ownerDocument;
  let activities: readonly Activity[] = [];
  const items = new Map<string, StatusItem>();
  let open = false;
  root.setAttribute('data-ql-status-bar', '');
  root.setAttribute('role', 'contentinfo');
  root.setAttribute('aria-label', translate('socle.status.label'));

  const item = (id: string, it: StatusItem): SafeHtml => {
    const common = html` data-ql-status-item="${id}" data-tone="${it.tone ?? 'normal'}"${it.title ? html` data-tooltip="${it.title}"` : ''}`;
    return it.action ? html`<button type="button" data-action="${it.action}"${common}>${it.text}</button>` : html`<span${common}>${it.text}</span>`;
  };

  const draw = (): void => {
    const running = activities.filter((a) => a.state === 'running').length;
    const failed = activities.length - running;
    const summary = [
      running ? translate('socle.status.running', { count: running }) : '',
      failed ? translate('socle.status.failed', { count: failed }) : '',
    ].filter(Boolean).join(' · ');
    const icon = running ? ICON.spinner : failed ? ICON.warning : ICON.check;
    const side = (s: 'left' | 'right') => [...items].filter(([, it]) => it.side === s).map(([id, it]) => item(id, it));
    const list = activities.length
      ? html`<ul>${activities.map((a) => html`<li data-state="${a.state}"><span>${a.label}</span>${a.detail ? html` <small>${a.detail}</small>` : ''}${a.state === 'failed' ? html` <em>${translate('socle.status.failedTag')}</em>` : ''}</li>`)}</ul>`
      : html`<p>${translate('socle.status.empty')}</p>`;
    morphInnerHtml(root, html`<div data-ql-status-left><button type="button" data-ql-status-toggle data-tone="${failed ? 'warning' : 'normal'}" aria-expanded="${String(open)}" aria-controls="ql-status-panel" data-tooltip="${translate('socle.status.activity')}">${icon}<span aria-live="polite"${activities.length ? '' : html` data-quiet`}>${activities.length ? summary : translate('socle.status.idle')}</span></button>${side('left')}</div><div data-ql-status-right>${side('right')}</div><div id="ql-status-panel"${open ? '' : html` hidden`}><h2>${translate('socle.status.activity')}</h2>${list}</div>`.html);
    root.toggleAttribute('data-ql-beta-status', [...items.values()].some((it) => it.action === 'app.diagnostics.open'));
  };

  const onClick = (event: Event): void => {
    if (event.target instanceof Element && event.target.closest('[data-ql-status-toggle]')) {
      open = !open;
      draw();
    }
  };
  const onDocPress = (event: Event): void => {
    if (!open || !(event.target instanceof Node)) return;
    if (root.querySelector('#ql-status-panel')?.contains(event.target) || root.querySelector('[data-ql-status-toggle]')?.contains(event.target)) return;
    open = false;
    draw();
  };
  const onKey = (event: KeyboardEvent): void => {
    if (open && event.key === 'Escape') {
      open = false;
      draw();
    }
  };
  root.addEventListener('click', onClick);
  doc.addEventListener('pointerdown', onDocPress, true);
  doc.addEventListener('keydown', onKey);
  draw();
  return {
    setActivities(next) {
      activities = next;
      draw();
    },
    setItem(id, it) {
      if (it) items.set(id, it);
      else items.delete(id);
      draw();
    },
    destroy() {
      root.removeEventListener('click', onClick);
      doc.removeEventListener('pointerdown', onDocPress, true);
      doc.removeEventListener('keydown', onKey);
      root.replaceChildren();
    },
  };
}
