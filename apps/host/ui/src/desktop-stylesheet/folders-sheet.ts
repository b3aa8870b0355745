// Rules of the folder pane: the search panel, favourites and their bar, mailboxes, the tree by
// namespace, folder management and the quota meter.
export function foldersSheet(): string {
  return `
.ql-folder-nav { display: flex; flex-direction: column; gap: var(--ql-space-8); padding: var(--ql-space-8); font-size: var(--ql-fs-sm); }
.ql-folder-pane-head { display: flex; gap: var(--ql-space-6); }
.ql-folder-nav button { font: inherit; color: var(--ql-text); }
.ql-search-toggle, .ql-folder-toolbar > button, .ql-folder-buttons > button, .ql-search-buttons > button, .ql-search-form > button, .ql-search-saved button,
.ql-folder-status button, .ql-folder-confirm button, .ql-folder-subscriptions > button, .ql-favorites-add, .ql-toggle {
  border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs); background: var(--ql-control-fill); padding: var(--ql-space-2) var(--ql-space-8); cursor: pointer;
}
.ql-toggle[aria-pressed="true"], .ql-favorites-add[aria-pressed="true"] { background: var(--ql-selection); }
.ql-search-panel { display: flex; flex-direction: column; gap: var(--ql-space-6); padding: var(--ql-space-8); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs); background: var(--ql-bg-elevated); }
.ql-search-title, .ql-search-saved-title { margin: 0; font-size: var(--ql-fs-md); }
.ql-search-form { display: flex; flex-direction: column; gap: var(--ql-space-6); }
.ql-search-field { display: flex; flex-direction: column; gap: var(--ql-space-2); }
.ql-search-field input, .ql-search-field select, .ql-folder-editor input, .ql-folder-editor select {
  font: inherit; color: var(--ql-text); background: var(--ql-bg); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs); padding: var(--ql-space-2) var(--ql-space-6);
}
.ql-search-box { display: flex; align-items: center; gap: var(--ql-space-6); }
.ql-search-buttons, .ql-folder-buttons { display: flex; gap: var(--ql-space-6); }
.ql-search-operators ul { display: flex; flex-wrap: wrap; gap: var(--ql-space-4); margin: 0; padding: 0; list-style: none; }
.ql-search-saved { margin: 0; padding: 0; list-style: none; display: flex; flex-direction: column; gap: var(--ql-space-4); }
.ql-search-saved li { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-4); }
.ql-search-saved-name { flex: 1 1 100%; font-weight: 600; }
.ql-search-error, .ql-folder-error { color: var(--ql-danger, #b3261e); margin: 0; }
.ql-search-status, .ql-folder-status p { margin: 0; }
.ql-folder-section { display: flex; flex-direction: column; gap: var(--ql-space-4); }
.ql-folder-heading-row { display: flex; align-items: center; justify-content: space-between; gap: var(--ql-space-4); }
.ql-folder-heading { margin: 0; font-size: var(--ql-fs-xs); font-weight: 600; text-transform: uppercase; letter-spacing: 0.04em; color: var(--ql-text-muted, inherit); background: none; border: 0; padding: 0; text-align: start; }
.ql-folder-namespace { display: flex; flex-direction: column; gap: var(--ql-space-2); }
.ql-folder-namespace + .ql-folder-namespace { margin-block-start: var(--ql-space-8); }
.ql-folder-trees { display: flex; flex-direction: column; }
.ql-favorite-bar, .ql-accounts, .ql-folder-tree, .ql-folder-subscriptions ul { margin: 0; padding: 0; list-style: none; }
.ql-favorite, .ql-folder-row { display: flex; align-items: center; gap: var(--ql-space-4); border-radius: var(--ql-radius-xs); }
.ql-favorite > button, .ql-folder-label { flex: 1; min-inline-size: 0; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; text-align: start; background: none; border: 0; padding: var(--ql-space-2) var(--ql-space-4); cursor: pointer; }
.ql-favorite.is-selected, .ql-folder-row.is-selected { background: var(--ql-selection); }
.ql-favorite-account { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.ql-folder-row[data-depth="1"] { padding-inline-start: 1rem; }
.ql-folder-row[data-depth="2"] { padding-inline-start: 2rem; }
.ql-folder-row[data-depth="3"] { padding-inline-start: 3rem; }
.ql-folder-row[data-depth="4"] { padding-inline-start: 4rem; }
.ql-folder-row.is-unsubscribed .ql-folder-label { opacity: 0.7; }
.ql-folder-chevron { flex: none; inline-size: 1rem; block-size: 1rem; padding: 0; border: 0; background: none; cursor: pointer; }
button.ql-folder-chevron::before { content: "▸"; }
button.ql-folder-chevron[aria-expanded="true"]::before { content: "▾"; }
.ql-folder-mark { color: var(--ql-text-muted, inherit); }
.ql-folder-unread { flex: none; font-weight: 600; font-variant-numeric: tabular-nums; padding-inline-end: var(--ql-space-4); }
.ql-account { display: flex; align-items: center; gap: var(--ql-space-6); }
.ql-account.is-current .ql-account-name { flex: 1; font-weight: 600; }
.ql-account-switch { display: flex; align-items: center; gap: var(--ql-space-6); background: none; border: 0; padding: var(--ql-space-2) 0; cursor: pointer; }
.ql-account-settings { background: none; border: 0; cursor: pointer; }
.ql-account-dot { flex: none; inline-size: 0.6rem; block-size: 0.6rem; border-radius: 50%; background: var(--ql-tag, var(--ql-tag-gray)); }
.ql-folder-toolbar { display: flex; flex-wrap: wrap; gap: var(--ql-space-4); }
.ql-folder-editor, .ql-folder-confirm, .ql-folder-subscriptions, .ql-folder-status { display: flex; flex-direction: column; gap: var(--ql-space-6); padding: var(--ql-space-8); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs); background: var(--ql-bg-elevated); }
.ql-folder-editor label { display: flex; flex-direction: column; gap: var(--ql-space-2); }
.ql-folder-quota { display: flex; flex-direction: column; gap: var(--ql-space-2); }
.ql-folder-quota meter { inline-size: 100%; }
.ql-folder-quota p { margin: 0; }
.ql-folder-quota.is-full p[role="alert"] { color: var(--ql-danger, #b3261e); }
[data-component="folder-row"].is-drop-target, [data-component="favorite"].is-drop-target { outline: 2px solid var(--ql-focus-ring, currentColor); }
`;
}
