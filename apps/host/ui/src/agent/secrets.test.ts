import { describe, expect, it } from 'vitest';
import { heldByAccountsOr, releaseSecret, type SecretHolders } from './secrets';

describe('secrets held by a mail account or another area', () => {
  const accounts: SecretHolders['accounts'] = [
    { account: { auth: { kind: 'password', passwordSecretRef: 'mail-pw' }, tls: { clientCertificateSecretRef: 'mail-cert' } } },
  ];

  it.each([
    ['mail-pw', false, true],
    ['mail-cert', false, true],
    ['dav-only', true, true],
    ['dav-only', false, false],
  ])('%s (another area holds it: %s) is held: %s', (ref, heldByArea, held) => {
    const holds = heldByAccountsOr(() => accounts, () => heldByArea);
    expect(holds(ref)).toBe(held);
  });

  it('reads the accounts at each question, so a removed account lets its secret go', () => {
    let list = accounts;
    const holds = heldByAccountsOr(() => list, () => false);
    expect(holds('mail-pw')).toBe(true);
    list = [];
    expect(holds('mail-pw')).toBe(false);
  });

  it('never deletes a secret a mail account holds, nor the awaiting marker', async () => {
    const deleted: string[] = [];
    const store = { deleteSecret: async (ref: string) => void deleted.push(ref) };
    expect(await releaseSecret(store, 'mail-pw', { accounts })).toBe(false);
    expect(await releaseSecret(store, 'quillane:awaiting-credentials', {})).toBe(false);
    expect(await releaseSecret(store, 'unused', { accounts })).toBe(true);
    expect(deleted).toEqual(['unused']);
  });
});
