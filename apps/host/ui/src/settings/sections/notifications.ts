// The notifications section: the switches, the flag reminder's time and the pause.
import { html, joinHtml } from '../../html';
import { PAUSE_PRESETS, pausePresetEnd, pauseRunning } from '../normalise';
import type { SettingsGroup } from '../record';
import type { SectionFactory } from '../panel/registry';
import { booleanOf, checkbox, sectionTitle, type FieldReader } from './fields';

const SWITCHES: readonly (readonly [string, boolean])[] = [
  ['enabled', true],
  ['playSound', true],
  ['showPreview', true],
  ['vipOnly', false],
  ['unreadBadge', false],
];

/** The reminder time used when none was ever set: 09:00. */
export const DEFAULT_FLAG_REMINDER_MINUTES = 9 * 60;

/** "HH:MM" as minutes since midnight, or undefined (hours 0–23, minutes 0–59). */
export function minutesOfTime(text: unknown): number | undefined {
  if (typeof text !== 'string') return undefined;
  const m = /^(\d{1,2}):(\d{2})$/.exec(text.trim());
  if (!m) return undefined;
  const h = Number(m[1]);
  const min = Number(m[2]);
  return h < 24 && min < 60 ? h * 60 + min : undefined;
}

export function timeOfMinutes(minutes: number): string {
  return `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
}

/** The notification fields; an unchecked flag reminder removes its time. */
export function readNotificationsForm(field: FieldReader, stored: SettingsGroup | undefined): SettingsGroup {
  const out: SettingsGroup = {};
  for (const [name] of SWITCHES) {
    const v = booleanOf(field(name));
    if (v !== undefined) out[name] = v;
  }
  const reminder = booleanOf(field('flagDueReminder'));
  if (reminder === false) out['flagDueReminderMinutes'] = undefined;
  else if (reminder === true) {
    const previous = stored?.['flagDueReminderMinutes'];
    out['flagDueReminderMinutes'] = minutesOfTime(field('flagDueReminderTime'))
      ?? (typeof previous === 'number' && Number.isInteger(previous) && previous >= 0 && previous < 1440 ? previous : DEFAULT_FLAG_REMINDER_MINUTES);
  }
  return out;
}

export const notificationsSection: SectionFactory = (api) => ({
  id: 'notifications',
  view: ({ texts, settings }) => {
    const n = settings['notifications'] ?? {};
    const minutes = typeof n['flagDueReminderMinutes'] === 'number' ? (n['flagDueReminderMinutes'] as number) : null;
    const now = (api.deps.now ?? (() => new Date()))();
    const paused = pauseRunning(settings, now);
    const until = paused ? new Date(String(n['pausedUntil'])) : null;
    const when = until ? new Intl.DateTimeFormat(texts.locale, { dateStyle: 'medium', timeStyle: 'short' }).format(until) : '';
    const presets = joinHtml(PAUSE_PRESETS.filter((p) => !until || pausePresetEnd(p, now)!.getTime() > until.getTime()).map((p) => html`<button type="button" data-action="settings.notifications.pause" data-preset="${p}">${texts.t(`settings.notifications.pause.${p}`)}</button>`));
    return html`${sectionTitle(texts, 'settings.notifications.title')}<form class="settings-form" data-form="settings.notifications" data-submit-on-change>
${joinHtml(SWITCHES.map(([name, unset]) => checkbox(texts, name, `settings.notifications.${name}`, typeof n[name] === 'boolean' ? (n[name] as boolean) : unset)))}
${checkbox(texts, 'flagDueReminder', 'settings.notifications.flagDueReminder', minutes !== null)}
<div class="settings-field"><label for="settings-field-flag-time">${texts.t('settings.notifications.flagDueReminderTime')}</label><input type="time" id="settings-field-flag-time" name="flagDueReminderTime" value="${timeOfMinutes(minutes ?? DEFAULT_FLAG_REMINDER_MINUTES)}"${minutes === null ? html` disabled` : ''}></div>
</form>
<div class="settings-actions" data-role="settings-notifications-pause">${until ? html`<p role="status">${texts.t('settings.notifications.pause.until', { when })}</p>` : ''}${presets}${until ? html`<button type="button" data-action="settings.notifications.resume">${texts.t('settings.notifications.pause.resume')}</button>` : ''}</div>`;
  },
  actions: {
    'settings.notifications': async (form) => void (await api.write('notifications', (stored) => ({ notifications: readNotificationsForm((n) => form.getFormFieldValue(n), stored['notifications']) }))),
    'settings.notifications.pause': async (el) => {
      const end = pausePresetEnd(el.getAttribute('data-preset') ?? '', (api.deps.now ?? (() => new Date()))());
      if (end) await api.write('notifications', { notifications: { pausedUntil: end.toISOString() } });
    },
    'settings.notifications.resume': async () => void (await api.write('notifications', { notifications: { pausedUntil: undefined } })),
  },
});
