// Rules of the reading pane beside the message list: its states, toolbar and menu, header and
// notes, find bar, invitation, extras and the dock.
export function readingSheet(): string {
  return `.ql-reading-pane { flex: 1.4; min-inline-size: 0; min-block-size: 0; display: flex; flex-direction: column; overflow: auto; border-inline-start: 1px solid var(--ql-surface-border); background: var(--ql-plane-reading, var(--ql-bg-card)); }
.ql-reading-status { margin: auto; padding: var(--ql-space-16); color: var(--ql-text-muted); text-align: center; }
.ql-reading-status[role="alert"] { color: var(--ql-text); display: grid; gap: var(--ql-space-8); justify-items: center; }
.ql-reading-status[role="alert"] > p { margin: 0; }
.ql-reading-toolbar { display: flex; flex-wrap: wrap; gap: var(--ql-space-6); padding: var(--ql-space-6) var(--ql-space-16); border-block-end: 1px solid var(--ql-surface-border); }
.ql-reading-header { padding: var(--ql-space-12) var(--ql-space-16) var(--ql-space-4); }
.ql-reading-subject { margin: 0 0 var(--ql-space-8); font-size: var(--ql-fs-lg); overflow-wrap: anywhere; }
.ql-reading-priority { font-size: var(--ql-fs-sm); font-weight: 600; color: var(--ql-warning-text); }
.ql-reading-fields { margin: 0; display: grid; gap: var(--ql-space-2); font-size: var(--ql-fs-sm); }
.ql-reading-field { display: flex; gap: var(--ql-space-6); min-inline-size: 0; }
.ql-reading-field > dt { flex: none; color: var(--ql-text-muted); }
.ql-reading-field > dd { margin: 0; min-inline-size: 0; overflow-wrap: anywhere; }
.ql-reading-notices { padding: 0 var(--ql-space-16); }
.ql-reading-body { flex: 1 0 auto; display: flex; flex-direction: column; padding: 0 var(--ql-space-8); }
.ql-reading-body > .message-html-body { flex: 1; min-block-size: 20rem; }
.ql-reading-attachments { padding: var(--ql-space-8) var(--ql-space-16) var(--ql-space-16); border-block-start: 1px solid var(--ql-surface-border); }
.ql-reading-attachments > h3 { margin: 0 0 var(--ql-space-4); font-size: var(--ql-fs-md); }
.ql-reading-attachments > ul { margin: 0; padding: 0; list-style: none; display: grid; gap: var(--ql-space-2); }
.ql-reading-attachment small { color: var(--ql-text-muted); }
.ql-reading-toolbar { align-items: center; }
.ql-reading-more { position: relative; }
.ql-reading-more > summary { list-style: none; cursor: pointer; }
.ql-reading-more > summary::-webkit-details-marker { display: none; }
.ql-reading-more-list { position: absolute; inset-inline-end: 0; z-index: 5; min-inline-size: 16rem; max-block-size: 60vh; overflow: auto; display: grid; padding: var(--ql-space-4); background: var(--ql-bg-card); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md, 6px); box-shadow: 0 6px 18px rgb(0 0 0 / 0.18); }
.ql-reading-more-list > button { text-align: start; }
.ql-reading-more-list > [data-narrow-copy] { display: none; }
@media (max-width: 900px) { .ql-reading-more-list > [data-narrow-copy] { display: block; } }
.ql-reading-errors, .ql-reading-extras, .ql-reading-blocks { padding: 0 var(--ql-space-16); }
.ql-reading-note { margin: var(--ql-space-4) 0 0; font-size: var(--ql-fs-sm); color: var(--ql-text-muted); }
.ql-reading-tags { display: flex; flex-wrap: wrap; gap: var(--ql-space-4); margin: var(--ql-space-6) 0 0; padding: 0; list-style: none; font-size: var(--ql-fs-sm); }
.ql-reading-tags > li { padding: 0 var(--ql-space-6); border: 1px solid var(--ql-surface-border); border-radius: 999px; }
.ql-reading-voting { margin-block-start: var(--ql-space-8); display: grid; gap: var(--ql-space-4); font-size: var(--ql-fs-sm); }
.ql-reading-voting [role="group"] { display: flex; flex-wrap: wrap; gap: var(--ql-space-4); }
.ql-reading-voting p { margin: 0; }
.ql-reading-delivery { margin: var(--ql-space-8) 0; padding: var(--ql-space-8) var(--ql-space-12); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md, 6px); }
.ql-reading-delivery[data-outcome="failed"] { border-color: var(--ql-danger-border, #c5221f); }
.ql-reading-delivery > h3 { margin: 0 0 var(--ql-space-4); font-size: var(--ql-fs-md); }
.ql-reading-delivery ul { margin: 0; padding-inline-start: var(--ql-space-16); }
.ql-reading-find { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6); margin: var(--ql-space-8) 0; }
.ql-reading-find > input { flex: 1 1 12rem; min-inline-size: 8rem; }
.ql-reading-find-count { font-size: var(--ql-fs-sm); color: var(--ql-text-muted); min-inline-size: 6rem; }
.ql-invitation { margin: var(--ql-space-8) 0; padding: var(--ql-space-8) var(--ql-space-12); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md, 6px); display: grid; gap: var(--ql-space-6); }
.ql-invitation > h3 { margin: 0; font-size: var(--ql-fs-md); }
.ql-invitation-details { margin: 0; display: grid; gap: var(--ql-space-2); font-size: var(--ql-fs-sm); }
.ql-invitation-row { display: flex; gap: var(--ql-space-6); }
.ql-invitation-row > dt { color: var(--ql-text-muted); }
.ql-invitation-row > dd { margin: 0; }
.ql-invitation-answers { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6); }
.ql-invitation-answers > button[aria-pressed="true"] { font-weight: 600; outline: 2px solid var(--ql-focus-ring, #0b57d0); }
.ql-invitation p, .ql-reading-extra p { margin: 0; }
.ql-reading-extra { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6); padding: var(--ql-space-8) 0; }
.ql-dock { flex: none; display: flex; flex-direction: column; border-block-start: 1px solid var(--ql-surface-border); max-block-size: 45vh; }
.ql-dock[data-dock-state="min"] .ql-dock-body { display: none; }
.ql-dock[data-dock-state="max"] { max-block-size: none; flex: 1 0 auto; }
.ql-splitter[data-pane="dock"] { block-size: 4px; cursor: row-resize; }
.ql-dock-panel { display: flex; flex-direction: column; min-block-size: 0; }
.ql-dock-head { display: flex; flex-wrap: nowrap; align-items: center; gap: var(--ql-space-4); padding: var(--ql-space-4) var(--ql-space-12); }
.ql-dock-tabs { display: flex; flex-wrap: wrap; gap: var(--ql-space-2); flex: 1 1 auto; min-inline-size: 0; }
.ql-dock-tab { border: 0; background: none; padding: var(--ql-space-4) var(--ql-space-8); border-block-end: 2px solid transparent; cursor: pointer; color: inherit; font: inherit; }
.ql-dock-tab[aria-selected="true"] { border-block-end-color: var(--ql-accent, #0b57d0); font-weight: 600; }
.ql-dock-count { display: inline-block; min-inline-size: 1.4em; padding: 0 var(--ql-space-4); border-radius: 999px; background: var(--ql-surface-border); font-size: var(--ql-fs-sm); text-align: center; }
.ql-dock-commands { display: flex; flex-wrap: wrap; justify-content: flex-end; gap: var(--ql-space-4); }
.ql-dock-place { flex: none; font-size: var(--ql-fs-sm); }
.ql-dock-body { overflow: auto; padding: 0 var(--ql-space-16) var(--ql-space-12); }
.ql-dock-conversation { margin: 0; padding: 0; list-style: none; display: grid; gap: var(--ql-space-2); }
.ql-dock-member > button { display: grid; inline-size: 100%; text-align: start; }
.ql-quick-reply { display: grid; gap: var(--ql-space-4); }
.ql-quick-reply textarea { inline-size: 100%; box-sizing: border-box; min-block-size: 5lh; font: inherit; resize: vertical; }
.ql-quick-reply-mode { display: flex; flex-wrap: wrap; gap: var(--ql-space-8); }
.ql-dock-member[aria-current="true"] > button { font-weight: 600; }
.ql-dock-member-snippet { color: var(--ql-text-muted); font-size: var(--ql-fs-sm); overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.ql-reading-source { max-block-size: 40vh; overflow: auto; white-space: pre-wrap; overflow-wrap: anywhere; font-size: var(--ql-fs-sm); background: var(--ql-bg-subtle, transparent); padding: var(--ql-space-8); }
.ql-reading-address { display: inline-block; position: relative; }
.ql-reading-address > summary { cursor: pointer; list-style: none; }
.ql-reading-address > summary::-webkit-details-marker { display: none; }
.ql-reading-address-menu { position: absolute; z-index: 5; display: grid; padding: var(--ql-space-4); background: var(--ql-bg-card); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md, 6px); box-shadow: 0 6px 18px rgb(0 0 0 / 0.18); }
.ql-visually-hidden { position: absolute; inline-size: 1px; block-size: 1px; overflow: hidden; clip-path: inset(50%); white-space: nowrap; }`;
}
