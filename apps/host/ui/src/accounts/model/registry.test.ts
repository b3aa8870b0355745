// The account registry in page memory: colours by position, the default sending account, and the
// refusals with their French texts, each leaving the registry as it was.
import { describe, expect, it } from 'vitest';
import { AccountRegistry } from '../../settings/accounts';

const account = (id: string, type = 'imap') => ({ id, type });
function filled(n: number): AccountRegistry {
  const r = new AccountRegistry();
  for (let i = 1; i <= n; i++) r.add(account(`a${i}`));
  return r;
}

describe('the account registry', () => {
  it('gives each account without a colour the next one by position, and keeps a given one', () => {
    const r = filled(7);
    expect(r.list().map((e) => e.identity.color)).toEqual(['#3b6fd6', '#3d9a57', '#c37c1c', '#d64541', '#8b57c7', '#1f8f8f', '#3b6fd6']);
    expect(r.add(account('a8'), { color: '#123456' }).identity.color).toBe('#123456');
  });

  it('makes the first account added the default sender, and the first remaining one when it goes', () => {
    const r = filled(3);
    expect(r.defaultSendAccount()).toBe('a1');
    r.setDefaultSendAccount('a3');
    r.remove('a2');
    expect(r.defaultSendAccount()).toBe('a3');
    r.remove('a3');
    expect(r.defaultSendAccount()).toBe('a1');
    r.remove('a1');
    expect(() => r.defaultSendAccount()).toThrow("Aucun compte d'envoi disponible : ajoutez au moins un compte.");
  });

  it.each<[string, (r: AccountRegistry) => void, string, string]>([
    ['a duplicate id', (r) => r.add(account('a1')), 'DuplicateAccountError', 'Un compte avec l\'identifiant "a1" existe déjà.'],
    ['removing an unknown id', (r) => r.remove('zz'), 'UnknownAccountError', 'Compte inconnu : "zz".'],
    ['reading an unknown id', (r) => r.get('zz'), 'UnknownAccountError', 'Compte inconnu : "zz".'],
    ['a change of type', (r) => r.replace(account('a2', 'mssante')), 'AccountTypeChangeError', 'Le compte "a2" ne peut pas changer de type.'],
    ['an order with a repeat', (r) => r.reorder(['a1', 'a1', 'a3']), 'InvalidAccountOrderError', 'Le nouvel ordre doit contenir exactement les comptes déjà enregistrés, sans doublon ni omission.'],
    ['an order missing one', (r) => r.reorder(['a3', 'a1']), 'InvalidAccountOrderError', 'Le nouvel ordre doit contenir exactement les comptes déjà enregistrés, sans doublon ni omission.'],
    ['an order with a stranger', (r) => r.reorder(['a1', 'a2', 'zz']), 'InvalidAccountOrderError', 'Le nouvel ordre doit contenir exactement les comptes déjà enregistrés, sans doublon ni omission.'],
  ])('refuses %s and changes nothing', (_what, act, name, message) => {
    const r = filled(3);
    const before = r.snapshot();
    let thrown: unknown;
    try {
      act(r);
    } catch (e) {
      thrown = e;
    }
    expect(thrown).toMatchObject({ name, message });
    expect(r.snapshot()).toEqual(before);
  });
});
