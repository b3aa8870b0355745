// The feeds panel's rules: three panes (navigation with the feed tree and the add form, entries
// with the feed's details, the reading pane with its frame), one column on narrow windows.
// Tokens only.
const TONES = ['#3b6fd6', '#0f766e', '#a8823f', '#b45309', '#7c3aed', '#be123c', '#15803d', '#475569'];

export function feedsSheet(): string {
  return `
.feeds { display: grid; grid-template-columns: 17rem minmax(16rem, 24rem) minmax(0, 1fr); gap: var(--ql-space-16, 16px); min-height: 100%; align-items: stretch; }
.feeds button, .feeds input { font: inherit; color: inherit; }
.feeds button:focus-visible, .feeds input:focus-visible, .feeds summary:focus-visible { outline: 2px solid var(--ql-focus, var(--ql-action)); outline-offset: 1px; }
.feeds button { border: 1px solid var(--ql-surface-border); background: var(--ql-surface); border-radius: var(--ql-radius-xs, 6px); padding: 3px 10px; cursor: pointer; }
.feeds-nav, .feeds-pane, .feeds-reading { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); min-inline-size: 0; }
.feeds-nav { font-size: var(--ql-fs-sm); }
.feeds-nav-head h1 { font-size: var(--ql-fs-lg); margin: 0 0 var(--ql-space-6, 6px); }
.feeds-tools { display: flex; flex-wrap: wrap; gap: var(--ql-space-6, 6px); }
.feeds-tree-list, .feeds-entries { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: 2px; }
.feeds-folder h3 { font-size: var(--ql-fs-xs); color: var(--ql-text-muted); margin: var(--ql-space-8, 8px) 0 2px; }
.feeds .feeds-feed, .feeds .feeds-entry { inline-size: 100%; display: flex; align-items: center; gap: var(--ql-space-8, 8px); text-align: start; border: 1px solid transparent; background: transparent; padding: 4px 6px; }
.feeds .feeds-feed[aria-current="true"], .feeds .feeds-entry[aria-current="true"] { background: var(--ql-selection, var(--ql-surface)); border-color: var(--ql-surface-border); }
.feeds-feed-title { flex: 1; min-inline-size: 0; overflow-wrap: anywhere; }
.feeds-avatar { inline-size: 1.6rem; block-size: 1.6rem; border-radius: 50%; display: inline-flex; align-items: center; justify-content: center; flex: none; color: #fff; font-size: var(--ql-fs-xs); font-weight: 700; background: ${TONES[0]}; }
${TONES.map((c, i) => `.feeds-avatar[data-tone="${i}"] { background: ${c}; }`).join('\n')}
.feeds-unread { font-size: var(--ql-fs-xs); border-radius: 999px; padding: 0 6px; background: var(--ql-action); color: var(--ql-action-text, #fff); }
.feeds-error-mark, .feeds-error { color: var(--ql-danger, #b91c1c); }
.feeds-add { display: flex; flex-direction: column; gap: 4px; margin-block-start: auto; }
.feeds-add input { padding: 4px 8px; border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); }
.feeds-add input[aria-invalid="true"] { border-color: var(--ql-danger, #b91c1c); }
.feeds-add [role="alert"] { margin: 0; color: var(--ql-danger, #b91c1c); }
.feeds-back, .feeds-narrow-title, .feeds-add-again { display: none; }
.feeds .feeds-entry { flex-direction: column; align-items: stretch; gap: 2px; }
.feeds-entry-title { overflow-wrap: anywhere; }
.feeds-entry[data-unread] .feeds-entry-title { font-weight: 700; }
.feeds-entry[data-flagged] .feeds-entry-title::before { content: "⚑ "; color: var(--ql-danger, #b91c1c); }
.feeds-entry-meta, .feeds-address { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); overflow-wrap: anywhere; margin: 0; }
.feeds-details h2, .feeds-reading h2 { margin: 0; font-size: var(--ql-fs-lg); }
.feeds-details p { margin: 2px 0; }
.feeds-notice { margin: 0; padding: 6px 10px; border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); border: 1px solid var(--ql-surface-border); }
.feeds-notice[role="alert"] { border-color: var(--ql-danger, #b91c1c); }
.feeds-confirm { border: 1px solid var(--ql-danger, #b91c1c); border-radius: var(--ql-radius-xs, 6px); padding: var(--ql-space-8, 8px); display: flex; flex-wrap: wrap; gap: var(--ql-space-8, 8px); align-items: center; }
.feeds-confirm p { margin: 0; flex-basis: 100%; }
.feeds-empty { color: var(--ql-text-muted); }
.feeds-remote { margin: 0; font-size: var(--ql-fs-sm); color: var(--ql-text-muted); }
.feeds-body { flex: 1; min-block-size: 24rem; inline-size: 100%; border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: #fff; }
.feeds-body[data-dark-body] { background: transparent; }
[data-ql-narrow] .feeds { grid-template-columns: minmax(0, 1fr); }
[data-ql-narrow] .feeds[data-feed-selected] .feeds-nav { display: none; }
[data-ql-narrow] .feeds:not([data-feed-selected]) .feeds-pane { display: none; }
[data-ql-narrow] .feeds-back, [data-ql-narrow] .feeds-narrow-title, [data-ql-narrow] .feeds-add-again { display: revert; }
`;
}
