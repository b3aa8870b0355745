// The contacts panel's address books: one CardDAV account (discovery, choice, synchronisation,
// forgetting) and the LDAP directories (form, test, toggle, removal). The protocols are the
// agent's; credentials reach the secret store only, and a reference is forgotten only once no
// holder (this panel, the calendar's sources, a pending form) still uses it. No document.
import type { AgentCall } from '../agent/call';
import type { SecretStore } from '../agent/secrets';
import { createServerCredentials, readServerForm } from '../calendar/dav-collections';
import { pageIdentifier } from '../calendar/itip';
import type { ActionTable, ElementRef } from '../core/contract';
import type { ContactsController } from './contacts-controller';
import { directoryPort, type CardDavAccount, type CardDavOutcome, type CardDavState, type DirectoriesState, type DirectoryReason } from './contacts-model';
import { DEFAULT_LDAP_ATTRIBUTES, normaliseDirectory, type LdapDirectory } from './directories';

export interface ContactSourcesDeps {
  controller: ContactsController;
  call: AgentCall;
  secrets: SecretStore;
  readGroup: () => Readonly<Record<string, unknown>> | undefined;
  writeGroup: (patch: Readonly<Record<string, unknown>>) => Promise<void>;
  /** Whether another area (the calendar's accounts, a mail account) still holds a reference. */
  heldElsewhere?: (ref: string) => boolean;
  now?: () => number;
}

export interface ContactSources {
  actions: ActionTable;
  /** Reads the stored account and directories into the model. */
  load(): void;
  backgroundSync(): Promise<void>;
  connectServer(serverUrl: string, credentialsSecretRef: string): Promise<'connected' | 'already' | 'none' | 'failed'>;
  holdsSecret(ref: string): boolean;
}

