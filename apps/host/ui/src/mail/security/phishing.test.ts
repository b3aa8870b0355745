// The local phishing assessment as a table of messages: words, links, brand names and the
// authenticated sender's cap, and the legitimate senders' lift of a suspicion only.
import { describe, expect, it } from 'vitest';
import { assessPhishing, withLegitimateSenders, type AssessmentInput } from './phishing';

const base: AssessmentInput = { from: 'Secrétariat <secretariat@msp.invalid>', subject: 'Planning', body: 'Voici le planning.', links: [], senderAuthenticated: false };

describe('the local phishing assessment', () => {
  it.each([
    ['plain mail', {}, 0, 'safe', []],
    ['urgency alone', { subject: 'URGENT : planning' }, 0.2, 'safe', ['urgencyTone']],
    ['credentials alone', { body: 'Saisissez votre mot de passe.' }, 0.3, 'suspicious', ['credentialRequest']],
    ['urgency and credentials', { subject: 'Action requise', body: 'Confirmez votre compte bancaire : identifiant et mot de passe.' }, 0.7, 'dangerous', ['urgencyTone', 'credentialRequest', 'urgencyPlusCredentials']],
    ['the same from an authenticated sender', { subject: 'Action requise', body: 'Votre identifiant.', senderAuthenticated: true }, 0.5, 'suspicious', ['urgencyTone', 'credentialRequest', 'urgencyPlusCredentials']],
    ['a deceptive link, even authenticated', { links: [{ url: 'https://evil.invalid/x', text: 'www.banque.fr' }], senderAuthenticated: true }, 0.35, 'suspicious', ['deceptiveLink']],
    ['a link showing its own host with www', { links: [{ url: 'https://ameli.fr/compte', text: 'www.ameli.fr' }] }, 0, 'safe', []],
    ['a link text without a dot', { links: [{ url: 'https://evil.invalid/x', text: 'Cliquez ici' }] }, 0, 'safe', []],
    ['a brand from a free webmail', { from: '"Service Ameli" <ameli.remboursement@gmail.com>' }, 0.3, 'suspicious', ['brandImpersonation']],
    ['a brand from its own domain', { from: 'PayPal <service@paypal.fr>' }, 0, 'safe', []],
    ['everything at once is capped at 1', { from: 'Banque <b@yahoo.fr>', subject: 'Urgent', body: 'mot de passe', links: [{ url: 'http://x.invalid', text: 'https://banque.fr/login' }] }, 1, 'dangerous', ['urgencyTone', 'credentialRequest', 'urgencyPlusCredentials', 'deceptiveLink', 'brandImpersonation']],
  ] as const)('%s', (_name, over, risk, verdict, codes) => {
    const v = assessPhishing({ ...base, ...over });
    expect([v.risk, v.verdict, v.reasons.map((r) => r.code)]).toEqual([risk, verdict, codes]);
  });

  it('gives the domains and the display name to the reasons, the first deceptive link only', () => {
    const v = assessPhishing({
      ...base,
      from: '"Impots.gouv" <impots.gouv@outlook.fr>',
      links: [{ url: 'https://msp.invalid', text: 'msp.invalid' }, { url: 'HTTPS://Collecte.Invalid/p?x', text: 'https://www.impots.gouv.fr/espace' }, { url: 'https://autre.invalid', text: 'banque.fr' }],
    });
    expect(v.reasons).toEqual([
      { code: 'deceptiveLink', params: { shownDomain: 'www.impots.gouv.fr', hrefDomain: 'collecte.invalid' } },
      { code: 'brandImpersonation', params: { displayName: 'Impots.gouv', fromDomain: 'outlook.fr' } },
    ]);
  });

  it('lifts a suspicion about a legitimate sender, never a danger', () => {
    const suspicious = assessPhishing({ ...base, body: 'Votre identifiant.' });
    const dangerous = assessPhishing({ ...base, subject: 'Urgent', body: 'Votre identifiant.' });
    expect(withLegitimateSenders(suspicious, 'secretariat@msp.invalid', ['secretariat@msp.invalid'])).toEqual({ risk: 0.3, verdict: 'safe', reasons: [] });
    expect(withLegitimateSenders(suspicious, 'autre@msp.invalid', ['secretariat@msp.invalid'])).toBe(suspicious);
    expect(withLegitimateSenders(dangerous, 'secretariat@msp.invalid', ['secretariat@msp.invalid'])).toBe(dangerous);
  });
});
