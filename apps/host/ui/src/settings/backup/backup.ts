// The settings backup file (".quibak"): the settings without their secrets, sealed with AES-GCM
// under a key derived from a passphrase (PBKDF2-SHA-256), the header bound as associated data.
// Export and restore are plain functions over Web Crypto; restore answers a settings patch.
import { decodeBase64, encodeBase64 } from '../../agent/base64';
import { isLanguageCode } from '../../i18n/languages';
import { acceptableIterations, PBKDF2_ALGORITHM, PBKDF2_ITERATIONS, pbkdf2AesKey, secretLength } from '../crypto';
import { isGroup, type SettingsPatch, type SettingsRecord } from '../record';

export const BACKUP_FORMAT = 'quillane.settings-backup';
export const BACKUP_VERSION = 1;
export const BACKUP_CIPHER = 'AES-GCM-256';
export const BACKUP_MIME = 'application/json';
export const BACKUP_ACCEPT = '.quibak,application/json';
export const MAX_BACKUP_BYTES = 2 * 1024 * 1024;
export const PASSPHRASE_MIN_LENGTH = 12;

export type BackupProblem = 'too-short' | 'mismatch' | 'passphrase' | 'format' | 'failed';

const MESSAGES: Partial<Record<BackupProblem, string>> = {
  passphrase: 'Phrase de passe incorrecte.',
  format: "Ce fichier n'est pas une sauvegarde QUILLANE lisible.",
};

export class BackupError extends Error {
  override readonly name = 'BackupError';
  constructor(readonly problem: BackupProblem, message = MESSAGES[problem] ?? 'Opération impossible.') {
    super(message);
  }
}

/** The header and content of a backup file, in the order they are written. */
export interface BackupFile {
  format: typeof BACKUP_FORMAT;
  version: typeof BACKUP_VERSION;
  createdAt: string;
  kdf: { algorithm: typeof PBKDF2_ALGORITHM; iterations: number; salt: string };
  cipher: typeof BACKUP_CIPHER;
  iv: string;
  content: string;
}

/** Fields removed from their group before writing and again after reading: secrets and device-bound state. */
const STRIPPED: Readonly<Record<string, readonly string[]>> = {
  aiAssistant: ['remote', 'hubTokenSecretRef'],
  security: ['appLock'],
  contacts: ['carddav', 'directories'],
  calendar: ['caldav'],
  tasks: ['caldav'],
  junk: ['model'],
};

/** The groups a restore takes from a file; others are left as they are here. */
export const RESTORED_GROUPS = [
  'appearance', 'security', 'language', 'notifications', 'aiAssistant', 'readReceipts', 'sorting', 'junk', 'keyboard',
  'reading', 'tags', 'conversations', 'search', 'folders', 'storage', 'network', 'contacts', 'calendar', 'tasks',
] as const;

// Any member named "...SecretRef" points into this device's secret store: it never travels.
function withoutSecretRefs(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(withoutSecretRefs);
  if (!isGroup(value)) return value;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value)) if (!k.endsWith('SecretRef')) out[k] = withoutSecretRefs(v);
  return out;
}

function stripGroup(name: string, group: Record<string, unknown>): Record<string, unknown> {
  const out = withoutSecretRefs(group) as Record<string, unknown>;
  for (const field of STRIPPED[name] ?? []) delete out[field];
  return out;
}

/** The settings as written into a backup: secrets, the app lock, the learned filter and add-ons left out. */
export function strippedSettings(settings: SettingsRecord): SettingsRecord {
  const out: SettingsRecord = {};
  for (const [name, group] of Object.entries(settings)) {
    if (name === 'addons' || !isGroup(group)) continue;
    out[name] = stripGroup(name, group);
  }
  return out;
}

/** "quillane-reglages-2026-12-17.quibak" from the export instant. */
export function backupFileName(createdAt: string): string {
  const day = createdAt.slice(0, 10).replace(/[^0-9-]/g, '');
  return `quillane-reglages-${day === '' ? 'sauvegarde' : day}.quibak`;
}

