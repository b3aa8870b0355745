// Rules of the account setup's layer: its dialogs over a veil, the address form, the entries of
// the chooser with their initial badges, the wizard's fields and the iCloud notice. They stay
// inside the layer's component.

export function accountsSheet(): string {
  // The setup's layer and the settings' accounts section share the form and button rules.
  const s = ':is([data-component="account-setup"], [data-component="account-settings"])';
  const d = '[data-component="account-settings"]';
  return `
${s} { font-family: var(--ql-font-ui); color: var(--ql-text); }
${s} .acc-backdrop {
  position: fixed; inset: 0; z-index: var(--ql-dialog-z); display: grid; place-items: center;
  padding: var(--ql-space-24); background: color-mix(in srgb, var(--ql-text) 28%, transparent);
}
${s} .acc-dialog {
  display: flex; flex-direction: column; gap: var(--ql-space-12); box-sizing: border-box;
  inline-size: min(36rem, 100%); max-block-size: calc(100vh - 4rem); overflow: auto;
  padding: var(--ql-space-24); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-lg);
  background: var(--ql-bg-card); box-shadow: var(--ql-shadow-glass);
}
${s} .acc-wizard { inline-size: min(40rem, 100%); }
${s} .acc-title { margin: 0; font-size: var(--ql-fs-lg); font-weight: 600; }
${s} .acc-help, ${s} .acc-field-help, ${s} .acc-entry-help, ${s} .acc-muted { margin: 0; color: var(--ql-text-muted); font-size: var(--ql-fs-sm); }
${s} .acc-row { display: flex; gap: var(--ql-space-8); align-items: center; flex-wrap: wrap; }
${s} .acc-row input { flex: 1; min-inline-size: 12rem; }
${s} .acc-address { display: flex; flex-direction: column; gap: var(--ql-space-4); }
${s} input, ${s} select {
  box-sizing: border-box; padding: var(--ql-space-6) var(--ql-space-8); border: 1px solid var(--ql-field-border);
  border-radius: var(--ql-radius-sm); background: var(--ql-control-fill); color: var(--ql-text); font: inherit;
}
${s} input[type="checkbox"], ${s} input[type="radio"] { padding: 0; }
${s} input:focus-visible, ${s} select:focus-visible, ${s} button:focus-visible, ${s} summary:focus-visible, ${s} a:focus-visible {
  outline: 2px solid var(--ql-focus-ring); outline-offset: 2px;
}
${s} [aria-invalid="true"] { border-color: var(--ql-danger); }
${s} .acc-btn {
  padding: var(--ql-space-6) var(--ql-space-16); border: 1px solid var(--ql-field-border); border-radius: var(--ql-radius-sm);
  background: var(--ql-control-fill); color: var(--ql-text); font: inherit; cursor: pointer;
}
${s} .acc-btn:hover:not([disabled], [aria-busy="true"]) { background: var(--ql-hover); }
${s} .acc-primary, ${s} .acc-primary:hover:not([disabled], [aria-busy="true"]) { border-color: var(--ql-action); background: var(--ql-action); color: var(--ql-action-contrast); }
${s} .acc-btn[disabled], ${s} .acc-btn[aria-busy="true"] { opacity: 0.6; cursor: progress; }
${s} .acc-actions { display: flex; gap: var(--ql-space-8); flex-wrap: wrap; justify-content: flex-end; }
${s} .acc-list > summary { cursor: pointer; font-weight: 600; padding-block: var(--ql-space-4); }
${s} .acc-entries { list-style: none; margin: var(--ql-space-8) 0 0; padding: 0; display: grid; gap: var(--ql-space-4); }
${s} .acc-entry { display: grid; gap: var(--ql-space-2); }
${s} .acc-entry-button {
  display: flex; align-items: center; gap: var(--ql-space-8); inline-size: 100%; text-align: start;
  padding: var(--ql-space-6) var(--ql-space-8); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm);
  background: transparent; color: inherit; font: inherit; cursor: pointer; text-decoration: none;
}
${s} .acc-entry-button:hover:not([disabled]) { background: var(--ql-hover); }
${s} .acc-entry-button[disabled] { opacity: 0.55; cursor: not-allowed; }
${s} .acc-entry-name { font-weight: 500; }
${s} .acc-entry-help { padding-inline-start: var(--ql-space-8); }
${s} .acc-badge {
  display: inline-grid; place-items: center; inline-size: 1.6rem; block-size: 1.6rem; border-radius: 50%; font-weight: 700;
  background: hsl(var(--accounts-badge-hue, 210) 42% 92%); color: hsl(var(--accounts-badge-hue, 210) 55% 32%);
}
${s} .acc-form { display: flex; flex-direction: column; gap: var(--ql-space-12); }
${s} .acc-field { display: flex; flex-direction: column; gap: var(--ql-space-2); }
${s} .acc-grid { display: grid; grid-template-columns: 3fr 1fr; gap: var(--ql-space-8); }
${s} .acc-fieldset { display: flex; flex-direction: column; gap: var(--ql-space-8); margin: 0; padding: var(--ql-space-12); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm); }
${s} .acc-check { display: flex; align-items: center; gap: var(--ql-space-6); }
${s} .acc-protocols { display: flex; gap: var(--ql-space-4); }
${s} .acc-toggle { padding: var(--ql-space-4) var(--ql-space-12); border: 1px solid var(--ql-field-border); border-radius: var(--ql-radius-sm); background: transparent; color: inherit; font: inherit; cursor: pointer; }
${s} .acc-toggle[aria-pressed="true"] { background: var(--ql-selection); border-color: var(--ql-action); }
${s} .acc-discovery, ${s} .acc-test { display: flex; align-items: center; gap: var(--ql-space-8); flex-wrap: wrap; }
${s} .acc-status, ${s} .acc-test-result { margin: 0; }
${s} .acc-ask { align-self: flex-start; }
${s} .acc-test-result[data-ok="true"] { color: var(--ql-success-text); }
${s} .acc-test-result[data-ok="false"], ${s} .acc-errors {
  padding: var(--ql-space-6) var(--ql-space-12); border: 1px solid var(--ql-alert-border); border-radius: var(--ql-radius-sm);
  background: var(--ql-alert-bg); color: var(--ql-alert-text);
}
${s} .acc-errors { margin: 0; padding-inline-start: var(--ql-space-24); }
${s} .acc-errors[hidden] { display: none; }
${s} .acc-note { margin: 0; padding: var(--ql-space-6) var(--ql-space-12); border-inline-start: 3px solid var(--ql-warning-text); }
${s} .acc-import { display: flex; flex-direction: column; gap: var(--ql-space-8); padding: var(--ql-space-12); border: 1px dashed var(--ql-surface-border); border-radius: var(--ql-radius-sm); }
${s} .acc-import-list, ${s} .acc-profiles { list-style: none; margin: 0; padding: 0; display: grid; gap: var(--ql-space-6); }
/* A profile may list a hundred accounts and more: rows out of view are neither laid out nor painted
   until scrolled to. The padding keeps a focused button's ring inside the row's paint box. */
${s} .acc-import-row { content-visibility: auto; contain-intrinsic-size: auto 2.75rem; padding: var(--ql-space-4); }
${s} .acc-icloud {
  position: fixed; inset-block-start: 3rem; inset-inline-end: var(--ql-space-24); z-index: var(--ql-dialog-z);
  max-inline-size: 26rem; padding: var(--ql-space-12); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm);
  background: var(--ql-bg-card); box-shadow: var(--ql-shadow-glass);
}
${s} .acc-dialog > p { margin: 0; }
${s} .acc-code { margin: 0; font-size: var(--ql-fs-lg); font-weight: 700; letter-spacing: 0.12em; font-variant-numeric: tabular-nums; }
${s} .acc-icloud p { margin: 0 0 var(--ql-space-8); }
${d} { display: flex; flex-direction: column; gap: var(--ql-space-12); }
${d} p[role="alert"] { margin: 0; color: var(--ql-danger-text); }
${d} ul.acc-plain, ${d} ul.acc-campaigns { list-style: none; margin: 0; padding: 0; display: grid; gap: var(--ql-space-8); }
${d} form.settings-form.acc-row { flex-direction: row; align-items: center; margin-block-end: 0; }
${d} .acc-card > h3 { margin: 0 0 var(--ql-space-4); }
${d} .acc-card > .acc-btn + .acc-btn, ${d} .acc-card > .acc-btn + div { margin-block-start: var(--ql-space-8); }
${d} .acc-table { border-collapse: collapse; }
${d} .acc-table th, ${d} .acc-table td { padding: var(--ql-space-2) var(--ql-space-8); text-align: start; }
${d} .acc-table td + td, ${d} .acc-table thead th:nth-child(n+3) { text-align: end; font-variant-numeric: tabular-nums; }
${d} > .acc-btn { align-self: flex-start; }
${d} .acc-link { color: var(--ql-link); }
${d} .acc-account-list { list-style: none; margin: 0; padding: 0; display: grid; gap: var(--ql-space-4); }
${d} .acc-account-row[draggable="true"] { cursor: grab; }
${d} .acc-account-row[data-drop-target] .acc-entry-button { border-color: var(--ql-action); background: var(--ql-selection); }
${d} .acc-entry-button[aria-current="true"] { border-color: var(--ql-action); }
${d} .acc-detail { display: flex; flex-direction: column; gap: var(--ql-space-12); padding-block-start: var(--ql-space-12); border-block-start: 1px solid var(--ql-surface-border); }
${d} .acc-detail h3, ${d} .acc-card h4 { margin: 0; }
${d} .acc-card { padding: var(--ql-space-12); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm); }
${d} .acc-card ul { margin: var(--ql-space-6) 0 0; padding-inline-start: var(--ql-space-16); }
${d} [data-severity="error"] { color: var(--ql-danger-text); }
${d} [data-severity="warning"] { color: var(--ql-warning-text); }
${d} .acc-section > summary { cursor: pointer; font-weight: 600; padding-block: var(--ql-space-6); }
${d} .acc-section > :not(summary) { margin-block-start: var(--ql-space-8); }
${d} .acc-grid2 { display: grid; grid-template-columns: 1fr 1fr; gap: var(--ql-space-8); }
${d} .acc-danger { padding-block-start: var(--ql-space-12); border-block-start: 1px solid var(--ql-surface-border); }
${d} [data-variant="danger"] { border-color: var(--ql-danger); color: var(--ql-danger-text); }
`;
}
