// The frame's own rules (rail layout, navigation, banners), tokens only.
export function frameSheet(): string {
  return `
#app[data-layout="rail"] { padding: 0; height: 100vh; box-sizing: border-box; grid-template-columns: auto minmax(0, 1fr); grid-template-rows: auto auto minmax(0, 1fr) auto; background: var(--ql-bg); color: var(--ql-text); }
#app[data-layout="rail"] > header { grid-column: 1 / -1; grid-row: 1; }
#app[data-layout="rail"] > .app-shell-banner { grid-column: 1 / -1; grid-row: 2; }
#app[data-layout="rail"] > .app-shell-nav { grid-column: 1; grid-row: 3; }
#app[data-layout="rail"] > main { grid-column: 2; grid-row: 3; min-height: 0; overflow: auto; }
#app[data-layout="rail"] > footer { grid-column: 1 / -1; grid-row: 4; }
#app [hidden] { display: none !important; }
.ql-visually-hidden { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); white-space: nowrap; }
.app-shell-nav { background: var(--ql-plane-side, var(--ql-bg)); border-inline-end: 1px solid var(--ql-surface-border); }
.app-shell-nav nav { display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); padding: var(--ql-space-8, 8px) var(--ql-space-6, 6px); height: 100%; box-sizing: border-box; }
.app-nav-item { position: relative; display: flex; flex-direction: column; align-items: center; gap: 2px; min-inline-size: 4.25rem; padding: var(--ql-space-6, 6px) var(--ql-space-4, 4px); border: 0; border-radius: var(--ql-radius-xs, 6px); background: transparent; color: var(--ql-text-muted); font: inherit; font-size: var(--ql-fs-xs); cursor: pointer; }
.app-nav-item:hover { background: var(--ql-hover, var(--ql-surface)); color: var(--ql-text); }
.app-nav-item[aria-current="page"] { background: var(--ql-selection, var(--ql-surface)); color: var(--ql-text); }
.app-nav-item[data-nav-bottom] { margin-block-start: auto; }
.app-nav-badge { position: absolute; inset-block-start: 2px; inset-inline-end: 6px; min-inline-size: 1.1rem; padding: 0 4px; border-radius: 999px; background: var(--ql-action); color: var(--ql-action-contrast); font-size: var(--ql-fs-xs); line-height: 1.1rem; text-align: center; }
.app-shell-view { padding: var(--ql-space-12, 12px) var(--ql-space-16, 16px); box-sizing: border-box; }
.app-shell-banners { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); }
.app-banner { padding: var(--ql-space-8, 8px) var(--ql-space-12, 12px); border-radius: var(--ql-radius-sm, 8px); border: 1px solid var(--ql-surface-border); background: var(--ql-bg-elevated); margin-block-end: var(--ql-space-8, 8px); }
.app-banner[role="alert"] { background: var(--ql-alert-bg, var(--ql-bg-elevated)); color: var(--ql-alert-text, var(--ql-text)); border-color: var(--ql-alert-border, var(--ql-surface-border)); }
.app-banner[data-role="account-offline"] { color: var(--ql-warning-text, var(--ql-text)); }
.app-banner ul { margin: var(--ql-space-4, 4px) 0 0; padding-inline-start: var(--ql-space-16, 16px); }
.app-mailbox-title { margin: 0 0 var(--ql-space-8, 8px); font-size: var(--ql-fs-lg); }
.app-mailbox-title small { color: var(--ql-text-muted); font-weight: normal; font-size: var(--ql-fs-sm); }
.app-inbox-status, .app-panel-empty p { color: var(--ql-text-muted); }
.app-shell-nav { display: flex; min-height: 0; }
.app-help { inline-size: 16rem; padding: var(--ql-space-12, 12px); border-inline-start: 1px solid var(--ql-surface-border); background: var(--ql-bg-elevated); overflow: auto; }
.app-help h2 { margin: 0 0 var(--ql-space-8, 8px); font-size: var(--ql-fs-md); }
.app-help p { color: var(--ql-text-muted); }
.app-banner button { margin-inline-start: var(--ql-space-4, 4px); }
.app-shell-banner .app-banner { margin: var(--ql-space-8, 8px) var(--ql-space-16, 16px) 0; }
`;
}
