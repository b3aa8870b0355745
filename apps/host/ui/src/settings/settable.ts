// Settings that may be set by name ("group.field"), for the assistant's actions.
import { LANGUAGES } from '../i18n/languages';
import type { SettingsPatch } from './record';

type Choice = readonly (string | number)[];

export type SettableKind =
  | { kind: 'boolean'; safe?: boolean }
  | { kind: 'choice'; values: Choice }
  | { kind: 'whole'; min: number; max: number };

const bool = (safe?: boolean): SettableKind => (safe === undefined ? { kind: 'boolean' } : { kind: 'boolean', safe });
const choice = (...values: Choice): SettableKind => ({ kind: 'choice', values });

export const SETTABLE: Readonly<Record<string, SettableKind>> = {
  'appearance.theme': choice('light', 'dark', 'system'),
  'appearance.density': choice('compact', 'comfortable', 'spacious'),
  'appearance.textZoom': choice(80, 90, 100, 110, 125, 150, 175, 200),
  'appearance.readingPane': choice('right', 'bottom'),
  'appearance.previewLines': choice(0, 1, 2),
  'appearance.darkMessageBodies': bool(),
  'appearance.senderImages': bool(),
  'security.blockRemoteContent': bool(true),
  'security.requireEncryption': bool(true),
  'security.plainTextOnly': bool(true),
  'security.warnExternalRecipients': bool(true),
  'security.firstContactTip': bool(true),
  'security.clickLinksInMessage': bool(false),
  'security.attachmentReminder': bool(),
  'security.collectRecipients': bool(),
  'security.undoSendSeconds': choice(0, 5, 10, 20, 30),
  'language.locale': choice(...LANGUAGES.map((l) => l.code)),
  'language.spellCheck': bool(),
  'notifications.enabled': bool(),
  'notifications.playSound': bool(),
  'notifications.vipOnly': bool(),
  'notifications.unreadBadge': bool(),
  'notifications.showPreview': bool(false),
  'readReceipts.offerOnRequest': bool(false),
  'aiAssistant.enabled': bool(false),
  'aiAssistant.captureExchanges': bool(false),
  'sorting.groupThreads': bool(),
  'sorting.splitInbox': bool(),
  'sorting.groupByDate': bool(),
  'sorting.screener': bool(),
  'junk.adaptive': bool(),
  'network.workOffline': bool(),
  'calendar.showBirthdays': bool(),
  'updates.autoInstall': bool(),
  'keyboard.autoAdvance': choice('next', 'previous', 'off'),
  'reading.markAsRead': choice('immediately', 'delay', 'never'),
  'reading.markAsReadDelaySeconds': { kind: 'whole', min: 1, max: 120 },
  'conversations.cleanupDestination': choice('trash', 'archive'),
  'storage.offlineRetentionDays': choice(0, 30, 90, 180, 365),
  'contacts.sort': choice('displayName', 'givenName', 'familyName'),
  'calendar.weekStart': choice(1, 0, 6),
  'tasks.sort': choice('due', 'priority', 'title'),
  'tasks.filter': choice('open', 'current', 'all'),
  'updates.channel': choice('stable', 'beta'),
};

export type SetByNameOutcome = 'invalid' | 'prepare' | 'applied';

const INVALID = Symbol('invalid');

/** The value coerced for the setting, or INVALID. */
function coerce(kind: SettableKind, value: unknown): unknown {
  if (kind.kind === 'boolean') {
    if (typeof value === 'boolean') return value;
    if (value === 'true') return true;
    if (value === 'false') return false;
    return INVALID;
  }
  const numeric = kind.kind === 'whole' || kind.values.every((v) => typeof v === 'number');
  const v = numeric && typeof value === 'string' && /^-?\d+$/.test(value) ? Number(value) : value;
  if (kind.kind === 'whole') {
    return typeof v === 'number' && Number.isInteger(v) && v >= kind.min && v <= kind.max ? v : INVALID;
  }
  return kind.values.includes(v as string) ? v : INVALID;
}

export interface SetByNameHooks {
  /** Writes the patch (through the settings service's queue). */
  update(patch: SettingsPatch): Promise<unknown>;
  /** Opens the settings section of a group, where the user confirms. */
  openSettingsSection(group: string): void;
}

export async function setSettingByName(name: string, value: unknown, hooks: SetByNameHooks): Promise<SetByNameOutcome> {
  const kind = Object.prototype.hasOwnProperty.call(SETTABLE, name) ? SETTABLE[name] : undefined;
  if (!kind) return 'invalid';
  const coerced = coerce(kind, value);
  if (coerced === INVALID) return 'invalid';
  const [group, field] = name.split('.') as [string, string];
  if (kind.kind === 'boolean' && kind.safe !== undefined && coerced !== kind.safe) {
    hooks.openSettingsSection(group);
    return 'prepare';
  }
  await hooks.update({ [group]: { [field]: coerced } });
  return 'applied';
}
