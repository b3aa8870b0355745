// The settings model: the record and its defaults, settings named "group.field", patches merged
// group by group through one write queue, migrations, the organisation policy, settings set by
// name, and the account registry's persistence.
//
// createSettingsService(call) builds the service on the agent (getSettings, saveSettings, account
// records) or, without one, on page memory. updateSettings takes a patch or a function of the
// stored record (run in its turn in the queue); subscribe hears each new effective record. Its reads fail with the store's failure; writes fail
// with it too, or with UnsupportedLocaleError ("Langue non prise en charge : "xx"."). Runs on the
// page's event loop; never touches the document (appearanceAttributes answers data to apply).
export * from './record';
export { mergeSettings, UnsupportedLocaleError } from './merge';
export { readStoredRecord, type ReadRecord } from './migrate';
export { applyPolicy, cappedIdleMinutes, APP_LOCK_IDLE_MINUTES, type PolicyResult } from './policy';
export * from './normalise';
export { SETTABLE, setSettingByName, type SetByNameHooks, type SetByNameOutcome, type SettableKind } from './settable';
export { appearanceAttributes, type AppearanceAttributes } from './appearance';
export { createWriteQueue, type WriteQueue } from './queue';
export * from './store';
export * from './accounts';
export { SettingsService, createSettingsService, type OrganizationPolicyStatus, type SettingsChange, type SettingsServiceOptions } from './service';
