// The page's side of the agent boundary.
//
// - createAgentAccessor(window): the agent call function, or undefined outside the shell. A call
//   rejects with AgentError (message: the shell's or the agent's text; code: "AgentStopped",
//   "AgentUnavailable", "AgentWriteFailed", "AgentTimeout" or "IncompleteProvisionableAccount"
//   when the text says so); a rejection that is not a text is passed on unchanged.
// - createAgentEventSubscription(bridge): one handler per call for "quillane-agent://event".
// - AgentMailTransport: mail operations as agent calls, agent events to listeners.
// - createInMemoryMail(hasAgent): DemoMailTransport with its seeding and account.
// - createSecretStore(call): setSecret at once; only references are kept.
// Everything runs on the page's one event loop and never touches the document.
export * from './call';
export * from './events';
export * from './base64';
export * from './mail-types';
export * from './normalise';
export { AgentMailTransport } from './agent-mail-transport';
export { DemoMailTransport, DEMO_ATTACHMENT_TEXT, DEMO_SEND_REFUSED } from './demo-transport';
export * from './demo-seed';
export * from './secrets';
export * from './adapters/index';
export * from './client';
