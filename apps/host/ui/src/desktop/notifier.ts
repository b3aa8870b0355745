// Desktop notifications through the page's `Notification` interface: permission asked once while
// undecided, nothing shown unless granted, nothing while disabled or paused. A newer notification
// replaces an older one of the same tag.
import { readPause } from '../frame/pause';
import type { SettingsRecord } from '../settings/record';

export interface DesktopNotice {
  tag: string;
  title: string;
  body: string;
}

export interface NotificationOptions {
  /** False while the application lock is locked: previews are then off. */
  previews: boolean;
  silent: boolean;
}

/** The notification settings as they apply now; null when nothing may be shown. */
export function notificationOptions(settings: SettingsRecord | null, now: Date, locked: boolean): NotificationOptions | null {
  const n = (settings?.['notifications'] ?? {}) as Record<string, unknown>;
  if (n['enabled'] === false || readPause(n, now) !== null) return null;
  return { previews: n['showPreview'] !== false && !locked, silent: n['playSound'] === false };
}

type NotificationClass = {
  permission: string;
  requestPermission(): Promise<string>;
  new (title: string, options: { body: string; tag: string; silent: boolean }): unknown;
};

export type ShowNotice = (notice: DesktopNotice, options: NotificationOptions) => void;

/** Shows notices through the scope's `Notification`; quietly nothing where it is absent. */
export function pageNotifier(scope: object): ShowNotice {
  const N = (scope as { Notification?: NotificationClass }).Notification;
  let asked: Promise<string> | null = null;
  return (notice, options) => {
    if (!N || notice.title === '') return;
    const show = (): void => {
      try {
        new N(notice.title, { body: notice.body, tag: notice.tag, silent: options.silent });
      } catch {
        // A refused notification leaves the page as it was.
      }
    };
    if (N.permission === 'granted') return show();
    if (N.permission !== 'default') return;
    asked ??= Promise.resolve()
      .then(() => N.requestPermission())
      .catch(() => 'denied');
    void asked.then((answer) => (answer === 'granted' ? show() : undefined));
  };
}
