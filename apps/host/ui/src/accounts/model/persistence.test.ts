// The registry's writes and the shared secret-reference check.
import { describe, expect, it } from 'vitest';
import { AWAITING_CREDENTIALS_REF, heldSecretRefs, releaseSecret } from '../../agent/secrets';
import { SettingsService } from '../../settings/service';
import { inMemoryAccountRecordStore, inMemorySettingsStore, readAccountRecords, type AccountRecordStore } from '../../settings/store';

function failingOnce(store: AccountRecordStore, what: 'save' | 'remove') {
  let fail = false;
  return {
    arm: () => void (fail = true),
    store: {
      ...store,
      save: async (r: Parameters<AccountRecordStore['save']>[0]) => {
        if (what === 'save' && fail) {
          fail = false;
          throw new Error('écriture refusée');
        }
        return store.save(r);
      },
      remove: async (id: string) => {
        if (what === 'remove' && fail) {
          fail = false;
          throw new Error('écriture refusée');
        }
        return store.remove(id);
      },
    } satisfies AccountRecordStore,
  };
}

const account = (id: string) => ({ id, type: 'imap', email: `${id}@exemple.fr`, auth: { kind: 'password', passwordSecretRef: `ref-${id}` } });

describe('a registry change stands only once its record is written', () => {
  it.each([
    ['add', 'save', (s: SettingsService) => s.addAccount(account('c'))],
    ['replace', 'save', (s: SettingsService) => s.replaceAccount({ ...account('a'), displayName: 'Autre' })],
    ['identity', 'save', (s: SettingsService) => s.updateAccountIdentity('a', { fromName: 'X' })],
    ['unified inbox', 'save', (s: SettingsService) => s.setIncludedInUnifiedInbox('a', false)],
    ['folder override', 'save', (s: SettingsService) => s.setSpecialFolderOverride('a', 'sent', 'Envoyés')],
    ['reorder', 'save', (s: SettingsService) => s.reorderAccounts(['b', 'a'])],
    ['remove', 'remove', (s: SettingsService) => s.removeAccount('a')],
  ] as const)('%s: a failed write leaves the registry as it was', async (_case, what, change) => {
    const records = inMemoryAccountRecordStore();
    const failing = failingOnce(records, what);
    const svc = new SettingsService({ settings: inMemorySettingsStore(), accounts: failing.store });
    await svc.addAccount(account('a'));
    await svc.addAccount(account('b'));
    const before = svc.listAccounts();
    const defaultBefore = svc.accountRegistry().defaultSendAccount();
    failing.arm();
    await expect(change(svc)).rejects.toThrow('écriture refusée');
    expect(svc.listAccounts()).toEqual(before);
    expect(svc.accountRegistry().defaultSendAccount()).toBe(defaultBefore);
    expect(readAccountRecords(await records.list()).map((r) => r.account.id)).toEqual(['a', 'b']);
  });

  it('an invalid order fails before any write and changes nothing', async () => {
    const svc = new SettingsService({ settings: inMemorySettingsStore(), accounts: inMemoryAccountRecordStore() });
    await svc.addAccount(account('a'));
    await svc.addAccount(account('b'));
    await expect(svc.reorderAccounts(['a', 'a'])).rejects.toThrow(expect.objectContaining({ name: 'InvalidAccountOrderError' }));
    expect(svc.listAccounts().map((e) => e.account.id)).toEqual(['a', 'b']);
  });
});

describe('shared secret references', () => {
  const holders = {
    accounts: [{ account: { auth: { passwordSecretRef: 'pw' }, tls: { clientCertificateSecretRef: 'cert' } } }, { account: { auth: { tokenSecretRef: 'tok' } } }],
    settings: { contacts: { carddav: { credentialsSecretRef: 'dav' } }, calendar: { caldav: [{ credentialsSecretRef: 'cal' }] }, tasks: { caldav: { credentialsSecretRef: 'task' } } },
    pending: ['wizard'],
  };

  it('finds every holder', () => {
    expect([...heldSecretRefs(holders)].sort()).toEqual(['cal', 'cert', 'dav', 'pw', 'task', 'tok', 'wizard']);
  });

  it.each([
    ['pw', false],
    ['cert', false],
    ['dav', false],
    ['cal', false],
    ['wizard', false],
    [AWAITING_CREDENTIALS_REF, false],
    ['', false],
    ['orphan', true],
  ])('%s deleted: %s', async (ref, deleted) => {
    const asked: string[] = [];
    const store = { deleteSecret: async (r: string) => void asked.push(r) };
    expect(await releaseSecret(store, ref, () => holders)).toBe(deleted);
    expect(asked).toEqual(deleted ? [ref] : []);
  });

  it('a failing store answers false, never throws', async () => {
    const store = { deleteSecret: async () => Promise.reject(new Error('agent arrêté')) };
    expect(await releaseSecret(store, 'orphan', {})).toBe(false);
  });
});
