// @vitest-environment happy-dom
// Message security in the reading pane over a screen context of plain stand-ins: the banner of a
// suspicious message and "C’est légitime" (feedback, legitimate senders only for an authenticated
// sender), the service's note with its check, and the dock's report.
import { describe, expect, it } from 'vitest';
import type { ReadingPaneModel } from '../reading/model';
import type { SettingsRecord } from '../../settings/record';
import type { OpenMessageRef, ScreenContext } from '../screen/slots';
import { el, mount, texts } from '../reading/test-support';
import { messageSecurityPart, withLegitimateSender } from './part';

const OPEN: OpenMessageRef = { rowId: 'r1', accountId: 'acc', messageId: 'm1' };
const flush = async (): Promise<void> => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};
const NOTE = { note: { niveau: 'suspect', analyseLe: '2026-12-18T10:01:00Z', moteur: 'essai' }, niveau: 'Suspect', indice: 'lien vers un domaine récent', signaux: [{ code: 'lien', label: 'Lien trompeur', detail: 'collecte.invalid' }] };
const model = (over: Partial<ReadingPaneModel> = {}) => ({ from: 'Banque <conseiller@banque.invalid>', subject: 'Votre compte', hasHtml: false, safeHtml: '', text: 'Merci de confirmer votre identifiant.', links: [], senderAuthenticated: true, ...over }) as unknown as ReadingPaneModel;

function setUp(answers: Record<string, (params: unknown) => Promise<unknown>> = {}) {
  const calls: [string, unknown][] = [];
  let stored = {} as SettingsRecord;
  const call = (async (method: string, params: unknown) => {
    calls.push([method, params]);
    const answer = answers[method];
    return answer ? answer(params) : null;
  }) as ScreenContext['call'];
  const ctx = {
    texts: () => texts,
    call,
    openMessage: () => OPEN,
    mailbox: { getModel: () => ({ inbox: { phase: 'mail', messages: [{ accountId: 'acc', id: 'm1', messageId: '<m1@banque.invalid>' }] } }) },
    client: {
      settings: {
        updateSettings: async (change: (s: SettingsRecord) => Partial<SettingsRecord>) => {
          const patch = change(stored) as Record<string, Record<string, unknown>>;
          stored = { ...stored, security: { ...(stored['security'] ?? {}), ...patch['security'] } } as SettingsRecord;
          return stored;
        },
      },
    },
  } as unknown as ScreenContext;
  const part = messageSecurityPart(ctx);
  const shown = (m: ReadingPaneModel) => {
    const root = mount(`${part.toolbar!(texts, OPEN).html}${part.warning!(texts, OPEN, m).html}${part.notice!(texts, OPEN, m).html}`);
    const q = (s: string) => root.querySelector(s)?.textContent?.replace(/\s+/g, ' ').trim() ?? null;
    return {
      verdict: root.querySelector('[data-role=phishing-verdict]')?.getAttribute('data-phishing-verdict') ?? null,
      banner: q('[data-role=phishing-verdict] p'),
      reasons: [...root.querySelectorAll('[data-role=phishing-verdict] li')].map((li) => li.textContent),
      done: q('[data-role=phishing-legitimate-done]'),
      note: q('[data-role=weskaran-note] p'),
      legitimate: [...root.querySelectorAll('[data-action="message.markLegitimate"]')].map((b) => b.getAttribute('data-source')),
      check: q('[data-action="message.weskaranCheck"]'),
      failed: q('[data-role=weskaran-failed]'),
    };
  };
  return { part, calls, shown, stored: () => stored };
}

