// Rules of the mail area: the inbox screen's messages pane and the message list. Rows and section
// headers have fixed heights so the spacers that stand for rows not rendered take their exact room.
import { TAG_COLOURS } from '../mail/tags';

export function mailSheet(): string {
  const tags = TAG_COLOURS.map((c) => `[data-color="${c}"] { --ql-tag: var(--ql-tag-${c}); }`).join('\n');
  const tones = [0, 1, 2, 3, 4, 5, 6, 7].map((n) => `.ql-avatar[data-tone="${n}"] { background: var(--ql-avatar-${n}); }`).join('\n');
  return `
:root { --ql-list-row-h: 4.5rem; --ql-list-head-h: 2rem; }
[data-density="compact"] { --ql-list-row-h: 3.5rem; --ql-list-head-h: 1.75rem; }
#app[data-layout="rail"] > main.app-shell-mail { display: flex; flex-direction: column; overflow: hidden; padding: 0; }
.app-shell-mail > .app-shell-banners { padding: 0 var(--ql-space-16); }
.app-shell-mail > .app-shell-banners:has(> .app-banner:not([hidden])) { padding-block-start: var(--ql-space-8); }
.app-shell-inbox { flex: 1; min-height: 0; display: flex; flex-direction: column; }
.app-shell-inbox > .app-inbox-status { padding: var(--ql-space-12) var(--ql-space-16); }
.ql-mail-screen { flex: 1; min-height: 0; display: flex; }
.ql-folder-pane { flex: none; inline-size: var(--ql-pane-folders, 15rem); min-block-size: 0; overflow-y: auto; border-inline-end: 1px solid var(--ql-surface-border); }
.ql-inbox-screen { flex: 1; min-height: 0; display: flex; }
.ql-messages-pane { flex: 1; min-inline-size: 0; min-block-size: 0; display: flex; flex-direction: column; background: var(--ql-plane-list, var(--ql-bg)); }
.ql-pane-header { display: flex; align-items: baseline; gap: var(--ql-space-8); padding: var(--ql-space-12) var(--ql-space-16) var(--ql-space-4); }
.ql-list-status { padding: var(--ql-space-4) var(--ql-space-16); }
.ql-list-status > p { margin: 0; }
.ql-list-error { margin: 0; padding: var(--ql-space-4) var(--ql-space-16); color: var(--ql-danger-text); }
.ql-pane-header .app-mailbox-title { margin: 0; }
.ql-message-list { flex: 1; min-block-size: 0; display: flex; flex-direction: column; }
.ql-list-toolbar { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6); padding: var(--ql-space-4) var(--ql-space-16); border-block-end: 1px solid var(--ql-surface-border); }
.ql-list-toolbar > button, .ql-list-menu > summary {
  border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs); background: var(--ql-control-fill); color: var(--ql-text);
  font: inherit; font-size: var(--ql-fs-sm); padding: var(--ql-space-2) var(--ql-space-8); cursor: pointer; list-style: none;
}
.ql-list-menu > summary::-webkit-details-marker { display: none; }
.ql-list-menu > summary[data-active] { background: var(--ql-selection); }
.ql-list-checkall { inline-size: 1.25rem; block-size: 1.25rem; padding: 0 !important; }
.ql-list-checkall[aria-checked="true"]::before { content: "✓"; }
.ql-list-checkall[aria-checked="mixed"]::before { content: "–"; }
.ql-list-menu { position: relative; }
.ql-list-menu > [role="menu"] {
  position: absolute; z-index: var(--ql-dialog-z); inset-block-start: calc(100% + var(--ql-space-4)); inset-inline-start: 0; min-inline-size: 14rem;
  max-block-size: 60vh; overflow-y: auto; padding: var(--ql-space-4); background: var(--ql-bg-elevated); color: var(--ql-text);
  border-radius: var(--ql-radius-xs); box-shadow: var(--ql-shadow-menu); display: flex; flex-direction: column;
}
.ql-list-menu [role^="menuitem"], .ql-context-menu [role="menuitem"] {
  display: block; inline-size: 100%; text-align: start; border: 0; background: transparent; color: inherit; font: inherit;
  font-size: var(--ql-fs-sm); padding: var(--ql-space-4) var(--ql-space-8); border-radius: var(--ql-radius-2xs);
}
.ql-list-menu [role^="menuitem"]:hover, .ql-list-menu [role^="menuitem"]:focus-visible, .ql-context-menu [role="menuitem"]:hover { background: var(--ql-hover); }
.ql-list-menu [aria-checked="true"] { background: var(--ql-selection); }
.ql-list-menu hr, .ql-context-menu hr { border: 0; border-block-start: 1px solid var(--ql-surface-border); margin: var(--ql-space-4) 0; }
.ql-list-tabs { display: flex; gap: var(--ql-space-4); padding: var(--ql-space-4) var(--ql-space-16); border-block-end: 1px solid var(--ql-surface-border); overflow-x: auto; }
.ql-list-tabs [role="tab"] { border: 0; border-block-end: 2px solid transparent; background: transparent; color: var(--ql-text-muted); font: inherit; font-size: var(--ql-fs-sm); padding: var(--ql-space-4) var(--ql-space-8); }
.ql-list-tabs [role="tab"][aria-selected="true"] { color: var(--ql-text); border-block-end-color: var(--ql-action); }
.ql-tab-count { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.ql-list-bulk { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6); padding: var(--ql-space-6) var(--ql-space-16); background: var(--ql-selection); }
.ql-messages-scroll { flex: 1; min-block-size: 0; overflow-y: auto; overflow-anchor: none; position: relative; }
.ql-messages-scroll > .ql-drafts { padding: var(--ql-space-8) var(--ql-space-16); border-block-end: 1px solid var(--ql-surface-border); }
.ql-list-grid { list-style: none; margin: 0; padding: 0; }
.ql-list-grid:focus { outline: none; }
/* Tab reaches the grid itself while no row holds the focus: show where the keys will act. */
.ql-list-grid:focus-visible { outline: 2px solid var(--ql-focus-ring); outline-offset: -2px; }
.ql-list-spacer { block-size: calc(var(--list-spacer-rows, 0) * var(--ql-list-row-h) + var(--list-spacer-heads, 0) * var(--ql-list-head-h)); }
.ql-list-section {
  block-size: var(--ql-list-head-h); box-sizing: border-box; display: flex; align-items: center; padding: 0 var(--ql-space-16);
  font-size: var(--ql-fs-xs); font-weight: 600; color: var(--ql-text-muted); text-transform: none; background: var(--ql-plane-list, var(--ql-bg));
}
.ql-list-section-count { font-weight: normal; margin-inline-start: var(--ql-space-4); }
.ql-row { block-size: var(--ql-list-row-h); box-sizing: border-box; overflow: hidden; border-block-end: 1px solid var(--ql-surface-border); cursor: default; }
.ql-row:hover { background: var(--ql-hover); }
.ql-row.is-selected { background: var(--ql-selection); box-shadow: inset 3px 0 0 var(--ql-selection-mark, var(--ql-action)); }
.ql-row.is-checked { background: var(--ql-selection); }
.ql-row:focus-visible { outline: 2px solid var(--ql-focus-ring); outline-offset: -2px; }
.ql-row.is-expired { opacity: 0.6; }
.ql-row-cell { display: grid; grid-template-columns: auto 0.5rem 2.25rem minmax(0, 1fr) auto; align-items: center; column-gap: var(--ql-space-8); block-size: 100%; padding: 0 var(--ql-space-16) 0 var(--ql-space-8); }
.ql-row-check { margin: 0; opacity: 0.35; }
.ql-row:hover .ql-row-check, .ql-row-check:checked, [data-has-checked] .ql-row-check { opacity: 1; }
.ql-row-dot { inline-size: 0.5rem; block-size: 0.5rem; border-radius: 50%; }
.ql-row.is-unread .ql-row-dot { background: var(--ql-action); }
.ql-avatar { inline-size: 2.25rem; block-size: 2.25rem; border-radius: 50%; display: grid; place-items: center; font-size: var(--ql-fs-xs); font-weight: 600; color: var(--ql-action-contrast); }
${tones}
.ql-row-main { min-inline-size: 0; display: flex; flex-direction: column; gap: 1px; }
.ql-row-line { display: flex; align-items: baseline; gap: var(--ql-space-6); min-inline-size: 0; }
.ql-row-sender, .ql-row-subject, .ql-row-snippet { overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.ql-row-sender { flex: 0 1 auto; min-inline-size: 0; }
.ql-row-subject { flex: 1 1 auto; min-inline-size: 0; font-size: var(--ql-fs-sm); }
.ql-row-snippet { font-size: var(--ql-fs-xs); color: var(--ql-text-muted); }
.ql-row.is-unread .ql-row-sender, .ql-row.is-unread .ql-row-subject { font-weight: 600; }
.ql-row-marks { display: inline-flex; align-items: center; gap: var(--ql-space-4); flex: 0 0 auto; margin-inline-start: auto; color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.ql-row-icon { display: inline-flex; }
.ql-row-icon[data-role="important"], .ql-row-icon[data-priority="high"] { color: var(--ql-danger-text); font-weight: 700; }
.ql-row-icon[data-role="vip"] { color: var(--ql-warning-text); }
.ql-row-count { border-radius: 999px; padding: 0 var(--ql-space-4); background: var(--ql-control-fill); }
.ql-tag-dot { inline-size: 0.55rem; block-size: 0.55rem; border-radius: 50%; background: var(--ql-tag, var(--ql-tag-gray)); display: inline-block; }
.ql-row-tags { display: inline-flex; gap: 2px; }
.ql-due-chip { border-radius: var(--ql-radius-2xs); padding: 0 var(--ql-space-4); background: var(--ql-info-bg); color: var(--ql-info-text); }
.ql-due-chip[data-due-status="overdue"] { background: var(--ql-alert-bg); color: var(--ql-alert-text); }
.ql-due-chip[data-due-status="today"] { background: var(--ql-warning-bg); color: var(--ql-warning-text); }
.ql-row-flag { border: 0; background: transparent; color: var(--ql-text-muted); padding: 0 var(--ql-space-2); opacity: 0; }
.ql-row:hover .ql-row-flag, .ql-row-flag[aria-pressed="true"] { opacity: 1; }
.ql-row-flag[aria-pressed="true"] { color: var(--ql-danger-text); }
.ql-row-date { flex: 0 0 auto; color: var(--ql-text-muted); font-size: var(--ql-fs-xs); white-space: nowrap; }
.ql-account-dot { inline-size: 0.5rem; block-size: 0.5rem; border-radius: 50%; display: inline-block; }
.ql-row-actions { display: none; gap: var(--ql-space-2); }
.ql-row:hover .ql-row-actions { display: inline-flex; }
.ql-row-actions button { border: 0; background: transparent; color: var(--ql-text-muted); padding: var(--ql-space-2); border-radius: var(--ql-radius-2xs); }
.ql-row-actions button:hover { background: var(--ql-hover); color: var(--ql-text); }
.ql-list-empty { padding: var(--ql-space-16); color: var(--ql-text-muted); }
.ql-list-more { display: block; margin: var(--ql-space-12) auto; }
.ql-list-top { position: sticky; inset-block-end: var(--ql-space-12); float: inline-end; margin-inline-end: var(--ql-space-16); border: 1px solid var(--ql-surface-border); border-radius: 999px; background: var(--ql-bg-elevated); color: var(--ql-text); box-shadow: var(--ql-shadow-raised); padding: var(--ql-space-4) var(--ql-space-12); }
.ql-undo { display: flex; align-items: center; gap: var(--ql-space-8); padding: var(--ql-space-8) var(--ql-space-16); border-block-start: 1px solid var(--ql-surface-border); background: var(--ql-bg-elevated); }
.ql-delete-confirm { padding: var(--ql-space-8) var(--ql-space-16); background: var(--ql-alert-bg); color: var(--ql-alert-text); }
.ql-context-menu { position: fixed; z-index: var(--ql-dialog-z); min-inline-size: 15rem; padding: var(--ql-space-4); background: var(--ql-bg-elevated); color: var(--ql-text); border-radius: var(--ql-radius-xs); box-shadow: var(--ql-shadow-menu); }
${tags}
`;
}
