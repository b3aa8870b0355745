// The application frame: the composition root of the page.
//
// - mountFrame(app, deps): empties #app and mounts header, session banner, navigation, mail view,
//   other panels' view and status bar, with the layout's behaviours on #app (appearance, pane
//   splitters, reading dock, remembered disclosures, message-list conveniences); answers the shell model, the frame hooks, the mail view's
//   controller, the frame's banners, the published account health and POP3 relay table, and
//   promises of the first load and of the offline cache clean-up (neither rejects). Main thread only.
// - createShellModel(): active panel, help, badges; renderNav / renderPanel give escaped markup.
// - PANELS, panelDefinition (throws UnknownAppPanelError), listedPanels, badgeText.
// - readLastView / writeLastView: "quillane.lastView"; reads never fail, writes ignore failures.
// The mail area (its controller, inbox and list) lives in ../mail; the frame mounts it.
// - FrameHooks / absentHooks: the hand-offs between areas.
// - Banners of the frame: createFrameBanners (unsupported version, exit refused, notification pause;
//   readPause / presetEnd), sessionBannerView; every read that fails shows nothing.
// - Account health: createAccountHealthStore and its fact functions (plain, never throw).
// - Background work: startPeriodicWork, coalescedRefresh, routeSyncDomains; failures are swallowed.
// The frame's texts are in the dictionaries (i18n/parts/*/app.ts), its rules in the generated sheet.
export * from './panels';
export * from './shell-model';
export * from './last-view';
export * from './hooks';
export * from './banner-strip';
export * from './mount';
export type { Texts } from './texts-type';
export * from './first-sync';
export * from './pause';
export * from './update-banners';
export * from './account-health';
export * from './frame-banners';
export * from './coalesce';
export * from './periodic';
export * from './sync-domains';
export * from './session-banner';
export * from './published';
export * from './status-items';
