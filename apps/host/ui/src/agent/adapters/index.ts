export * from './account-connection';
export * from './connection-tests';
export * from './oauth';
export * from './stores';
export * from './services';
export * from './compose-stores';
