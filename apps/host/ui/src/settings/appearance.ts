// The appearance settings as document attributes and custom properties. Pure: the boot applies
// the result to the document element.
import { paneSizes, PANE_SIZES, density, previewLines, readingDock, textZoom, type PaneName } from './normalise';
import type { SettingsRecord } from './record';

export interface AppearanceAttributes {
  /** data-* attributes of the document element. */
  attributes: Record<string, string>;
  /** Custom properties to set; those of absent pane sizes are null (to remove). */
  properties: Record<string, string | null>;
}

export function appearanceAttributes(record: SettingsRecord, platform: string): AppearanceAttributes {
  const a = record['appearance'] ?? {};
  const dock = readingDock(a['readingDock']);
  const attributes: Record<string, string> = {
    'data-ql-os': platform,
    'data-theme': typeof a['theme'] === 'string' ? a['theme'] : 'system',
    'data-density': density(a['density']),
    'data-text-zoom': String(textZoom(a['textZoom'])),
    'data-reading-pane': a['readingPane'] === 'bottom' ? 'bottom' : 'right',
    'data-preview-lines': String(previewLines(a['previewLines'])),
    'data-sender-images': a['senderImages'] === false ? 'false' : 'true',
    'data-reading-dock-side': dock.side,
    'data-reading-dock-state': dock.state,
  };
  const sizes = paneSizes(a['paneSizes']);
  const properties: Record<string, string | null> = {};
  for (const name of Object.keys(PANE_SIZES) as PaneName[]) {
    const size = sizes[name];
    properties[PANE_SIZES[name].property] = size === undefined ? null : `${size}px`;
  }
  return { attributes, properties };
}
