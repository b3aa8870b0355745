// The settings panel: its controller, view and mounting, and the section registry through which
// areas add their sections (registry.ts explains how; registered.ts lists them).
export * from './sections';
export * from './registry';
export { createSettingsPanel, normaliseSender, untrustSenderPatch, SAVED_MARK_MS, type NavGroup, type SettingsPanel, type SettingsPanelModel, type SettingsPanelOptions, type SettingsVue } from './controller';
export { settingsPanelView, type PanelViewModel } from './view';
export { mountSettingsPanel, type MountedPanel } from './mount';
export { SETTINGS_SECTIONS } from './registered';
export { sectionTitle, checkbox, radios, select, secretField, choiceOf, booleanOf, type FieldReader } from '../sections/fields';
