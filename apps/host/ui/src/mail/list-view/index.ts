// The message list view and its model.
export * from './model';
export * from './avatar';
export * from './dates';
export * from './entries';
export * from './row';
export * from './toolbar';
export * from './view';
