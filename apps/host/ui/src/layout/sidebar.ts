// Sidebar and narrow mode as plain state: which attributes the document element carries.

/** Narrow below 51 rem of window width. */
export const NARROW_REM = 51;

export function isNarrow(innerWidth: number, remPx: number): boolean {
  const rem = remPx > 0 ? remPx : 16;
  return innerWidth / rem < NARROW_REM;
}

export interface SidebarState {
  narrow: boolean;
  /** A split panel that needs the sidebar is visible. */
  forced: boolean;
  /** The stored preference (wide mode). */
  stored: boolean;
  /** The choice made since entering narrow mode, if any. */
  temporary: boolean | null;
}

export function sidebarShown(s: SidebarState): boolean {
  if (s.narrow) return s.temporary ?? s.forced;
  return s.stored;
}

export interface SidebarAttributes {
  /** `data-ql-sidebar`: "hidden" or absent. */
  hidden: boolean;
  /** `data-ql-sidebar-overlay` present. */
  overlay: boolean;
  /** `data-ql-narrow` present. */
  narrow: boolean;
}

export function sidebarAttributes(s: SidebarState): SidebarAttributes {
  const shown = sidebarShown(s);
  const overlaid = s.narrow && !s.forced;
  return { hidden: !(shown && !overlaid), overlay: shown && overlaid, narrow: s.narrow };
}

/** The state after a toggle: narrow flips the temporary choice, wide flips the stored preference. */
export function toggledSidebar(s: SidebarState): SidebarState {
  if (s.narrow) return { ...s, temporary: !sidebarShown(s) };
  return { ...s, stored: !s.stored };
}

/** The state after a re-evaluation; a change of narrow or forced drops the temporary choice. */
export function reevaluatedSidebar(s: SidebarState, narrow: boolean, forced: boolean): { state: SidebarState; changed: boolean } {
  if (narrow === s.narrow && forced === s.forced) return { state: s, changed: false };
  return { state: { ...s, narrow, forced, temporary: null }, changed: true };
}
