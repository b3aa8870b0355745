// The reading pane's dock: its tab set and markup.
export * from './tabs';
export * from './view';
