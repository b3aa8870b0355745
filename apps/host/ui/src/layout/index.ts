// The window chrome and layout of the undecorated window.
//
// - readLayout / writeLayout: "quillane.layout" ({sidebar}); reads never fail, writes ignore failures.
// - isNarrow, sidebarShown, sidebarAttributes, toggledSidebar, reevaluatedSidebar: the sidebar rules.
// - bridgeWindow / bridgeWebview / windowRectOps: the bridge's window operations (undefined outside the shell).
// - backgroundRgba / backgroundSender: `--ql-bg` as the web view's colour, "#rrggbb" only.
// - startFrameless, mountGateTitlebar, mountHeader, startSidebarLayout, mountStatusBar,
//   startBackgroundColour: the same on the document (main thread only).
export * from './layout-store';
export * from './sidebar';
export * from './window-ops';
export * from './background';
export * from './chrome';
