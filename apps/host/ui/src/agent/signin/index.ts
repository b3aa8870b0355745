// Application sign-in: the configuration and the installation's answer, the gate controller, the
// sign-in client through the agent with the browser redirect, and the in-page client.
export * from './config';
export * from './errors';
export * from './session';
export * from './agent-client';
export * from './gate';
export * from './in-page-client';
export * from './texts';
