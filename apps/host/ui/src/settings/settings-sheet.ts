// The settings panel's rules: the navigation column beside the shown section, one of the two at a
// time on narrow windows; forms, marks and the lock and diagnostics layers. Tokens only.
export function settingsSheet(): string {
  return `
.app-shell-settings { padding: 0; overflow: hidden; }
.settings { display: grid; grid-template-columns: minmax(12rem, 16rem) minmax(0, 1fr); height: 100%; min-height: 0; }
.settings-nav { display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); padding: var(--ql-space-12, 12px); border-inline-end: 1px solid var(--ql-surface-border); overflow: auto; background: var(--ql-plane-side, var(--ql-bg)); }
.settings-title { margin: 0 0 var(--ql-space-8, 8px); font-size: var(--ql-fs-lg); }
.settings-nav-search { inline-size: 100%; box-sizing: border-box; margin-block-end: var(--ql-space-8, 8px); padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg-elevated); color: var(--ql-text); font: inherit; }
.settings-nav-group { display: flex; flex-direction: column; gap: 2px; margin-block-end: var(--ql-space-8, 8px); }
.settings-nav-heading { margin: var(--ql-space-8, 8px) 0 var(--ql-space-4, 4px); font-size: var(--ql-fs-xs); font-weight: 600; text-transform: uppercase; letter-spacing: 0.04em; color: var(--ql-text-muted); }
.settings-nav-item { text-align: start; padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); border: 0; border-radius: var(--ql-radius-xs, 6px); background: transparent; color: var(--ql-text); font: inherit; cursor: pointer; }
.settings-nav-item:hover { background: var(--ql-hover, var(--ql-surface)); }
.settings-nav-item[aria-current="page"] { background: var(--ql-selection, var(--ql-surface)); font-weight: 600; }
.settings-nav-none { color: var(--ql-text-muted); }
.settings-main { overflow: auto; padding: var(--ql-space-16, 16px) var(--ql-space-24, 24px); min-height: 0; }
.settings-back { display: none; margin-block-end: var(--ql-space-8, 8px); }
.settings-status { min-block-size: 1.4em; margin: 0 0 var(--ql-space-8, 8px); color: var(--ql-success, var(--ql-text-muted)); }
.settings-status[role="alert"] { color: var(--ql-alert-text, var(--ql-text)); background: var(--ql-alert-bg, transparent); border: 1px solid var(--ql-alert-border, var(--ql-surface-border)); border-radius: var(--ql-radius-xs, 6px); padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); }
.settings-section { max-inline-size: 46rem; }
.settings-section-title { margin: 0 0 var(--ql-space-12, 12px); font-size: var(--ql-fs-lg); }
.settings-section h3 { margin: var(--ql-space-24, 24px) 0 var(--ql-space-8, 8px); font-size: var(--ql-fs-md); }
.settings-form { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); margin-block-end: var(--ql-space-12, 12px); }
.settings-form > button { align-self: flex-start; }
.settings-fieldset { border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm, 8px); padding: var(--ql-space-8, 8px) var(--ql-space-12, 12px); margin: 0; display: flex; flex-wrap: wrap; gap: var(--ql-space-4, 4px) var(--ql-space-16, 16px); }
.settings-fieldset legend { padding: 0 var(--ql-space-4, 4px); font-weight: 600; }
.settings-field { display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); align-items: flex-start; }
.settings-field input:not([type="checkbox"]):not([type="radio"]), .settings-field select, .settings-field textarea { min-inline-size: 16rem; padding: var(--ql-space-4, 4px) var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg-elevated); color: var(--ql-text); font: inherit; }
.settings-help, .settings-note, .settings-example { color: var(--ql-text-muted); font-size: var(--ql-fs-sm); margin: 0; }
.settings-section > .settings-note { margin-block: var(--ql-space-8, 8px); }
.settings-locked { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.settings-problem { color: var(--ql-alert-text, var(--ql-text)); margin: 0; }
.settings-list { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); }
.settings-list li { display: flex; align-items: center; justify-content: space-between; gap: var(--ql-space-12, 12px); padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); }
.settings-actions { display: flex; flex-wrap: wrap; gap: var(--ql-space-8, 8px); align-items: center; }
.settings button, .settings-lock-layer button, .diagnostics-dialog button { font: inherit; padding: var(--ql-space-4, 4px) var(--ql-space-12, 12px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg-elevated); color: var(--ql-text); cursor: pointer; }
.settings button:disabled, .settings-lock-layer button:disabled { opacity: 0.6; cursor: default; }
.settings-nav .settings-nav-item { border: 0; background: transparent; }
.settings-nav .settings-nav-item[aria-current="page"] { background: var(--ql-selection, var(--ql-surface)); }
#app[data-app-locked] { visibility: hidden; }
.settings-lock-layer { position: fixed; inset: 0; z-index: 1000; display: grid; place-items: center; background: var(--ql-bg); color: var(--ql-text); }
.settings-lock-layer[hidden] { display: none; }
.settings-lock { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); inline-size: min(24rem, calc(100vw - 2rem)); box-sizing: border-box; padding: var(--ql-space-24, 24px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md, 12px); background: var(--ql-bg-elevated); }
.settings-lock h1 { margin: 0; font-size: var(--ql-fs-lg); }
.settings-lock p { margin: 0; }
.settings-lock input { padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg); color: var(--ql-text); font: inherit; }
.settings-lock-error { min-block-size: 1.4em; color: var(--ql-alert-text, var(--ql-text)); }
.settings-lock button[type="submit"] { align-self: flex-end; background: var(--ql-action); color: var(--ql-action-contrast); border-color: var(--ql-action); }
.diagnostics-layer { position: fixed; inset: 0; z-index: 900; display: grid; place-items: center; background: var(--ql-scrim, rgba(0, 0, 0, 0.35)); }
.diagnostics-dialog { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); inline-size: min(44rem, calc(100vw - 2rem)); max-block-size: calc(100vh - 2rem); box-sizing: border-box; padding: var(--ql-space-16, 16px) var(--ql-space-24, 24px); border-radius: var(--ql-radius-md, 12px); background: var(--ql-bg-elevated); color: var(--ql-text); overflow: auto; }
.diagnostics-dialog h2, .diagnostics-dialog h3, .diagnostics-dialog p { margin: 0; }
.diagnostics-dialog textarea { font: inherit; padding: var(--ql-space-6, 6px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg); color: var(--ql-text); }
.diagnostics-preview { margin: 0; max-block-size: 16rem; overflow: auto; padding: var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg); font-size: var(--ql-fs-xs); white-space: pre-wrap; word-break: break-word; }
:root[data-ql-narrow] .settings { grid-template-columns: minmax(0, 1fr); }
:root[data-ql-narrow] .settings[data-settings-vue="liste"] .settings-main { display: none; }
:root[data-ql-narrow] .settings[data-settings-vue="rubrique"] .settings-nav { display: none; }
:root[data-ql-narrow] .settings[data-settings-vue="rubrique"] .settings-back { display: inline-block; }
.ql-signatures { display: grid; grid-template-columns: minmax(14rem, 1fr) minmax(0, 1.4fr); gap: var(--ql-space-16, 16px); align-items: start; }
:root[data-ql-narrow] .ql-signatures { grid-template-columns: minmax(0, 1fr); }
.ql-signatures-list, .ql-signatures-detail { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); min-inline-size: 0; }
.ql-signatures-head { display: flex; align-items: center; justify-content: space-between; gap: var(--ql-space-8, 8px); }
.ql-signatures-head h3, .ql-signature-group h4, .ql-signatures-detail h3 { margin: 0; }
.ql-signature-group { display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); }
.ql-signature-item { display: flex; flex-wrap: wrap; align-items: baseline; gap: 0 var(--ql-space-6, 6px); inline-size: 100%; padding: 0; border: 0; background: none; color: inherit; font: inherit; text-align: start; cursor: pointer; }
.ql-signature-item small { color: var(--ql-text-muted); }
.ql-signature-name { flex-basis: 100%; }
.ql-signature-item[aria-current="true"] .ql-signature-name { font-weight: 600; }
.ql-signature-badge { padding: 0 var(--ql-space-6, 6px); border-radius: 999px; background: var(--ql-surface); color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.ql-signature-actions { display: flex; gap: var(--ql-space-8, 8px); }
.ql-signature-actions [data-variant="danger"] { color: var(--ql-alert-text, var(--ql-text)); }
.ql-signature-field { display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); }
.ql-signature-editor { min-block-size: 5rem; padding: var(--ql-space-8, 8px); border: 1px solid var(--ql-field-border, var(--ql-surface-border)); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg); }
.ql-signature-editor:focus-visible { outline: 2px solid var(--ql-action); outline-offset: 1px; }
`;
}