describe('message security in the reading pane', () => {
  it('shows the local verdict, and "C’est légitime" hides it, tells the service and keeps the authenticated sender', async () => {
    const { part, calls, shown, stored } = setUp();
    part.applySettings!({} as SettingsRecord);
    // No service yet: the banner without its button, no check.
    expect(shown(model())).toMatchObject({ verdict: 'suspicious', banner: 'Ce message présente des signes d’hameçonnage possibles.', reasons: ['Demande d’identifiants ou de données bancaires.'], legitimate: [], check: null });
    part.opened!(OPEN);
    await flush();
    const m = model();
    expect(shown(m)).toMatchObject({ legitimate: ['local'], check: 'Contrôler avec Weskaran', note: null });
    await part.actions!['message.markLegitimate']!(el({ 'data-message-id': 'm1', 'data-source': 'local' }), null as never);
    expect(shown(m)).toMatchObject({ verdict: null, done: 'Vous avez indiqué ce message comme légitime : l’alerte est masquée.' });
    expect(calls.slice(1)).toEqual([['weskaranLegitimate', { domain: 'banque.invalid', signals: ['credentialRequest'], engine: 'quillane-local' }]]);
    expect(stored()['security']).toEqual({ legitimateSenders: ['conseiller@banque.invalid'] });
    // The next message of that sender shows no suspicion; a dangerous one still warns.
    const next = { ...OPEN, messageId: 'm2' };
    expect(part.warning!(texts, next, model()).html).toBe('');
    expect(part.warning!(texts, next, model({ subject: 'Urgent', links: [{ url: 'https://collecte.invalid', text: 'banque.fr' }] } as never)).html).toContain('data-phishing-verdict="dangerous"');
  });

  it('keeps an unauthenticated sender out of the legitimate senders, and lets the list count only for an authenticated one', async () => {
    const { part, calls, shown, stored } = setUp();
    part.applySettings!({ security: { legitimateSenders: ['Conseiller@Banque.invalid'] } } as unknown as SettingsRecord);
    expect(shown(model()).verdict).toBeNull();
    expect(shown(model({ senderAuthenticated: false })).verdict).toBe('suspicious');
    part.applySettings!({} as SettingsRecord);
    part.opened!(OPEN);
    await flush();
    shown(model({ senderAuthenticated: false }));
    await part.actions!['message.markLegitimate']!(el({ 'data-message-id': 'm1', 'data-source': 'local' }), null as never);
    expect(calls.map(([method]) => method)).toEqual(['weskaranNote', 'weskaranLegitimate']);
    expect(stored()['security']).toBeUndefined();
  });

  it('shows the service’s note, checks again one at a time and says a failed check', async () => {
    let release: (v: unknown) => void = () => undefined;
    const answers = {
      weskaranNote: async () => NOTE,
      weskaranCheck: () => new Promise((resolve, reject) => (release = (v) => (v instanceof Error ? reject(v) : resolve(v)))),
    };
    const { part, calls, shown } = setUp(answers);
    part.applySettings!({} as SettingsRecord);
    part.opened!(OPEN);
    await flush();
    const m = model({ text: 'Bonjour.' });
    expect(shown(m)).toMatchObject({ verdict: null, note: 'Weskaran : Suspect — lien vers un domaine récent', legitimate: ['weskaran'] });
    const check = part.actions!['message.weskaranCheck']!(el({ 'data-message-id': 'm1' }), null as never);
    await part.actions!['message.weskaranCheck']!(el({ 'data-message-id': 'm1' }), null as never);
    expect(calls.filter(([method]) => method === 'weskaranCheck')).toHaveLength(1);
    // The previous note stays while the check runs.
    expect(shown(m).note).toBe('Weskaran : Suspect — lien vers un domaine récent');
    release(new Error('hors ligne'));
    await check;
    expect(shown(m)).toMatchObject({ failed: 'Le contrôle Weskaran n’a pas pu se faire. Réessayez.', note: 'Weskaran : Suspect — lien vers un domaine récent' });
    const again = part.actions!['message.weskaranCheck']!(el({ 'data-message-id': 'm1' }), null as never);
    release({ ...NOTE, note: { ...NOTE.note, niveau: 'signal_serveur' }, niveau: 'Signal du serveur', signaux: [] });
    await again;
    expect(shown(m)).toMatchObject({ failed: null, note: 'Weskaran : Signal du serveur — aucun autre signal trouvé — restez prudent', legitimate: ['weskaran'] });
  });

  it('marks legitimate from the note: its signals to the service, the note reduced', async () => {
    const { part, calls, shown, stored } = setUp({ weskaranNote: async () => NOTE });
    part.applySettings!({} as SettingsRecord);
    part.opened!(OPEN);
    await flush();
    const m = model({ text: 'Bonjour.' });
    shown(m);
    await part.actions!['message.markLegitimate']!(el({ 'data-message-id': 'm1', 'data-source': 'weskaran' }), null as never);
    expect(calls.at(-1)).toEqual(['weskaranLegitimate', { domain: 'banque.invalid', signals: ['lien'], engine: 'weskaran-essai' }]);
    expect(stored()['security']).toEqual({ legitimateSenders: ['conseiller@banque.invalid'] });
    const root = mount(part.notice!(texts, OPEN, m).html);
    const [title, at] = [...root.querySelectorAll('p')].map((p) => p.textContent);
    expect(title).toBe('Weskaran : Suspect');
    expect(at).toMatch(/^Analysé sur ce poste le 18 déc\. 2026, \d\d:01 — le message n’est pas sorti\.$/);
  });

  it.each([
    ['sent with the user’s key', 'cle_de_signalement_01', async () => ({ sent: true }), 'Signalement envoyé à Weskaran. Merci.'],
    ['sent without a key', '', async () => ({ sent: true }), 'Envoyé, mais anonymement : sans votre clé de signalement (Réglages › Sécurité), Weskaran ne s’en sert pas pour détecter.'],
    ['refused', '', async () => ({ sent: false }), 'Le signalement n’a pas pu partir. Réessayez.'],
    ['failed', '', async () => { throw new Error('hors ligne'); }, 'Le signalement n’a pas pu partir. Réessayez.'],
  ])('a report %s', async (_, key, answer, said) => {
    const { part, calls } = setUp({ weskaranReport: answer });
    part.applySettings!({ security: { weskaranReportKey: key } } as unknown as SettingsRecord);
    part.opened!(OPEN);
    await flush();
    await part.actions!['message.weskaranReport']!(el({ 'data-message-id': 'm1', 'data-nature': 'arnaque' }), null as never);
    expect(calls.at(-1)).toEqual(['weskaranReport', { accountId: 'acc', messageId: 'm1', nature: 'arnaque', ...(key ? { reportKey: key } : {}) }]);
    const root = mount(part.dockTab!(texts, OPEN)!.content.html);
    expect(root.querySelector('[data-role="report-outcome"]')!.textContent).toBe(said);
    expect([...root.querySelectorAll('[data-action="message.weskaranReport"]')].map((b) => b.textContent)).toEqual(['Arnaque', 'Spam', 'Autre']);
  });

  it('offers nothing of the service for a message it did not answer for', async () => {
    const { part, shown } = setUp({ weskaranNote: async () => { throw new Error('service absent'); } });
    part.opened!(OPEN);
    await flush();
    expect(part.dockTab!(texts, OPEN)).toBeNull();
    expect(shown(model())).toMatchObject({ check: null, legitimate: [], verdict: 'suspicious' });
  });

  it('keeps the last 500 legitimate senders, each once', () => {
    const many = Array.from({ length: 500 }, (_, i) => `s${i}@x.invalid`);
    expect(withLegitimateSender(many, 'S3@X.invalid')).toEqual(many);
    expect(withLegitimateSender(many, 'Nouveau <nouveau@x.invalid>').slice(-2)).toEqual(['s499@x.invalid', 'nouveau@x.invalid']);
    expect(withLegitimateSender(many, 'n@x.invalid')).toHaveLength(500);
  });
});