export function passphraseProblem(passphrase: string, confirm: string): BackupProblem | null {
  if (secretLength(passphrase) < PASSPHRASE_MIN_LENGTH) return 'too-short';
  return passphrase.normalize('NFC') === confirm.normalize('NFC') ? null : 'mismatch';
}

function associatedData(h: Omit<BackupFile, 'content'>): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(JSON.stringify([h.format, h.version, h.createdAt, h.kdf.algorithm, h.kdf.iterations, h.kdf.salt, h.cipher, h.iv]));
}

/** The backup file's text: two-space indentation and a final line feed. */
export async function exportBackup(c: Crypto, settings: SettingsRecord, passphrase: string, now: Date): Promise<{ name: string; text: string }> {
  const salt = c.getRandomValues(new Uint8Array(16));
  const iv = c.getRandomValues(new Uint8Array(12));
  const header: Omit<BackupFile, 'content'> = {
    format: BACKUP_FORMAT,
    version: BACKUP_VERSION,
    createdAt: now.toISOString(),
    kdf: { algorithm: PBKDF2_ALGORITHM, iterations: PBKDF2_ITERATIONS, salt: encodeBase64(salt) },
    cipher: BACKUP_CIPHER,
    iv: encodeBase64(iv),
  };
  const key = await pbkdf2AesKey(c, passphrase, salt, PBKDF2_ITERATIONS);
  const plain = new TextEncoder().encode(JSON.stringify(strippedSettings(settings)));
  const sealed = new Uint8Array(await c.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: associatedData(header), tagLength: 128 }, key, plain));
  plain.fill(0);
  const file: BackupFile = { ...header, content: encodeBase64(sealed) };
  return { name: backupFileName(header.createdAt), text: `${JSON.stringify(file, null, 2)}\n` };
}

/** The header of a file's text, checked before any derivation; BackupError "format" otherwise. */
export function readBackupHeader(bytes: Uint8Array): BackupFile {
  if (bytes.length > MAX_BACKUP_BYTES) throw new BackupError('format');
  let parsed: unknown;
  try {
    parsed = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    throw new BackupError('format');
  }
  if (!isGroup(parsed)) throw new BackupError('format');
  const f = parsed;
  const kdf = f['kdf'];
  const ok = f['format'] === BACKUP_FORMAT
    && f['version'] === BACKUP_VERSION
    && typeof f['createdAt'] === 'string'
    && typeof f['iv'] === 'string'
    && typeof f['content'] === 'string'
    && f['cipher'] === BACKUP_CIPHER
    && isGroup(kdf)
    && kdf['algorithm'] === PBKDF2_ALGORITHM
    && acceptableIterations(kdf['iterations'])
    && typeof kdf['salt'] === 'string';
  if (!ok) throw new BackupError('format');
  return f as unknown as BackupFile;
}

/** The settings patch a backup restores; BackupError "format" or "passphrase". */
export async function restoreBackup(c: Crypto, bytes: Uint8Array, passphrase: string): Promise<SettingsPatch> {
  const file = readBackupHeader(bytes);
  const { content, ...header } = file;
  const key = await pbkdf2AesKey(c, passphrase, decodeBase64(file.kdf.salt), file.kdf.iterations);
  let plain: Uint8Array;
  try {
    plain = new Uint8Array(await c.subtle.decrypt({ name: 'AES-GCM', iv: decodeBase64(file.iv), additionalData: associatedData(header), tagLength: 128 }, key, decodeBase64(content)));
  } catch {
    throw new BackupError('passphrase');
  }
  let settings: unknown;
  try {
    settings = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain));
  } catch {
    throw new BackupError('format');
  } finally {
    plain.fill(0);
  }
  if (!isGroup(settings)) throw new BackupError('format');
  const patch: SettingsPatch = {};
  for (const name of RESTORED_GROUPS) {
    const group = settings[name];
    if (group === undefined) continue;
    if (!isGroup(group)) throw new BackupError('format');
    patch[name] = stripGroup(name, group);
  }
  const locale = patch['language']?.['locale'];
  if (locale !== undefined && !isLanguageCode(locale)) throw new BackupError('format');
  return patch;
}