const REASONS: readonly DirectoryReason[] = ['auth-failed', 'denied', 'failed', 'insecure', 'invalid', 'unreachable'];

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function readAccount(v: unknown): CardDavAccount | null {
  if (!v || typeof v !== 'object') return null;
  const a = v as Record<string, unknown>;
  const text = (k: string): string => (typeof a[k] === 'string' ? (a[k] as string) : '');
  if (!/^https:\/\//.test(text('addressBookUrl')) || !text('credentialsSecretRef')) return null;
  return {
    serverUrl: text('serverUrl'), addressBookUrl: text('addressBookUrl'), displayName: text('displayName') || text('addressBookUrl'),
    credentialsSecretRef: text('credentialsSecretRef'), lastSyncAt: typeof a['lastSyncAt'] === 'number' ? (a['lastSyncAt'] as number) : null,
  };
}

function readFound(v: unknown): { url: string; displayName: string }[] {
  if (!Array.isArray(v)) return [];
  return v
    .filter((x): x is Record<string, unknown> => !!x && typeof x === 'object' && typeof (x as Record<string, unknown>)['url'] === 'string')
    .map((x) => ({ url: x['url'] as string, displayName: typeof x['displayName'] === 'string' && x['displayName'] ? (x['displayName'] as string) : (x['url'] as string) }));
}

export function createContactSources(deps: ContactSourcesDeps): ContactSources {
  const { controller, call, secrets } = deps;
  const now = deps.now ?? Date.now;

  const carddav = (): CardDavState => controller.getModel().carddav;
  const dirs = (): DirectoriesState => controller.getModel().directories;
  const setCarddav = (change: Partial<CardDavState>): void => controller.patch({ carddav: { ...carddav(), ...change } });
  const setDirs = (change: Partial<DirectoriesState>): void => controller.patch({ directories: { ...dirs(), ...change } });

  // The CardDAV form's credentials and every reference this panel holds: the account's, the directories' passwords.
  const credentials = createServerCredentials({
    secrets,
    held: (ref) => carddav().account?.credentialsSecretRef === ref || dirs().directories.some((d) => d.passwordSecretRef === ref),
    heldElsewhere: deps.heldElsewhere,
  });
  const field = (el: ElementRef, name: string): string => {
    const v = el.getFormFieldValue(name);
    return typeof v === 'string' ? v : '';
  };

  const storeAccount = (account: CardDavAccount | null): Promise<void> => deps.writeGroup({ carddav: account ? { ...account } : undefined });

  const syncAccount = async (foreground: boolean): Promise<boolean> => {
    const account = carddav().account;
    if (!account || carddav().status) return false;
    setCarddav({ status: 'syncing', ...(foreground ? { error: null, outcome: null } : {}) });
    try {
      const r = (await call('addressBookCardDavSync', { addressBookUrl: account.addressBookUrl, credentialsSecretRef: account.credentialsSecretRef })) as Record<string, unknown> | null;
      const g = (r?.['groups'] ?? {}) as Record<string, unknown>;
      const outcome: CardDavOutcome = {
        created: num(r?.['createdLocally']), updated: num(r?.['updatedLocally']), deleted: num(r?.['deletedLocally']),
        deletedOnServer: num(r?.['deletedOnServer']), pushed: num(r?.['pushedToServer']), failed: num(r?.['failed']),
        groups: { created: num(g['createdLocally']), updated: num(g['updatedLocally']), deleted: num(g['deletedLocally']), pushed: num(g['pushedToServer']) },
      };
      const synced = { ...account, lastSyncAt: now() };
      await storeAccount(synced).catch(() => undefined);
      setCarddav({ account: synced });
      await controller.load();
      setCarddav({ status: null, ...(foreground ? { outcome } : {}) });
      return true;
    } catch {
      setCarddav({ status: null, error: 'sync' });
      return false;
    }
  };

  const choose = async (url: string, displayName: string, serverUrl: string, ref: string): Promise<void> => {
    const account: CardDavAccount = { serverUrl, addressBookUrl: url, displayName, credentialsSecretRef: ref, lastSyncAt: null };
    await storeAccount(account);
    if (credentials.pending() === ref) credentials.setPending(null);
    setCarddav({ account, form: null, found: null });
    await syncAccount(true);
  };

  const storeDirectories = (list: LdapDirectory[]): Promise<void> => deps.writeGroup({ directories: list.map((d) => structuredClone(d)) });

  const actions: ActionTable = {
    'contacts.carddav.connect': () => setCarddav({ form: { serverUrl: '', username: '' }, found: null, error: null, outcome: null }),
    'contacts.carddav.cancel': async () => {
      await credentials.drop();
      setCarddav({ form: null, found: null, error: null });
    },
    carddavServer: async (el) => {
      if (carddav().status || carddav().account) return;
      const { form, valid } = readServerForm(el);
      const shown = { serverUrl: form.serverUrl, username: form.username };
      if (!valid) {
        setCarddav({ form: shown, error: 'invalid' });
        return;
      }
      setCarddav({ form: shown, status: 'discovering', error: null, outcome: null, found: null });
      const found = await credentials.discover(form, async (ref) => readFound(await call('addressBookCardDavDiscover', { serverUrl: form.serverUrl, credentialsSecretRef: ref })));
      setCarddav(found ? { status: null, found } : { status: null, error: 'discover', found: null });
    },
    'contacts.carddav.choose': async (el) => {
      const url = el.getAttribute('data-carddav-url');
      const s = carddav();
      const hit = s.found?.find((f) => f.url === url);
      const pending = credentials.pending();
      if (!hit || !pending || !s.form || s.status) return;
      try {
        await choose(hit.url, hit.displayName, s.form.serverUrl, pending);
      } catch {
        setCarddav({ error: 'sync' });
      }
    },
    'contacts.carddav.sync': async () => {
      await syncAccount(true);
    },
    'contacts.carddav.forget': async () => {
      const account = carddav().account;
      if (!account || carddav().status) return;
      await storeAccount(null);
      setCarddav({ account: null, outcome: null, error: null });
      await credentials.release(account.credentialsSecretRef);
    },
    'contacts.directory.add': () => setDirs({ form: { invalid: false }, test: null }),
    'contacts.directory.cancel': () => setDirs({ form: null }),
    ldapDirectory: async (el) => {
      const host = field(el, 'host').trim();
      const mode = field(el, 'encryption') === 'starttls' ? 'starttls' : 'implicit-tls';
      const port = directoryPort(field(el, 'port'), mode);
      const bindDn = field(el, 'bindDn').trim();
      const password = field(el, 'password');
      if (!host || port === null || (bindDn && !password)) {
        setDirs({ form: { invalid: true } });
        return;
      }
      let ref: string | undefined;
      if (bindDn) {
        try {
          ref = await secrets.setSecret(password);
        } catch {
          controller.setNotice({ kind: 'error' });
          return;
        }
      }
      const record = normaliseDirectory({
        id: pageIdentifier('ldap'), name: field(el, 'name').trim() || host, host, port, tls: { mode, minVersion: 'TLS1.2', rejectUnauthorized: true },
        baseDn: field(el, 'baseDn').trim(), scope: 'sub', maxResults: 25, attributes: DEFAULT_LDAP_ATTRIBUTES, enabled: true,
        ...(bindDn ? { bindDn, passwordSecretRef: ref } : {}),
      });
      if (!record) {
        await credentials.release(ref);
        setDirs({ form: { invalid: true } });
        return;
      }
      const list = [...dirs().directories, record];
      try {
        await storeDirectories(list);
      } catch {
        await credentials.release(ref);
        controller.setNotice({ kind: 'error' });
        return;
      }
      setDirs({ directories: list, form: null });
    },
    'contacts.directory.test': async (el) => {
      const d = dirs().directories.find((x) => x.id === el.getAttribute('data-directory-id'));
      if (!d || dirs().testing) return;
      setDirs({ testing: d.id, test: null });
      let reason: DirectoryReason | null = 'failed';
      try {
        const r = (await call('directoryLdapTest', { directory: d })) as { ok?: unknown; reason?: unknown } | null;
        if (r?.ok === true) reason = null;
        else if (typeof r?.reason === 'string' && (REASONS as readonly string[]).includes(r.reason)) reason = r.reason as DirectoryReason;
      } catch {
        reason = 'failed';
      }
      setDirs({ testing: null, test: { id: d.id, reason } });
    },
    'contacts.directory.toggle': async (el) => {
      const id = el.getAttribute('data-directory-id');
      const list = dirs().directories.map((d) => (d.id === id ? { ...d, enabled: !d.enabled } : d));
      try {
        await storeDirectories(list);
        setDirs({ directories: list });
      } catch {
        controller.setNotice({ kind: 'error' });
      }
    },
    'contacts.directory.remove': async (el) => {
      const gone = dirs().directories.find((d) => d.id === el.getAttribute('data-directory-id'));
      if (!gone) return;
      const list = dirs().directories.filter((d) => d.id !== gone.id);
      try {
        await storeDirectories(list);
      } catch {
        controller.setNotice({ kind: 'error' });
        return;
      }
      setDirs({ directories: list, test: dirs().test?.id === gone.id ? null : dirs().test });
      await credentials.release(gone.passwordSecretRef);
    },
  };

  return {
    actions,
    load() {
      const group = deps.readGroup() ?? {};
      const stored = group['directories'];
      const directories = Array.isArray(stored) ? stored.map(normaliseDirectory).filter((d): d is LdapDirectory => d !== null) : [];
      setCarddav({ account: readAccount(group['carddav']) });
      setDirs({ directories });
    },
    backgroundSync: async () => {
      if (carddav().account) await syncAccount(false);
    },
    async connectServer(serverUrl, ref) {
      if (carddav().account) return 'already';
      let found: { url: string; displayName: string }[];
      try {
        found = readFound(await call('addressBookCardDavDiscover', { serverUrl, credentialsSecretRef: ref }));
      } catch {
        return 'failed';
      }
      const first = found[0];
      if (!first) return 'none';
      try {
        await choose(first.url, first.displayName, serverUrl, ref);
      } catch {
        return 'failed';
      }
      return carddav().account ? 'connected' : 'failed';
    },
    holdsSecret: credentials.holds,
  };
}
