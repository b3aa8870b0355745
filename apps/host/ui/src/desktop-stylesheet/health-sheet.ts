// Health documents: the validation screen, and the health cards and laboratory tables of the
// reading pane. Tokens only.
export function healthSheet(): string {
  return `
.cr-validation { max-inline-size: 60rem; display: flex; flex-direction: column; gap: var(--ql-space-12, 12px); }
.cr-validation h1 { font-size: var(--ql-fs-lg); margin: 0; }
.cr-validation button, .cr-validation input { font: inherit; color: inherit; }
.cr-validation button { border: 1px solid var(--ql-surface-border); background: var(--ql-surface); border-radius: var(--ql-radius-xs, 6px); padding: 3px 10px; cursor: pointer; }
.cr-validation button:disabled { opacity: 0.6; cursor: default; }
.cr-validation button:focus-visible, .cr-validation input:focus-visible { outline: 2px solid var(--ql-focus-ring, var(--ql-action)); outline-offset: 1px; }
.cr-validation-notice { margin: 0; padding: var(--ql-space-8, 8px) var(--ql-space-12, 12px); border-radius: var(--ql-radius-xs, 6px); border: 1px solid var(--ql-surface-border); background: var(--ql-bg-card); }
.cr-validation-notice[data-kind="error"] { background: var(--ql-alert-bg); color: var(--ql-alert-text); border-color: var(--ql-alert-border); }
.cr-validation-empty { color: var(--ql-text-muted); margin: 0; }
.cr-validation-entries, .cr-validation-candidates { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); }
.cr-validation-entry { border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm, 8px); background: var(--ql-bg-card); padding: var(--ql-space-12, 12px); display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); }
.cr-validation-entry h2 { font-size: var(--ql-fs-md); margin: 0; }
.cr-validation-loinc, .cr-validation-received, .cr-validation-confidence { color: var(--ql-text-muted); font-weight: normal; }
.cr-validation-received, .cr-validation-ins, .cr-validation-blocked { margin: 0; }
.cr-validation-entry[data-ins-status="error"] .cr-validation-ins, .cr-validation-entry[data-ins-status="no-match"] .cr-validation-ins, .cr-validation-entry[data-ins-status="not-qualified"] .cr-validation-ins { color: var(--ql-warning-text); }
.cr-validation-label { font-size: var(--ql-fs-sm); margin: var(--ql-space-6, 6px) 0 0; color: var(--ql-text-muted); }
.cr-validation-reasons { margin: 0; padding-inline-start: 1.2em; font-size: var(--ql-fs-sm); overflow-wrap: anywhere; }
.cr-validation-blocked { font-size: var(--ql-fs-sm); border-inline-start: 3px solid var(--ql-warning-text); padding-inline-start: var(--ql-space-8, 8px); }
.cr-validation-reject { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-8, 8px); margin-block-start: var(--ql-space-6, 6px); }
.cr-validation-reject input { flex: 1; min-inline-size: 12rem; padding: 4px 8px; border: 1px solid var(--ql-field-border, var(--ql-surface-border)); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); }
.ql-row-health { flex: 0 1 auto; max-inline-size: 45%; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; font-size: var(--ql-fs-xs); color: var(--ql-accent-text, var(--ql-text-muted)); border: 1px solid var(--ql-surface-border); border-radius: 999px; padding: 0 6px; margin-inline-start: var(--ql-space-6, 6px); }
.reading-health, .reading-lab { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); margin-block-end: var(--ql-space-12, 12px); }
.reading-health h2, .reading-lab h2 { font-size: var(--ql-fs-md); margin: 0; }
.health-card, .lab-report { border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm, 8px); background: var(--ql-bg-card); padding: var(--ql-space-8, 8px) var(--ql-space-12, 12px); }
.health-card dl, .lab-report dl { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: 2px var(--ql-space-12, 12px); margin: 0; font-size: var(--ql-fs-sm); }
.health-card dt, .lab-report dt { color: var(--ql-text-muted); }
.health-card dd, .lab-report dd { margin: 0; overflow-wrap: anywhere; }
.health-ins-alert { margin: var(--ql-space-6, 6px) 0 0; padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-alert-bg); color: var(--ql-alert-text); border: 1px solid var(--ql-alert-border); font-size: var(--ql-fs-sm); }
.lab-results { border-collapse: collapse; inline-size: 100%; margin-block-start: var(--ql-space-8, 8px); font-size: var(--ql-fs-sm); }
.lab-results th, .lab-results td { text-align: start; padding: 3px var(--ql-space-8, 8px); border-block-end: 1px solid var(--ql-surface-border); }
.lab-results thead th { color: var(--ql-text-muted); font-weight: 600; }
.lab-results tr[data-abnormal="true"] th, .lab-results tr[data-abnormal="true"] td { color: var(--ql-danger-text); font-weight: 600; }
.lab-comments { margin: var(--ql-space-6, 6px) 0 0; font-size: var(--ql-fs-sm); color: var(--ql-text-muted); }
.cr-intake { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); max-inline-size: 32rem; }
.cr-intake-field { display: flex; flex-direction: column; gap: 2px; }
.cr-intake input { font: inherit; color: inherit; padding: 4px 8px; border: 1px solid var(--ql-field-border, var(--ql-surface-border)); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); }
.cr-intake button { align-self: flex-start; font: inherit; border: 1px solid var(--ql-surface-border); background: var(--ql-surface); border-radius: var(--ql-radius-xs, 6px); padding: 3px 10px; cursor: pointer; }
.cr-intake-error { margin: 0; color: var(--ql-alert-text); }
.cr-intake-outcome { margin: 0; }
`;
}
