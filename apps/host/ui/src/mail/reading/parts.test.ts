// @vitest-environment happy-dom
// The reading pane's dock tabs of the sender's category and of the security report, over a
// screen context of plain stand-ins.
import { describe, expect, it } from 'vitest';
import type { SettingsRecord } from '../../settings/record';
import type { OpenMessageRef, ScreenContext } from '../screen/slots';
import { senderCategoryPart } from './sender-category';
import { securityReportPart } from './security-report';
import { el, mount, texts } from './test-support';

const OPEN: OpenMessageRef = { rowId: 'r1', accountId: 'acc', messageId: 'm1' };
const flush = async (): Promise<void> => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

function context(over: { call?: ScreenContext['call']; update?: (record: SettingsRecord) => SettingsRecord; open?: OpenMessageRef } = {}) {
  let stored = {} as SettingsRecord;
  const applied: SettingsRecord[] = [];
  const ctx = {
    texts: () => texts,
    call: over.call,
    openMessage: () => over.open ?? OPEN,
    list: {
      rows: () => [{ id: 'r1', from: 'Infos Santé <News@Infos.invalid>', category: 'promotions' }],
      applySettings: (r: SettingsRecord) => void applied.push(r),
    },
    mailbox: { getModel: () => ({ inbox: { phase: 'mail', messages: [{ accountId: 'acc', id: 'm1', messageId: '<m1@infos.invalid>' }] } }) },
    client: {
      settings: {
        updateSettings: async (change: (s: SettingsRecord) => Partial<SettingsRecord>) => {
          const patch = change(stored) as Record<string, Record<string, unknown>>;
          stored = (over.update ?? ((r) => r))({ ...stored, sorting: { ...(stored['sorting'] ?? {}), ...patch['sorting'] } } as SettingsRecord);
          return stored;
        },
      },
    },
  } as unknown as ScreenContext;
  return { ctx, applied, stored: () => stored };
}

describe('the sender category tab', () => {
  const shown = (part: ReturnType<typeof senderCategoryPart>) => {
    const root = mount(part.dockTab!(texts, OPEN)!.content.html);
    return {
      current: root.querySelector('[data-role="sender-category-current"]')!.textContent,
      pressed: [...root.querySelectorAll('[aria-pressed="true"]')].map((b) => b.getAttribute('data-category')),
      error: root.querySelector('[data-role="sender-category-error"]')?.textContent ?? null,
    };
  };
  const choose = (part: ReturnType<typeof senderCategoryPart>, category: string) =>
    part.actions!['message.setSenderCategory']!(el({ 'data-message-id': 'm1', 'data-category': category }), null as never);

  it('shows the list’s category as automatic, keeps a choice for the sender’s address and takes it back', async () => {
    const { ctx, applied, stored } = context();
    const part = senderCategoryPart(ctx);
    part.applySettings!({} as SettingsRecord);
    expect(shown(part)).toEqual({ current: 'Catégorie de l’expéditeur : Promotions (Automatique)', pressed: [''], error: null });
    await choose(part, 'newsletters');
    expect(stored()['sorting']).toEqual({ senderCategories: { 'news@infos.invalid': 'newsletters' } });
    expect(applied).toHaveLength(1);
    expect(shown(part)).toEqual({ current: 'Catégorie de l’expéditeur : Newsletters', pressed: ['newsletters'], error: null });
    await choose(part, '');
    expect(stored()['sorting']).toEqual({ senderCategories: {} });
    expect(shown(part).pressed).toEqual(['']);
  });

  it('says so when the choice cannot be saved, and ignores an unknown category or a message no row shows', async () => {
    const { ctx } = context({ update: () => { throw new Error('disque plein'); } });
    const part = senderCategoryPart(ctx);
    await choose(part, 'inconnue');
    expect(shown(part).error).toBeNull();
    await choose(part, 'social');
    expect(shown(part).error).toBe('Impossible d’enregistrer la catégorie de cet expéditeur.');
    expect(part.dockTab!(texts, { ...OPEN, outside: true })).toBeNull();
  });
});

describe('the security report tab', () => {
  const setUp = (report: () => Promise<unknown>, note: () => Promise<unknown> = async () => null) => {
    const calls: [string, unknown][] = [];
    const call = (async (method: string, params: unknown) => {
      calls.push([method, params]);
      return method === 'weskaranNote' ? note() : report();
    }) as ScreenContext['call'];
    const part = securityReportPart(context({ call }).ctx);
    return { part, calls };
  };

  it('is offered only for a message the service answered for', async () => {
    const { part, calls } = setUp(async () => ({ sent: true }), async () => { throw new Error('service absent'); });
    part.opened!(OPEN);
    await flush();
    expect(calls).toEqual([['weskaranNote', { accountId: 'acc', messageId: 'm1', messageIdHeader: '<m1@infos.invalid>', locale: 'fr' }]]);
    expect(part.dockTab!(texts, OPEN)).toBeNull();
  });

  it.each([
    ['sent with the user’s key', 'cle_de_signalement_01', async () => ({ sent: true }), 'Signalement envoyé à Weskaran. Merci.'],
    ['sent without a key', '', async () => ({ sent: true }), 'Signalement envoyé à Weskaran, sans clé : il reste anonyme.'],
    ['refused', '', async () => ({ sent: false }), 'Le signalement n’a pas pu être envoyé. Réessayez plus tard.'],
    ['failed', '', async () => { throw new Error('hors ligne'); }, 'Le signalement n’a pas pu être envoyé. Réessayez plus tard.'],
  ])('a report %s', async (_, key, answer, said) => {
    const { part, calls } = setUp(answer);
    part.applySettings!({ security: { weskaranReportKey: key } } as unknown as SettingsRecord);
    part.opened!(OPEN);
    await flush();
    await part.actions!['message.weskaranReport']!(el({ 'data-message-id': 'm1', 'data-nature': 'arnaque' }), null as never);
    expect(calls.at(-1)).toEqual(['weskaranReport', { accountId: 'acc', messageId: 'm1', nature: 'arnaque', ...(key ? { reportKey: key } : {}) }]);
    const root = mount(part.dockTab!(texts, OPEN)!.content.html);
    expect(root.querySelector('[data-role="report-outcome"]')!.textContent).toBe(said);
    expect([...root.querySelectorAll('[data-action="message.weskaranReport"]')].map((b) => b.textContent)).toEqual(['Arnaque', 'Spam', 'Autre']);
  });
});
