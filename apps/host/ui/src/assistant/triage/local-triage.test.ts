import { describe, expect, test } from 'vitest';
import { localTriage, SOCIAL_SENDER_DOMAINS, type TriageInput } from './local-triage';

const input = (over: Partial<TriageInput>): TriageInput => ({ from: 'Claire <claire@cabinet.fr>', subject: '', body: '', ...over });

describe('local triage', () => {
  test.each([
    ['list mail with only "unsubscribe" and "newsletter"', { headerSignals: ['list'], body: 'Notre newsletter — unsubscribe' }, 'newsletters', 0.9, ['header:list', 'letter:newsletter']],
    ['a no-reply sender with no word of any list', { from: 'no-reply@service.fr', subject: 'Bonjour' }, 'updates', 0.7, ['no-reply']],
    ['an invoice', { subject: 'Votre facture et votre commande' }, 'transactions', 0.85, ['txn:facture', 'txn:commande']],
    ['list mail with more promotion than transaction words', { headerSignals: ['list'], subject: 'Soldes promo : réduction sur votre commande' }, 'promotions', 0.9, ['header:list', 'promo:promo', 'promo:soldes', 'promo:réduction']],
    ['a social network', { from: 'LinkedIn <messages-noreply@linkedin.com>' }, 'social', 0.9, ['social:linkedin.com']],
    ['a subdomain of a social network', { from: 'notification@mail.instagram.com' }, 'social', 0.9, ['social:mail.instagram.com']],
    ['not a lookalike domain', { from: 'x@notlinkedin.com' }, 'primary', 0.5, []],
    ['bulk with a promotion word', { headerSignals: ['bulk'], subject: 'Un coupon' }, 'promotions', 0.85, ['header:bulk', 'promo:coupon']],
    ['an automated local part', { from: 'alerts+cab@banque.fr', subject: 'Relevé' }, 'updates', 0.7, ['no-reply']],
    ['plain mail', { subject: 'Garde de samedi' }, 'primary', 0.5, []],
  ] as const)('%s', (_, over, category, confidence, signals) => {
    const t = localTriage(input(over as Partial<TriageInput>));
    expect([t.category, t.confidence, t.signals]).toEqual([category, confidence, signals]);
  });

  test('primary mail is important unless urgency words come from a sender without a domain', () => {
    expect(localTriage(input({ subject: 'Urgent : dossier' }))).toEqual({ category: 'primary', confidence: 0.5, important: true, signals: ['urgent:urgent'] });
    expect(localTriage(input({ from: 'Support', subject: 'Compte suspendu, vérifiez' })).important).toBe(false);
    expect(localTriage(input({ subject: 'Votre facture' })).important).toBe(false);
  });

  test('33 distinct social domains', () => {
    expect(new Set(SOCIAL_SENDER_DOMAINS).size).toBe(33);
  });
});
