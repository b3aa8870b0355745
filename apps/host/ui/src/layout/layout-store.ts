// The chrome's one remembered preference, kept in the page's storage under "quillane.layout".
import { readStored, writeStored, type KeyValueStorage } from '../socle/storage';

export const LAYOUT_KEY = 'quillane.layout';

export interface LayoutPreference {
  sidebar: boolean;
}

/** The stored preference; the sidebar counts as shown unless the stored value is false. Never throws. */
export function readLayout(storage: KeyValueStorage | null | undefined): LayoutPreference {
  const text = readStored(storage, LAYOUT_KEY);
  if (text === null) return { sidebar: true };
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value === 'object' && value !== null && (value as Record<string, unknown>)['sidebar'] === false) return { sidebar: false };
  } catch {
    // An unreadable value counts as the default.
  }
  return { sidebar: true };
}

/** Stores the preference; a failing storage simply remembers nothing. */
export function writeLayout(storage: KeyValueStorage | null | undefined, preference: LayoutPreference): void {
  writeStored(storage, LAYOUT_KEY, JSON.stringify({ sidebar: preference.sidebar }));
}
