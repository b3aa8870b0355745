// The base kit: small components that work directly on the document, for the frame to mount.
export { socleKeyToAppKey, socleTranslate, type Translate } from './texts';
export { detectPlatform, markPlatform, type Platform } from './platform';
export { createAnnouncer, type Announcer, type Politeness } from './announcer';
export { watchColourScheme } from './colour-scheme';
export { isVisible } from './visibility';
export { guardModal, CLOSED as MODAL_CLOSED, type ModalState } from './modal-guard';
export { startNoticeBubbles, type BubbleOptions } from './bubbles';
export { startTooltips } from './tooltips';
export { startsWindowDrag, installWindowDrag, type WindowMover } from './window-drag';
export { createTitlebar, type Titlebar, type TitlebarItem, type WindowControls, type WindowCommand } from './titlebar';
export { startResizeEdges, resizedRect, type WindowRect, type ResizeOptions } from './resize-edges';
export { createStatusBar, type StatusBar, type StatusItem, type Activity } from './status-bar';
export { startDockTabKeys } from './dock-tabs';
export { startInfoCards } from './info-cards';
export { startBusyIndicator } from './busy';
export { readStored, writeStored, type KeyValueStorage } from './storage';
export { createRenderScheduler, keepFocus, type RenderScheduler } from '../view';
export { startSplitters, resolvePane, type SplitterOptions, type PaneRange, type ResolvedPane } from './splitters';
