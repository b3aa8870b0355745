// The appearance settings on the document element: the data attributes and the pane-size custom
// properties, at start and after every settings change. Main thread only.
import { appearanceAttributes } from '../settings/appearance';
import type { SettingsRecord } from '../settings/record';
import type { SettingsService } from '../settings/service';

/** Writes the appearance of `record` on `root`; custom properties of absent pane sizes are removed. */
export function applyAppearance(root: HTMLElement, record: SettingsRecord, platform: string): void {
  const { attributes, properties } = appearanceAttributes(record, platform);
  for (const [name, value] of Object.entries(attributes)) {
    if (root.getAttribute(name) !== value) root.setAttribute(name, value);
  }
  for (const [property, value] of Object.entries(properties)) {
    if (value === null) root.style.removeProperty(property);
    else root.style.setProperty(property, value);
  }
}

export interface SettingsFollower {
  /**
   * Applies a read of the settings made by the caller (the frame reads them at mount and again
   * when another device changed them), unless a patch saved after the read began is newer.
   * Settles once the read has been applied or dropped (never rejects).
   */
  applyRead(read: Promise<SettingsRecord>): Promise<void>;
  stop(): void;
}

/**
 * Hands `apply` the effective record after every saved patch, and the reads handed to it. A read
 * is not ordered behind the writes, so one that lands after a save would bring back older values:
 * it is dropped when a save came meanwhile. Main thread only.
 */
export function followSettings(settings: Pick<SettingsService, 'subscribe'>, apply: (record: SettingsRecord) => void): SettingsFollower {
  let stopped = false;
  let saves = 0;
  const unsubscribe = settings.subscribe((record) => {
    saves++;
    if (!stopped) apply(record);
  });
  return {
    applyRead(read) {
      const before = saves;
      return read
        .then((record) => {
          if (!stopped && saves === before) apply(record);
        })
        .catch(() => undefined);
    },
    stop() {
      stopped = true;
      unsubscribe();
    },
  };
}

/** Applies the effective record after every saved patch, and the reads handed to it. */
export function startAppearance(root: HTMLElement, settings: Pick<SettingsService, 'subscribe'>, platform: string): SettingsFollower {
  return followSettings(settings, (record) => applyAppearance(root, record, platform));
}
