// Rules of the reading pane beside the message list: its states, header and attachments.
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
.ql-reading-attachment small { color: var(--ql-text-muted); }`;
}
