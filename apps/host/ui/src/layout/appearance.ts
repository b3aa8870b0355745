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

export interface AppearanceFollower {
  /**
   * Applies a record read by the caller (the frame reads the settings once at mount); ignored
   * when a saved patch has been heard since, which is newer.
   */
  applyRead(record: SettingsRecord): void;
  stop(): void;
}

/** Applies the effective record after every saved patch. Reads nothing itself. */
export function startAppearance(root: HTMLElement, settings: Pick<SettingsService, 'subscribe'>, platform: string): AppearanceFollower {
  let stopped = false;
  let changed = false;
  const unsubscribe = settings.subscribe((record) => {
    changed = true;
    if (!stopped) applyAppearance(root, record, platform);
  });
  return {
    applyRead(record) {
      if (!stopped && !changed) applyAppearance(root, record, platform);
    },
    stop() {
      stopped = true;
      unsubscribe();
    },
  };
}
