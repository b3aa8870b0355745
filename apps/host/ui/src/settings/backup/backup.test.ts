// The settings backup against an independent reading in Python (hashlib, unicodedata,
// python3-cryptography): each side opens what the other wrote; altered headers, oversized files
// and unacceptable iteration counts are refused before any derivation.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { defaultSettings, type SettingsRecord } from '../record';
import { backupFileName, BackupError, exportBackup, passphraseProblem, readBackupHeader, restoreBackup, strippedSettings } from './backup';

const ORACLE = resolve(__dirname, '../../../../../../tests/python/settings_crypto_oracle.py');
const python = (...args: string[]): string => execFileSync('python3', [ORACLE, ...args], { encoding: 'utf8' });
const dir = mkdtempSync(join(tmpdir(), 'quibak-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
const c = globalThis.crypto;
const encoder = new TextEncoder();

const SETTINGS: SettingsRecord = {
  ...defaultSettings(),
  appearance: { theme: 'dark', textZoom: 125 },
  language: { locale: 'de' },
  security: { blockRemoteContent: true, appLock: { verifier: { hash: 'x' }, idleMinutes: 5 }, weskaranReportKeySecretRef: 'ref-1' },
  aiAssistant: { enabled: true, remote: { configSecretRef: 'r' }, hubTokenSecretRef: 'h', model: 'm' },
  contacts: { sort: 'givenName', carddav: { url: 'https://x' }, directories: [] },
  calendar: { weekStart: 1, caldav: {} },
  junk: { adaptive: true, model: { spam: 1 } },
  addons: { accounts: {} },
  updates: { channel: 'beta' },
  organization: { policy: {} },
};
// NFC: "é" typed as e + combining acute counts once.
const PASSPHRASE = 'cafe\u0301 du matin 2026';

async function rejection(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
    return 'resolved';
  } catch (error) {
    return error instanceof BackupError ? error.problem : String(error);
  }
}

describe('backup files', { timeout: 60_000 }, () => {
  it('Python opens an exported file: header order, indentation, final line feed and no secrets', async () => {
    const { name, text } = await exportBackup(c, SETTINGS, PASSPHRASE, new Date('2026-12-17T08:30:00.123Z'));
    expect(name).toBe('quillane-reglages-2026-12-17.quibak');
    const file = join(dir, name);
    writeFileSync(file, text);
    const plain = JSON.parse(python('decrypt', file, 'café du matin 2026'));
    expect(plain).toEqual(strippedSettings(SETTINGS));
    expect(plain.security).toEqual({ blockRemoteContent: true });
    expect(plain.aiAssistant).toEqual({ enabled: true, model: 'm' });
    expect([plain.contacts, plain.calendar, plain.junk, plain.addons]).toEqual([{ sort: 'givenName' }, { weekStart: 1 }, { adaptive: true }, undefined]);
    expect(plain.updates).toEqual({ channel: 'beta' });
  });

  it('restores what Python wrote, as a patch of the kept groups without secrets', async () => {
    const settings = JSON.stringify({ appearance: { theme: 'light' }, language: { locale: 'it' }, security: { appLock: { x: 1 }, fooSecretRef: 'y', undoSendSeconds: 5 }, addons: { disabled: ['a'] }, updates: { channel: 'beta' } });
    const text = python('encrypt', 'café du matin 2026', settings, '2026-12-18T10:00:00.000Z');
    const patch = await restoreBackup(c, encoder.encode(text), PASSPHRASE);
    expect(patch).toEqual({ appearance: { theme: 'light' }, language: { locale: 'it' }, security: { undoSendSeconds: 5 } });
  });

  it('refuses altered headers as "passphrase", bad files and iteration counts as "format"', async () => {
    const { text } = await exportBackup(c, SETTINGS, PASSPHRASE, new Date('2026-12-17T08:30:00.000Z'));
    const file = JSON.parse(text);
    const variant = (change: (f: Record<string, any>) => void): Uint8Array => {
      const f = JSON.parse(text);
      change(f);
      return encoder.encode(JSON.stringify(f, null, 2) + '\n');
    };
    const cases: [string, Uint8Array, string][] = [
      ['createdAt', variant((f) => void (f.createdAt = f.createdAt.replace('08:30', '08:31'))), 'passphrase'],
      ['iv', variant((f) => void (f.iv = file.iv.slice(0, -3) + (file.iv.at(-3) === 'A' ? 'B' : 'A') + file.iv.slice(-2))), 'passphrase'],
      ['wrong passphrase', encoder.encode(text), 'passphrase'],
      ['100000 iterations', variant((f) => void (f.kdf.iterations = 100_000)), 'format'],
      ['6000001 iterations', variant((f) => void (f.kdf.iterations = 6_000_001)), 'format'],
      ['fractional iterations', variant((f) => void (f.kdf.iterations = 600_000.5)), 'format'],
      ['cipher', variant((f) => void (f.cipher = 'AES-CBC')), 'format'],
      ['not JSON', encoder.encode('{'), 'format'],
      ['2 MiB + 1', encoder.encode(text + ' '.repeat(2 * 1024 * 1024 + 1 - encoder.encode(text).length)), 'format'],
    ];
    const outcomes = await Promise.all(cases.map(async ([what, bytes]) => [what, await rejection(restoreBackup(c, bytes, what === 'wrong passphrase' ? 'autre phrase de passe' : PASSPHRASE))]));
    expect(outcomes).toEqual(cases.map(([what, , problem]) => [what, problem]));
  });

  it('refuses a crafted iteration count before deriving anything', () => {
    const text = python('encrypt', 'x'.repeat(12), '{}', '2026-12-18T10:00:00.000Z', '100000');
    expect(() => readBackupHeader(encoder.encode(text))).toThrow(BackupError);
  });

  it('names files and checks passphrases', () => {
    expect(backupFileName('2026-12-17T08:30:00.000Z')).toBe('quillane-reglages-2026-12-17.quibak');
    expect(backupFileName('???')).toBe('quillane-reglages-sauvegarde.quibak');
    expect(passphraseProblem('onze-carac.', 'onze-carac.')).toBe('too-short');
    expect(passphraseProblem('cafe\u0301cafe\u0301caf', 'cafe\u0301cafe\u0301caf')).toBe('too-short');
    expect(passphraseProblem('douze-caract', 'douze-caract')).toBeNull();
    expect(passphraseProblem('douze-caract', 'douze-caracT')).toBe('mismatch');
  });
});
