// The reading pane: the open message read through the agent, its model, controller and view.
export * from './message';
export * from './model';
export * from './controller';
export * from './view';
