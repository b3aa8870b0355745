// The assistant's local triage, used by the message list and by the provider router.
export * from './local-triage';
