// Pane splitters wired to the settings: a resized pane is stored, rounded and clamped, under
// `appearance.paneSizes`; dragging the folder column shut toggles the sidebar. The dragging
// itself is the base kit's. Main thread only.
import { paneSize, paneSizes, type PaneName } from '../settings/normalise';
import type { SettingsPatch, SettingsRecord } from '../settings/record';
import type { SettingsService } from '../settings/service';
import { startSplitters, type SplitterOptions } from '../socle/splitters';

/**
 * The stored size a splitter's pane maps to: "folders" the folder column; "dock" the reading
 * dock's width on the right side, else its height; any list pane the message list's height when
 * the reading pane sits below, else its width. Side panels and editor groups keep their sizes
 * elsewhere: null.
 */
export function paneSettingKey(pane: string, root: Element): PaneName | null {
  if (pane === 'side-left' || pane === 'side-right' || pane.startsWith('group-')) return null;
  if (pane === 'folders') return 'folders';
  if (pane === 'dock') return root.getAttribute('data-reading-dock-side') === 'right' ? 'readingDockWidth' : 'readingDockHeight';
  return root.getAttribute('data-reading-pane') === 'bottom' ? 'messageListHeight' : 'messageListWidth';
}

/** The patch that stores one pane size over the stored ones; null removes it (back to the default). */
export function paneSizePatch(stored: SettingsRecord, key: PaneName, size: number | null): SettingsPatch {
  const sizes = paneSizes(stored['appearance']?.['paneSizes']);
  const clamped = size === null ? undefined : paneSize(key, size);
  if (clamped === undefined) delete sizes[key];
  else sizes[key] = clamped;
  return { appearance: { paneSizes: sizes } };
}

export interface PaneSplitterDeps {
  settings: Pick<SettingsService, 'updateSettings'>;
  toggleSidebar: () => void;
  /** Finds the panes the base kit does not know (the side panels). */
  resolve?: SplitterOptions['resolve'];
  /** Told the sizes of the panes not stored here (side panels, editor groups). */
  onOtherSize?: (pane: string, size: number | null) => void;
}

/** Starts the splitters under `app`. A failed save is ignored (the pane keeps its size for now). */
export function startPaneSplitters(app: HTMLElement, deps: PaneSplitterDeps): () => void {
  const root = app.ownerDocument.documentElement;
  return startSplitters({
    root: app,
    ...(deps.resolve ? { resolve: deps.resolve } : {}),
    onSize: (pane, size) => {
      const key = paneSettingKey(pane, root);
      if (key === null) return deps.onOtherSize?.(pane, size);
      void deps.settings.updateSettings((stored) => paneSizePatch(stored, key, size)).catch(() => undefined);
    },
    onCollapse: (pane) => {
      if (pane === 'folders') deps.toggleSidebar();
    },
  });
}
