// Composition: the entry bar and send notice, the compose form, its toolbar and panels, the
// recipient suggestions. Tokens only.
export function composeSheet(): string {
  return `
.app-shell-mail[data-composing] > .app-shell-inbox { display: none; }
.ql-compose-bar { display: flex; align-items: center; gap: var(--ql-space-12, 12px); margin-block-end: var(--ql-space-8, 8px); }
.ql-compose-new { padding: var(--ql-space-6, 6px) var(--ql-space-12, 12px); border: 0; border-radius: var(--ql-radius-xs, 6px); background: var(--ql-action); color: var(--ql-action-contrast); font: inherit; font-weight: 600; cursor: pointer; }
.ql-compose-notice { margin: 0; color: var(--ql-text-muted); }
.ql-compose-notice[role="alert"] { color: var(--ql-alert-text, var(--ql-text)); }
.app-compose { margin-block-end: var(--ql-space-12, 12px); }
.ql-compose { position: relative; display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); padding: var(--ql-space-12, 12px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm, 8px); background: var(--ql-bg-elevated); }
.ql-compose button, .ql-compose select, .ql-compose input, .ql-compose textarea { font: inherit; color: inherit; }
.ql-compose button { padding: var(--ql-space-4, 4px) var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg); cursor: pointer; }
.ql-compose button:focus-visible, .ql-compose input:focus-visible, .ql-compose select:focus-visible, .ql-compose summary:focus-visible, .ql-compose-body:focus-visible { outline: 2px solid var(--ql-action); outline-offset: 1px; }
.ql-compose-header { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6, 6px); }
.ql-compose-header .ql-compose-send { background: var(--ql-action); color: var(--ql-action-contrast); border-color: transparent; font-weight: 600; }
.ql-compose-header [data-variant="danger"] { color: var(--ql-alert-text, var(--ql-text)); }
.ql-compose-spacer { flex: 1 1 auto; }
.ql-compose-status p { margin: 0; }
.ql-compose-status [role="alert"] { color: var(--ql-alert-text, var(--ql-text)); font-weight: 600; }
.ql-compose-more { position: relative; }
.ql-compose-more > summary { list-style: none; cursor: pointer; padding: var(--ql-space-4, 4px) var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); }
.ql-compose-more-panel { position: absolute; inset-inline-end: 0; z-index: 5; display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); min-inline-size: 18rem; padding: var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm, 8px); background: var(--ql-bg-elevated); }
.ql-compose-more-panel [data-overflow-copy] { display: none; }
.ql-compose-field { display: grid; grid-template-columns: 5rem minmax(0, 1fr) auto; align-items: center; gap: var(--ql-space-6, 6px); }
.ql-compose-field input, .ql-compose-field select { min-inline-size: 0; padding: var(--ql-space-4, 4px) var(--ql-space-6, 6px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg); }
.ql-compose-label { color: var(--ql-text-muted); }
.ql-compose-hint { grid-column: 2 / -1; color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.ql-compose-check { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-4, 4px); }
.ql-compose-recipients { position: relative; }
.ql-compose-recipients small[data-role="recipient-count"] { min-inline-size: 1.4rem; padding: 0 var(--ql-space-4, 4px); border-radius: 999px; background: var(--ql-surface); color: var(--ql-text-muted); text-align: center; font-size: var(--ql-fs-xs); }
.ql-compose-to-row details > summary { cursor: pointer; color: var(--ql-text-muted); margin-block: var(--ql-space-4, 4px); }
.ql-compose-body { min-block-size: 14rem; padding: var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg); overflow: auto; }
textarea.ql-compose-body { resize: vertical; }
.ql-compose-body[data-role="body-html"] { white-space: pre-wrap; overflow-wrap: break-word; }
.ql-compose-word-count { margin: 0; color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.ql-compose-attachments ul { display: flex; flex-wrap: wrap; gap: var(--ql-space-6, 6px); margin: 0; padding: 0; list-style: none; }
.ql-compose-attachments li { display: flex; align-items: center; gap: var(--ql-space-4, 4px); padding: var(--ql-space-2, 2px) var(--ql-space-6, 6px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); }
.ql-attachment-size { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.ql-format-toolbar { position: relative; display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-4, 4px); }
.ql-format-commands { display: flex; flex-wrap: nowrap; gap: var(--ql-space-4, 4px); min-inline-size: 0; overflow: hidden; }
.ql-format-button[aria-pressed="true"], .ql-format-button[aria-expanded="true"] { background: var(--ql-selection, var(--ql-surface)); }
.ql-format-more > summary { list-style: none; cursor: pointer; padding: var(--ql-space-4, 4px) var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); }
.ql-format-more-commands { position: absolute; z-index: 4; display: flex; flex-wrap: wrap; gap: var(--ql-space-4, 4px); max-inline-size: max(16rem, var(--format-more-room, 24rem)); padding: var(--ql-space-6, 6px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm, 8px); background: var(--ql-bg-elevated); }
.ql-format-more-commands option[data-font="serif"], .ql-format-more-commands option[data-font="georgia, serif"] { font-family: serif; }
.ql-format-more-commands option[data-font="monospace"], .ql-format-more-commands option[data-font="courier new, monospace"] { font-family: monospace; }
.ql-format-more-commands option[data-font="arial, sans-serif"] { font-family: arial, sans-serif; }
.ql-format-more-commands option[data-font="verdana, sans-serif"] { font-family: verdana, sans-serif; }
.ql-format-more-commands option[data-font="tahoma, sans-serif"] { font-family: tahoma, sans-serif; }
.ql-format-more-commands option[data-font="trebuchet ms, sans-serif"] { font-family: 'trebuchet ms', sans-serif; }
.ql-format-more-commands option[data-font="times new roman, serif"] { font-family: 'times new roman', serif; }
.ql-format-more-commands option[data-font="garamond, serif"] { font-family: garamond, serif; }
.ql-format-table-tools, .ql-format-panel { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-4, 4px); inline-size: 100%; }
.ql-format-panel input[aria-invalid="true"] { border-color: var(--ql-alert-border, var(--ql-surface-border)); outline: 2px solid var(--ql-alert-border, var(--ql-action)); }
.ql-compose-find { display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); padding: var(--ql-space-6, 6px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); }
.ql-find-row { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-4, 4px); }
.ql-glyph-panel { display: flex; flex-direction: column; gap: 2px; padding: var(--ql-space-6, 6px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); }
.ql-glyph-row { display: flex; flex-wrap: wrap; gap: 2px; }
.ql-glyph-row button { min-inline-size: 2rem; font-family: inherit, 'Noto Color Emoji'; }
::highlight(quillane-compose-find) { background-color: var(--ql-find-match, #fff176); color: inherit; }
::highlight(quillane-compose-find-current) { background-color: var(--ql-find-current, #ffb74d); color: inherit; }
.ql-recipient-suggestions { position: absolute; z-index: 6; inset-inline-start: 5rem; inset-block-start: 100%; min-inline-size: 18rem; max-block-size: 16rem; margin: 0; padding: var(--ql-space-4, 4px) 0; overflow: auto; list-style: none; border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm, 8px); background: var(--ql-bg-elevated); box-shadow: var(--ql-shadow-md, none); }
.ql-recipient-suggestions[data-anchor="mention"] { inset-inline-start: auto; inset-block-start: auto; }
.ql-recipient-suggestions li { display: flex; gap: var(--ql-space-6, 6px); padding: var(--ql-space-4, 4px) var(--ql-space-8, 8px); cursor: pointer; }
.ql-recipient-suggestions li[aria-selected="true"] { background: var(--ql-selection, var(--ql-surface)); }
.ql-recipient-suggestions [data-role="recipient-email"] { color: var(--ql-text-muted); }
.ql-compose-before-send, .ql-compose-size { display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); margin: 0; padding: var(--ql-space-8, 8px) var(--ql-space-12, 12px); border: 1px solid var(--ql-alert-border, var(--ql-surface-border)); border-inline-start-width: 4px; border-radius: var(--ql-radius-sm, 8px); background: var(--ql-alert-bg, var(--ql-surface)); }
.ql-compose-before-send h3 { margin: 0; font-size: var(--ql-fs-md); }
.ql-compose-before-send p, .ql-compose-tips p, .ql-compose-tips ul { margin: 0; }
.ql-compose-before-send > button[data-role="before-send-anyway"] { align-self: flex-start; background: var(--ql-action); color: var(--ql-action-contrast); border-color: transparent; font-weight: 600; }
.ql-compose-choices { display: flex; flex-wrap: wrap; gap: var(--ql-space-6, 6px); margin-block-start: var(--ql-space-4, 4px); }
.ql-compose-tips { display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); font-size: var(--ql-fs-sm); }
.ql-compose-tips[data-role="mail-tips-live"] { padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); }
.ql-compose-tips ul { padding-inline-start: var(--ql-space-16, 16px); }
.ql-compose-templates { display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); padding-block-start: var(--ql-space-6, 6px); border-block-start: 1px solid var(--ql-surface-border); }
.app-compose-drafts:empty { display: none; }
.ql-drafts { display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); }
.ql-drafts h2 { margin: 0; font-size: var(--ql-fs-md); }
.ql-drafts ul { display: flex; flex-direction: column; gap: var(--ql-space-4, 4px); margin: 0; padding: 0; list-style: none; }
.ql-drafts li { display: grid; grid-template-columns: minmax(0, 1fr) auto; gap: 0 var(--ql-space-8, 8px); padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg-elevated); }
.ql-drafts li p { margin: 0; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.ql-draft-subject { font-weight: 600; }
.ql-draft-recipients, .ql-drafts time { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.ql-draft-actions { grid-column: 2; grid-row: 1 / span 3; display: flex; align-items: center; gap: var(--ql-space-4, 4px); }
.ql-drafts button { font: inherit; padding: var(--ql-space-4, 4px) var(--ql-space-8, 8px); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-bg); color: inherit; cursor: pointer; }
.ql-drafts button[data-variant="danger"] { color: var(--ql-alert-text, var(--ql-text)); }
.ql-drafts button:disabled { opacity: 0.5; cursor: default; }
.ql-drafts [role="alert"] { color: var(--ql-alert-text, var(--ql-text)); font-weight: 600; }
`;
}
