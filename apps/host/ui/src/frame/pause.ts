// The notification pause as the banner shows it: the running pause, the presets that would end
// later, and when the banner must look again. Plain functions, no document.
import { html, joinHtml, type SafeHtml } from '../html';
import { PAUSE_PRESETS, pausePresetEnd, type PausePreset } from '../settings/normalise';
import type { Texts } from './texts-type';

/** The longest delay a timer takes; a later pause end is looked at again after this. */
export const MAX_TIMER_MS = 2_147_483_647;
/** The banner is drawn again this long after the pause ends. */
export const PAUSE_REDRAW_AFTER_MS = 500;

/** A preset's end from `now` (the settings' rule), or null for anything but the three presets. */
export function presetEnd(preset: unknown, now: Date): Date | null {
  return typeof preset === 'string' ? pausePresetEnd(preset, now) ?? null : null;
}

export interface PauseState {
  until: Date;
  /** The presets whose end lies later than `until`. */
  presets: PausePreset[];
}

/** The running pause read from the notification settings, or null when none runs. */
export function readPause(notifications: unknown, now: Date): PauseState | null {
  if (typeof notifications !== 'object' || notifications === null) return null;
  const raw = (notifications as Record<string, unknown>)['pausedUntil'];
  if (typeof raw !== 'string') return null;
  const until = new Date(raw);
  if (Number.isNaN(until.getTime()) || until.getTime() <= now.getTime()) return null;
  const presets = PAUSE_PRESETS.filter((p) => presetEnd(p, now)!.getTime() > until.getTime());
  return { until, presets };
}

/** How long until the banner looks again: 500 ms after the end, capped at the longest timer. */
export function pauseRedrawDelay(until: Date, now: Date): number {
  return Math.min(Math.max(0, until.getTime() - now.getTime()) + PAUSE_REDRAW_AFTER_MS, MAX_TIMER_MS);
}

function when(texts: Texts, date: Date): string {
  try {
    return new Intl.DateTimeFormat(texts.locale, { dateStyle: 'medium', timeStyle: 'short' }).format(date);
  } catch {
    return date.toISOString();
  }
}

/** The banner's content; empty while no pause runs. */
export function pauseBannerView(texts: Texts, pause: PauseState | null): SafeHtml {
  if (!pause) return html``;
  const buttons = pause.presets.map((p) => html`<button type="button" data-action="notifications-pause" data-preset="${p}">${texts.t(`settings.notifications.pause.${p}`)}</button>`);
  return html`<span>${texts.t('settings.notifications.pause.until', { when: when(texts, pause.until) })}</span> ${joinHtml(buttons, " ")} <button type="button" data-action="notifications-resume">${texts.t('settings.notifications.pause.resume')}</button>`;
}
