// Rules of the attachments block of the reading pane: the list, risk lines, the question before a
// risky download, inline thumbnails, the preview, the attached message and the removal notes.
export function attachmentsSheet(): string {
  return `.ql-attachments { padding: var(--ql-space-8) var(--ql-space-16) var(--ql-space-16); border-block-start: 1px solid var(--ql-surface-border); display: grid; gap: var(--ql-space-8); }
.ql-attachments-header { display: flex; align-items: center; gap: var(--ql-space-8); flex-wrap: wrap; }
.ql-attachments-header > h3 { margin: 0; font-size: var(--ql-fs-md); flex: 1; }
.ql-attachments-list { margin: 0; padding: 0; list-style: none; display: grid; gap: var(--ql-space-4); }
.ql-attachment { display: flex; flex-wrap: wrap; align-items: baseline; gap: var(--ql-space-6); min-inline-size: 0; }
.ql-attachment > .ql-reading-attachment-name { overflow-wrap: anywhere; font-weight: 500; }
.ql-attachment-size { color: var(--ql-text-muted); }
.ql-attachment-buttons { display: inline-flex; gap: var(--ql-space-4); margin-inline-start: auto; }
.ql-attachment-risk { flex-basis: 100%; margin: 0; font-size: var(--ql-fs-sm); color: var(--ql-danger-text, var(--ql-text)); font-weight: 600; }
.ql-attachment[data-deleted] .ql-reading-attachment-name { text-decoration: line-through; color: var(--ql-text-muted); }
.ql-attachments-confirm { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6); padding: var(--ql-space-8); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md, 6px); }
.ql-attachments-confirm > p { margin: 0; flex-basis: 100%; }
.ql-attachments-error { margin: 0; color: var(--ql-danger-text, var(--ql-text)); }
.ql-attachment-thumbnails { display: flex; flex-wrap: wrap; gap: var(--ql-space-8); }
.ql-attachment-thumbnail { max-inline-size: 12rem; max-block-size: 9rem; object-fit: contain; border: 1px solid var(--ql-surface-border); }
.ql-attachment-preview { display: grid; gap: var(--ql-space-6); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md, 6px); padding: var(--ql-space-8); }
.ql-attachment-preview > header { display: flex; align-items: center; gap: var(--ql-space-8); justify-content: space-between; }
.ql-attachment-image, .ql-attachment-page { max-inline-size: 100%; block-size: auto; }
/* A set height: the pages decode after the preview shows, and it is scrolled to before. */
.ql-attachment-pages { display: grid; align-content: start; gap: var(--ql-space-8); block-size: 70vh; overflow: auto; }
.ql-attachment-text { margin: 0; max-block-size: 60vh; overflow: auto; white-space: pre-wrap; overflow-wrap: anywhere; font-family: var(--ql-font-mono, monospace); font-size: var(--ql-fs-sm); }
.ql-attachment-document { inline-size: 100%; block-size: 60vh; border: 0; background: #fff; }
.ql-attachment-truncated { margin: 0; font-size: var(--ql-fs-sm); color: var(--ql-text-muted); }
.ql-attachment-note { flex-basis: 100%; margin: 0; font-size: var(--ql-fs-sm); }
.ql-attachments-note { margin: 0; }
.ql-attached-message { display: grid; gap: var(--ql-space-6); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md, 6px); padding: var(--ql-space-8); }
.ql-attachment-preview:focus-visible, .ql-attached-message:focus-visible { outline: 2px solid var(--ql-focus, var(--ql-action)); outline-offset: 1px; }
.ql-attached-message-head { display: flex; align-items: center; gap: var(--ql-space-8); justify-content: space-between; }
.ql-attached-message-head > h3 { margin: 0; font-size: var(--ql-fs-md); }
.ql-attached-message .message-html-body, .ql-attached-message iframe { inline-size: 100%; min-block-size: 16rem; border: 0; }
.ql-attached-message-attachments { margin: 0; padding-inline-start: var(--ql-space-16); }`;
}
