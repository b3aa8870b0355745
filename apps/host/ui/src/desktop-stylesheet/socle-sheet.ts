// Rules of the base kit's components; they use only tokens.

export function socleSheet(): string {
  return `
[data-ql-titlebar] {
  display: flex; align-items: center; gap: var(--ql-space-8); min-height: 2.5rem;
  padding-inline-start: calc(var(--ql-titlebar-inset-left, 0px) + var(--ql-space-8)); padding-inline-end: var(--ql-space-8);
  background: var(--ql-plane-side); color: var(--ql-text); user-select: none; -webkit-user-select: none;
}
[data-ql-titlebar][data-ql-window-controls="right"] { padding-inline-end: 0; }
[data-ql-titlebar-left], [data-ql-titlebar-right] { display: flex; align-items: center; gap: var(--ql-space-4); }
[data-ql-titlebar-center] { flex: 1; display: flex; justify-content: center; gap: var(--ql-space-4); }
[data-ql-titlebar-item] {
  display: inline-flex; align-items: center; gap: var(--ql-space-6); border: 0; border-radius: var(--ql-radius-xs);
  background: transparent; color: inherit; font: inherit; padding: var(--ql-space-4) var(--ql-space-8);
}
[data-ql-titlebar-item]:hover { background: var(--ql-hover); }
[data-ql-titlebar-item][aria-pressed="true"], [data-ql-titlebar-item][aria-current="page"] { background: var(--ql-selection); }
[data-ql-titlebar-item][data-variant="search"] { min-inline-size: 16rem; background: var(--ql-control-fill); color: var(--ql-text-muted); }
[data-ql-titlebar-item] kbd { font-family: var(--ql-font-mono); font-size: var(--ql-fs-2xs); }
[data-ql-titlebar-window] { display: flex; align-self: stretch; width: 68px; margin-inline-start: auto; }
button[data-ql-window] { flex: 1; border: 0; background: transparent; color: inherit; display: grid; place-items: center; }
button[data-ql-window]:hover { background: var(--ql-hover); }
button[data-ql-window="close"]:hover { background: var(--ql-danger); color: var(--ql-action-contrast); }
[data-ql-resize] { position: fixed; z-index: var(--ql-tooltip-z); }
[data-ql-resize="n"], [data-ql-resize="s"] { left: 6px; right: 6px; height: 4px; cursor: ns-resize; }
[data-ql-resize="e"], [data-ql-resize="w"] { top: 6px; bottom: 6px; width: 4px; cursor: ew-resize; }
[data-ql-resize="n"] { top: 0; } [data-ql-resize="s"] { bottom: 0; }
[data-ql-resize="e"] { right: 0; } [data-ql-resize="w"] { left: 0; }
[data-ql-resize="ne"], [data-ql-resize="nw"], [data-ql-resize="se"], [data-ql-resize="sw"] { width: 6px; height: 6px; }
[data-ql-resize="ne"] { top: 0; right: 0; cursor: nesw-resize; } [data-ql-resize="sw"] { bottom: 0; left: 0; cursor: nesw-resize; }
[data-ql-resize="nw"] { top: 0; left: 0; cursor: nwse-resize; } [data-ql-resize="se"] { bottom: 0; right: 0; cursor: nwse-resize; }
[data-ql-tooltip] {
  position: fixed; z-index: var(--ql-tooltip-z); max-inline-size: 20rem; pointer-events: none;
  padding: var(--ql-space-4) var(--ql-space-8); border-radius: var(--ql-radius-2xs); border: 1px solid var(--ql-tooltip-border);
  background: var(--ql-tooltip-bg); color: var(--ql-tooltip-text); font-size: var(--ql-fs-xs); box-shadow: var(--ql-shadow-raised);
}
[data-ql-bubble] {
  position: fixed; z-index: var(--ql-bubble-z); inset-inline-end: var(--ql-space-16);
  bottom: calc(var(--ql-space-16) + var(--ql-bubble-bottom-margin) + var(--ql-bubble-offset, 0px));
  display: flex; align-items: center; gap: var(--ql-space-8); max-inline-size: 28rem;
  padding: var(--ql-space-8) var(--ql-space-12); border-radius: var(--ql-radius-sm);
  background: var(--ql-notice-bg, var(--ql-bg-elevated)); color: var(--ql-notice-text, var(--ql-text));
  border: 1px solid var(--ql-notice-color, var(--ql-surface-border)); box-shadow: var(--ql-shadow-menu);
}
[data-ql-bubble][role="alert"] { --ql-notice-bg: var(--ql-alert-bg); --ql-notice-text: var(--ql-alert-text); --ql-notice-color: var(--ql-alert-border); }
[data-ql-bubble][hidden] { display: none; }
[data-role="notice-bubble-close"] { border: 0; background: transparent; color: inherit; padding: var(--ql-space-2); border-radius: var(--ql-radius-2xs); }
[data-ql-status-bar] {
  display: flex; align-items: center; gap: var(--ql-space-8); min-height: 1.5rem; padding: 0 var(--ql-space-8);
  background: var(--ql-plane-side); color: var(--ql-text-muted); font-size: var(--ql-fs-xs); border-top: 1px solid var(--ql-surface-border);
}
[data-ql-status-toggle] { border: 0; background: transparent; color: inherit; font: inherit; display: inline-flex; gap: var(--ql-space-4); align-items: center; }
[data-ql-status-toggle][data-tone="warning"] { color: var(--ql-warning-text); }
[data-ql-status-item][data-tone="warning"] { color: var(--ql-warning-text); }
[data-ql-status-item][data-tone="danger"] { color: var(--ql-danger-text); }
#ql-status-panel {
  position: fixed; bottom: 2rem; inset-inline-start: var(--ql-space-8); z-index: var(--ql-bubble-z); min-inline-size: 16rem;
  padding: var(--ql-space-8); background: var(--ql-bg-elevated); color: var(--ql-text); border-radius: var(--ql-radius-sm); box-shadow: var(--ql-shadow-menu);
}
[data-role="pane-splitter"] { flex: 0 0 4px; background: transparent; touch-action: none; }
[data-role="pane-splitter"][aria-orientation="vertical"] { cursor: col-resize; }
[data-role="pane-splitter"][aria-orientation="horizontal"] { cursor: row-resize; }
[data-role="pane-splitter"]:hover, [data-role="pane-splitter"]:focus-visible { background: var(--ql-selection); }
:root[data-pane-resizing="column"] * { cursor: col-resize !important; user-select: none; }
:root[data-pane-resizing="row"] * { cursor: row-resize !important; user-select: none; }
[data-ql-announcer] { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); white-space: nowrap; }
[data-component="entity-context-menu"] {
  position: fixed; z-index: var(--ql-dialog-z); min-inline-size: 12rem; padding: var(--ql-space-4);
  background: var(--ql-bg-elevated); color: var(--ql-text); border-radius: var(--ql-radius-xs); box-shadow: var(--ql-shadow-menu);
}
[data-component="entity-context-menu"] [role="menuitem"] {
  display: block; inline-size: 100%; text-align: start; border: 0; background: transparent; color: inherit; font: inherit;
  padding: var(--ql-space-6) var(--ql-space-8); border-radius: var(--ql-radius-2xs);
}
[data-component="entity-context-menu"] [role="menuitem"]:hover, [data-component="entity-context-menu"] [role="menuitem"]:focus { background: var(--ql-selection); }
[data-motion="enter"] { animation: ql-row-enter var(--ql-dur-ui) var(--ql-ease-out); }
[data-motion="leave"] { animation: ql-row-leave var(--ql-dur-ui) var(--ql-ease-out) forwards; overflow: hidden; pointer-events: none; }
[data-motion="send"] { animation: ql-send var(--ql-dur-panel) var(--ql-ease-out) forwards; pointer-events: none; }
@keyframes ql-row-enter { from { opacity: 0; transform: translateY(-4px); } }
@keyframes ql-row-leave { from { block-size: var(--ql-row-h); } to { block-size: 0; opacity: 0; } }
@keyframes ql-send { to { opacity: 0; transform: translateY(-24px) scale(0.96); } }
@media (prefers-reduced-motion: reduce) {
  [data-motion], [data-ql-bubble], [data-ql-tooltip] { animation: none !important; transition: none !important; }
}
`;
}
