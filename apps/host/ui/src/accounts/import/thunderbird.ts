// Accounts, local folders and address books of a Thunderbird profile, from its preferences. No
// password is read: the profile keeps them elsewhere, and they are typed again in the wizard.
import type { TlsMode } from '../model/deployment';
import type { Endpoints } from '../model/presets';
import { parsePrefs, parseProfilesIni, type PrefValue, type ProfileEntry } from './prefs';

/** Files above this size are refused before they are read. */
export const THUNDERBIRD_MAX_BYTES = 8 * 1024 * 1024;
export const THUNDERBIRD_ACCEPT = '.js,.ini,text/javascript,application/javascript';

export interface ThunderbirdAccount {
  key: string;
  serverType: string;
  displayName: string;
  email: string;
  limit?: 'unsupported-type' | 'incomplete';
  protocol?: 'pop3';
  username?: string;
  endpoints?: Endpoints;
  tlsMode?: TlsMode;
  encryptionUpgraded?: boolean;
  replyTo?: string;
}

export type ThunderbirdImport =
  | { status: 'pending' }
  | { status: 'invalid' }
  | { status: 'profiles'; profiles: ProfileEntry[] }
  | { status: 'ready'; accounts: ThunderbirdAccount[]; localMailDirectories: string[]; addressBooks: string[] };

const list = (v: PrefValue | undefined): string[] =>
  typeof v === 'string' ? v.split(',').map((x) => x.trim()).filter((x) => x !== '') : [];
const text = (v: PrefValue | undefined): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

type Security = 'implicit-tls' | 'starttls' | 'insecure';
const security = (v: PrefValue | undefined): Security => (String(v) === '3' ? 'implicit-tls' : String(v) === '2' ? 'starttls' : 'insecure');
const port = (v: PrefValue | undefined): number | null => (typeof v === 'number' && v >= 1 && v <= 65535 ? v : typeof v === 'string' && /^\d{1,5}$/u.test(v) ? Number(v) : null);

function incomingDefault(pop3: boolean, mode: TlsMode): number {
  return pop3 ? (mode === 'starttls' ? 110 : 995) : mode === 'starttls' ? 143 : 993;
}

// The preferences read below, by the last part of their name: the others (most of a profile:
// folder, filter and add-on settings) are skipped without their values being read.
const READ = new Set(['accounts', 'server', 'identities', 'type', 'directory-rel', 'hostname', 'name', 'socketType', 'port', 'userName', 'useremail', 'fullName', 'reply_to', 'smtpServer', 'defaultserver', 'smtpservers', 'try_ssl', 'filename']);
const wanted = (name: string): boolean => (name.startsWith('mail.') || name.startsWith('ldap_2.')) && READ.has(name.slice(name.lastIndexOf('.') + 1));

/** Accounts, local folders and address books of a preferences text. */
export function readThunderbirdPrefs(prefsText: string): { accounts: ThunderbirdAccount[]; localMailDirectories: string[]; addressBooks: string[] } {
  const prefs = parsePrefs(prefsText, wanted);
  const get = (name: string) => prefs.get(name);
  const accounts: ThunderbirdAccount[] = [];
  const localMailDirectories: string[] = [];
  for (const id of list(get('mail.accountmanager.accounts'))) {
    const serverKey = text(get(`mail.account.${id}.server`));
    const identityKey = list(get(`mail.account.${id}.identities`))[0] ?? '';
    const server = (name: string) => get(`mail.server.${serverKey}.${name}`);
    const identity = (name: string) => (identityKey ? get(`mail.identity.${identityKey}.${name}`) : undefined);
    const type = text(server('type'));
    if (type === 'none') {
      const dir = text(server('directory-rel')).replace(/^\[[^\]]*\]/u, '').replace(/^\/+/u, '');
      if (dir !== '') localMailDirectories.push(dir);
      continue;
    }
    const email = text(identity('useremail'));
    const host = text(server('hostname'));
    const entry: ThunderbirdAccount = {
      key: id,
      serverType: type,
      displayName: text(identity('fullName')) || text(server('name')) || email || id,
      email,
    };
    const replyTo = text(identity('reply_to'));
    if (replyTo) entry.replyTo = replyTo;
    if ((type !== 'imap' && type !== 'pop3') || host === '' || email === '') {
      entry.limit = host !== '' && email !== '' && type !== 'pop3' ? 'unsupported-type' : 'incomplete';
      accounts.push(entry);
      continue;
    }
    const pop3 = type === 'pop3';
    const smtpKey = text(identity('smtpServer')) || text(get('mail.smtp.defaultserver')) || (list(get('mail.smtpservers')).length === 1 ? list(get('mail.smtpservers'))[0]! : '');
    const smtp = (name: string) => (smtpKey ? get(`mail.smtpserver.${smtpKey}.${name}`) : undefined);
    const incoming = security(server('socketType'));
    const outgoing = smtpKey ? security(smtp('try_ssl')) : 'insecure';
    const kept = incoming === outgoing && incoming !== 'insecure';
    const mode: TlsMode = kept ? (incoming as TlsMode) : 'implicit-tls';
    entry.endpoints = {
      imapHost: host,
      imapPort: (kept ? port(server('port')) : null) ?? incomingDefault(pop3, mode),
      smtpHost: text(smtp('hostname')),
      smtpPort: (kept ? port(smtp('port')) : null) ?? (mode === 'starttls' ? 587 : 465),
    };
    entry.tlsMode = mode;
    if (!kept) entry.encryptionUpgraded = true;
    if (pop3) entry.protocol = 'pop3';
    const username = text(server('userName'));
    if (username && username.toLowerCase() !== email.toLowerCase()) entry.username = username;
    accounts.push(entry);
  }
  const addressBooks: string[] = [];
  for (const [name, value] of prefs) {
    const m = /^ldap_2\.servers\.([^.]+)\.filename$/u.exec(name);
    if (m && typeof value === 'string' && value !== 'history.sqlite' && value !== 'history.mab') addressBooks.push(value);
  }
  return { accounts, localMailDirectories, addressBooks };
}

/** What a chosen file holds: accounts, else a profiles list, else nothing usable. */
export function readThunderbirdFile(content: string): ThunderbirdImport {
  const found = readThunderbirdPrefs(content);
  if (found.accounts.length > 0 || found.localMailDirectories.length > 0) return { status: 'ready', ...found };
  const profiles = parseProfilesIni(content);
  if (profiles.length > 0) return { status: 'profiles', profiles };
  return { status: 'invalid' };
}

/** Reads a chosen file: its size is checked before anything is read. */
export async function importThunderbirdFile(file: { size: number; text(): Promise<string> }): Promise<ThunderbirdImport> {
  if (!(file.size >= 0) || file.size > THUNDERBIRD_MAX_BYTES) return { status: 'invalid' };
  try {
    return readThunderbirdFile(await file.text());
  } catch {
    return { status: 'invalid' };
  }
}
