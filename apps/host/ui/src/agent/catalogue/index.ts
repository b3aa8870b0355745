// The catalogue of the agent boundary: methods with their parameters and the part of each answer
// that the page reads, and the events the page handles. Pure data; no call is made here.
export * from './shape';
export { AGENT_METHODS, isAgentMethod, messageSummary, folderRecord, accountRecord } from './methods';
export type { AgentMethodName, AgentParams, AgentAnswer } from './methods';
export { AGENT_EVENTS, SYNC_DOMAINS, isAgentEvent } from './events';
export type { AgentEventName, AgentEventPayload } from './events';
