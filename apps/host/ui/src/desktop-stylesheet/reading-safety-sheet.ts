// Rules of the reading pane's safety views and body frames.
export function readingSafetySheet(): string {
  return `.message-html-body { display: block; inline-size: 100%; min-block-size: 12rem; border: 0; background: transparent; }
.message-text-body { margin: 0; padding: var(--ql-space-8); white-space: pre-wrap; overflow-wrap: anywhere; font-family: var(--ql-font-mono); font-size: var(--ql-fs-sm); }
.message-text-body details > summary { cursor: pointer; color: var(--ql-text-muted); font-family: var(--ql-font-ui); }
.message-text-body details > summary .quillane-hide { display: none; }
.message-text-body details[open] > summary .quillane-hide { display: inline; }
.message-text-body details[open] > summary .quillane-show { display: none; }
mark[data-quillane-find] { background: var(--ql-warning-bg); color: inherit; }
mark[data-quillane-find="current"] { outline: 2px solid var(--ql-warning-border); }
.message-action { font: inherit; font-size: var(--ql-fs-sm); padding: var(--ql-space-2) var(--ql-space-8); border: 1px solid var(--ql-field-border); border-radius: var(--ql-radius-sm); background: var(--ql-bg-card); color: var(--ql-text); cursor: pointer; }
.message-action:hover { background: var(--ql-hover); }
.message-action:focus-visible { outline: 2px solid var(--ql-focus-ring); outline-offset: 1px; }
.message-links, .message-protection { margin: var(--ql-space-8) 0; padding: var(--ql-space-8); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md); background: var(--ql-bg-card); }
.message-links-title { margin: 0 0 var(--ql-space-4); font-size: var(--ql-fs-md); }
.message-links-hint, .message-protection-summary { margin: 0 0 var(--ql-space-4); color: var(--ql-text-muted); font-size: var(--ql-fs-sm); }
.message-links-risky { margin: 0 0 var(--ql-space-4); color: var(--ql-warning-text); font-weight: 600; }
.message-links-list { list-style: none; margin: 0; padding: 0; display: grid; gap: var(--ql-space-6); }
.message-link { display: grid; gap: var(--ql-space-2); padding: var(--ql-space-6); border-radius: var(--ql-radius-sm); background: var(--ql-bg); }
.message-link[data-risky] { border-inline-start: 3px solid var(--ql-warning-border); }
.message-link-url { overflow-wrap: anywhere; font-family: var(--ql-font-mono); font-size: var(--ql-fs-xs); }
.message-link-host { font-weight: 600; }
.message-link-actions, .message-dialog-actions { display: flex; flex-wrap: wrap; gap: var(--ql-space-4); }
.message-link-warning, .message-warning { margin: 0; padding: var(--ql-space-4) var(--ql-space-8); border: 1px solid var(--ql-warning-border); border-radius: var(--ql-radius-sm); background: var(--ql-warning-bg); color: var(--ql-warning-text); }
.ql-phishing, .ql-security-note { margin: var(--ql-space-8) 0; display: grid; gap: var(--ql-space-4); }
.ql-phishing p, .ql-security-note p { margin: 0; }
.ql-phishing ul, .ql-security-note ul { margin: 0; padding-inline-start: var(--ql-space-16); }
.ql-phishing > button { justify-self: start; }
.ql-phishing[data-phishing-verdict="dangerous"] { border-color: var(--ql-danger); color: var(--ql-danger-text); font-weight: 600; }
.ql-phishing[data-phishing-verdict="dangerous"] li { font-weight: 400; }
.ql-security-note { padding: var(--ql-space-6) var(--ql-space-8); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm); font-size: var(--ql-fs-sm); }
.ql-security-note[data-level="suspect"] { border-color: var(--ql-warning-border); }
.ql-security-note-actions { display: flex; flex-wrap: wrap; gap: var(--ql-space-6); }
.message-link-status { margin: 0; font-size: var(--ql-fs-sm); }
.message-dialog { position: fixed; inset-block-start: 20%; inset-inline: 0; margin-inline: auto; z-index: var(--ql-dialog-z); max-inline-size: 32rem; display: grid; gap: var(--ql-space-8); padding: var(--ql-space-16); border-radius: var(--ql-radius-lg); background: var(--ql-bg-elevated); color: var(--ql-text); box-shadow: var(--ql-shadow-dialog); }
.message-dialog h2 { margin: 0; font-size: var(--ql-fs-lg); }
.message-remote-banner { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-4); }
.message-lookalike-char { background: var(--ql-alert-bg); color: var(--ql-alert-text); }`;
}
