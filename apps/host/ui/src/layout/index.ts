// The window chrome and layout of the undecorated window.
//
// - readLayout / writeLayout: "quillane.layout" ({sidebar}); reads never fail, writes ignore failures.
// - isNarrow, sidebarShown, sidebarAttributes, toggledSidebar, reevaluatedSidebar: the sidebar rules.
// - bridgeWindow / bridgeWebview / windowRectOps: the bridge's window operations (undefined outside the shell).
// - backgroundRgba / backgroundSender: `--ql-bg` as the web view's colour, "#rrggbb" only.
// - startFrameless, mountGateTitlebar, mountHeader, startSidebarLayout, mountStatusBar,
//   startBackgroundColour: the same on the document (main thread only).
// - applyAppearance / startAppearance: the appearance settings on the document element, from the
//   frame's one read at mount and after every saved patch; followSettings: the same ordering (a
//   read never undoes a newer save) for any follower of the settings.
// - paneSettingKey / paneSizePatch / startPaneSplitters: resized panes stored in the settings.
// - betaStatusItem / showBetaStatusItem: the status bar's beta item on the "beta" channel.
// - startRememberedDisclosure / unfold: `details[data-persist-key]` keep their state across redraws.
// - startReadingDock / dockAfterAction / fitDockOverflow: the reading dock's side, state, tabs and
//   overflow menu, saved as a preference.
// - startMessageListConveniences: show-more pressed near the visible area, the back-to-top control.
export * from './layout-store';
export * from './sidebar';
export * from './window-ops';
export * from './background';
export * from './chrome';
export * from './appearance';
export * from './panes';
export * from './status-items';
export * from './disclosure';
export * from './reading-dock';
export * from './message-list';
