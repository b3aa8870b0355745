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

/**
 * Applies the effective settings now and after every saved patch. A failed first read leaves the
 * document as it is (the defaults of the style sheet). Answers the stop function.
 */
export function startAppearance(root: HTMLElement, settings: Pick<SettingsService, 'getSettings' | 'subscribe'>, platform: string): () => void {
  let stopped = false;
  let changed = false;
  const apply = (record: SettingsRecord): void => {
    if (!stopped) applyAppearance(root, record, platform);
  };
  const unsubscribe = settings.subscribe((record) => {
    changed = true;
    apply(record);
  });
  // A change saved before the first read answers is newer than that read.
  void settings.getSettings().then((record) => changed || apply(record), () => undefined);
  return () => {
    stopped = true;
    unsubscribe();
  };
}
