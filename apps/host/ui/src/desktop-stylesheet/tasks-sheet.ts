// The tasks and notes panels' rules: the sidebar with its lists, the tasks' filters, toolbar and
// rows with their subtasks, the notes' rows, and the editors (which borrow the agenda's dialog).
// Tokens only.
export function tasksSheet(): string {
  return `
:is(.tasks, .notes) { display: grid; grid-template-columns: 17rem minmax(0, 1fr); gap: var(--ql-space-16, 16px); min-height: 100%; align-items: start; }
:is(.tasks, .notes) button, :is(.tasks, .notes) input, :is(.tasks, .notes) select, :is(.tasks, .notes) textarea { font: inherit; color: inherit; }
:is(.tasks, .notes) button:focus-visible, :is(.tasks, .notes) input:focus-visible, :is(.tasks, .notes) select:focus-visible, :is(.tasks, .notes) textarea:focus-visible, :is(.tasks, .notes) summary:focus-visible { outline: 2px solid var(--ql-focus, var(--ql-action)); outline-offset: 1px; }
:is(.tasks, .notes) button { border: 1px solid var(--ql-surface-border); background: var(--ql-surface); border-radius: var(--ql-radius-xs, 6px); padding: 3px 10px; cursor: pointer; }
:is(.tasks-sidebar, .notes-sidebar) { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); font-size: var(--ql-fs-sm); }
:is(.tasks-sidebar, .notes-sidebar) h2 { font-size: var(--ql-fs-sm); margin: var(--ql-space-8, 8px) 0 0; color: var(--ql-text-muted); }
:is(.tasks-title, .notes-title) { display: flex; align-items: center; justify-content: space-between; gap: var(--ql-space-8, 8px); }
:is(.tasks-title, .notes-title) h1 { font-size: var(--ql-fs-lg); margin: 0; }
.tasks-filters { display: flex; flex-wrap: wrap; gap: var(--ql-space-6, 6px); }
.tasks-filters button[aria-pressed="true"] { background: var(--ql-selection, var(--ql-surface)); font-weight: 600; }
.tasks-count { color: var(--ql-text-muted); }
:is(.tasks-lists, .notes-lists) { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: 2px; }
:is(.tasks-list-item, .notes-list-item) { display: flex; align-items: center; gap: var(--ql-space-6, 6px); }
:is(.tasks-list-item, .notes-list-item) label { display: flex; align-items: center; gap: var(--ql-space-6, 6px); flex: 1; }
:is(.tasks-list-item, .notes-list-item) button { border: 0; background: transparent; }
.tasks-swatch, .notes-swatch { inline-size: 0.8rem; block-size: 0.8rem; border-radius: 3px; background: var(--tasks-list-color, #a8823f); }
.notes-swatch { background: var(--notes-list-color, #a8823f); }
:is(.tasks-main, .notes-main) { display: flex; flex-direction: column; gap: var(--ql-space-12, 12px); min-inline-size: 0; }
.tasks-toolbar { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-8, 8px) var(--ql-space-16, 16px); }
.tasks-toolbar h2 { margin: 0; font-size: var(--ql-fs-lg); flex-basis: 100%; }
.tasks-toolbar input[type="search"] { padding: 4px 8px; border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); min-inline-size: 16rem; }
.tasks-list, .tasks-children ul { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: 2px; }
.tasks-children ul { padding-inline-start: var(--ql-space-24, 24px); }
.tasks-row { display: flex; flex-wrap: wrap; align-items: baseline; gap: var(--ql-space-6, 6px) var(--ql-space-8, 8px); padding: 6px 8px; border-radius: var(--ql-radius-xs, 6px); border: 1px solid transparent; }
.tasks-row[aria-current="true"] { border-color: var(--ql-action); }
:is(.tasks, .notes) .tasks-row-title { border: 0; background: transparent; padding: 0; font-weight: 600; text-align: start; }
.tasks-row[data-done] .tasks-row-title { text-decoration: line-through; color: var(--ql-text-muted); font-weight: 400; }
.tasks-row-meta { display: flex; flex-wrap: wrap; gap: var(--ql-space-8, 8px); color: var(--ql-text-muted); font-size: var(--ql-fs-xs); flex-basis: 100%; padding-inline-start: 1.6rem; }
.tasks-row-meta [data-overdue], .tasks-overdue { color: var(--ql-danger, #b91c1c); font-weight: 600; }
.tasks-priority[data-priority="1"] { color: var(--ql-danger, #b91c1c); }
.tasks-category { border: 1px solid var(--ql-surface-border); border-radius: 999px; padding: 0 6px; }
:is(.tasks-empty, .notes-empty) { color: var(--ql-text-muted); }
:is(.tasks-notice, .notes-notice) { margin: 0; padding: 6px 10px; border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); border: 1px solid var(--ql-surface-border); }
:is(.tasks-notice, .notes-notice)[role="alert"] { border-color: var(--ql-danger, #b91c1c); }
.tasks-options { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); }
.tasks-options .agenda-source-cards { list-style: none; margin: 0; padding: 0; }
.tasks-options .agenda-source-card { display: flex; flex-direction: column; gap: 2px; overflow-wrap: anywhere; }
.tasks-options .agenda-source-form label { display: flex; flex-direction: column; gap: 2px; }
.tasks-editor-dates { display: flex; flex-wrap: wrap; gap: var(--ql-space-8, 8px); }
:is(.tasks-confirm, .notes-confirm) { border: 1px solid var(--ql-danger, #b91c1c); border-radius: var(--ql-radius-xs, 6px); padding: var(--ql-space-8, 8px); display: flex; flex-wrap: wrap; gap: var(--ql-space-8, 8px); align-items: center; }
:is(.tasks-confirm, .notes-confirm) p { margin: 0; flex-basis: 100%; }
.notes-list { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); max-inline-size: 48rem; }
.notes .notes-row { inline-size: 100%; display: flex; flex-direction: column; align-items: stretch; gap: 2px; text-align: start; padding: 8px 10px; }
.notes .notes-row[aria-current="true"] { border-color: var(--ql-action); }
.notes-row-title { font-weight: 600; }
.notes-row-date, .notes-row-list { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
.notes-row-preview { color: var(--ql-text-muted); overflow-wrap: anywhere; }
`;
}
