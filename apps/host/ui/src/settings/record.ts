// The settings record: an object of groups, each an object of fields, named "group.field". The
// defaults below are a new record; groups and fields not listed are kept as stored.

export type SettingsGroup = Record<string, unknown>;
export type SettingsRecord = Record<string, SettingsGroup>;
/** A patch: per group, the fields to set; a field set to undefined removes it. */
export type SettingsPatch = Record<string, SettingsGroup | undefined>;

export const TEXT_ZOOM_STEPS = [80, 90, 100, 110, 125, 150, 175, 200] as const;
export const UNDO_SEND_SECONDS = [0, 5, 10, 20, 30] as const;
export const OFFLINE_RETENTION_DAYS = [0, 30, 90, 180, 365] as const;

export function defaultSettings(): SettingsRecord {
  return {
    appearance: {
      theme: 'system',
      density: 'comfortable',
      textZoom: 100,
      readingPane: 'right',
      previewLines: 1,
      darkMessageBodies: true,
      senderImages: true,
    },
    security: {
      blockRemoteContent: true,
      requireEncryption: false,
      collectRecipients: true,
      undoSendSeconds: 10,
      clickLinksInMessage: true,
    },
    language: { locale: 'fr' },
    notifications: { enabled: true, playSound: true, showPreview: true },
    aiAssistant: { enabled: false },
    readReceipts: { offerOnRequest: false },
    sorting: { senderCategories: {}, groupThreads: false, splitInbox: false },
    junk: { adaptive: true },
    keyboard: { shortcuts: {}, autoAdvance: 'next' },
    reading: { markAsRead: 'immediately', markAsReadDelaySeconds: 5 },
    tags: { custom: [] },
    conversations: { muted: [] },
    search: { saved: [] },
    folders: { favorites: [] },
    storage: { offlineRetentionDays: 0 },
    network: { workOffline: false },
    contacts: {},
    calendar: {},
    tasks: {},
    updates: { channel: 'stable' },
    health: { crValidation: false },
    addons: {},
  };
}

export function isGroup(value: unknown): value is SettingsGroup {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A deep copy of a JSON-like record (settings hold no functions or dates). */
export function copyRecord<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}
