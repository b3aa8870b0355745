// The message list model: pure functions from the listed messages to the rows the list shows.
export * from './types';
export * from './address';
export * from './subject';
export * from './instants';
export * from './conversations';
export * from './junk';
export * from './personal';
export * from './unified';
export * from './rows';
export * from './sort';
export * from './filters';
export * from './sections';
export * from './recompute';
