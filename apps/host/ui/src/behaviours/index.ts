// The document-wide behaviours every panel shares.
export { startInlineStyleApplier } from './inline-style';
export { installEscapeKey, ESCAPE_ORDER, type EscapeOptions } from './escape-key';
export { startModalVeil, VEIL_SELECTORS } from './modal-veil';
export { startListArrowKeys, ARROW_LISTS } from './list-keys';
export { startLiveAnnouncements } from './announcements';
export { startNotices, NOTICE_SELECTOR } from './notices';
export { installContextMenu, type EntityKind, type MenuItem, type ContextMenuOptions } from './context-menu';
export { microtaskBatch } from './batch';
export { startContactSearch, startMessageReferences, startBackFocus } from './panel-hooks';
export { MAIL_KINDS, OTHER_PANEL_KINDS } from './entity-kinds';
