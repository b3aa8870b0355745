// The view host and the render scheduler: where controllers' HTML meets the live document.
export { createViewHost, fitMenu, type ViewHost, type ViewHostOptions, type DragEventRef, type FocusWhere } from './view-host';
export { createRenderScheduler, type RenderScheduler, type SchedulerOptions } from './scheduler';
export { keepFocus } from './focus-keeper';
export { updatePanel } from './panel-update';
export { motionAllowed } from './motion';
export { mailMorph } from './mail-morph';
