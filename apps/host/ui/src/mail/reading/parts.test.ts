// @vitest-environment happy-dom
// The reading pane's dock tab of the sender's category, over a screen context of plain stand-ins.
import { describe, expect, it } from 'vitest';
import type { SettingsRecord } from '../../settings/record';
import type { OpenMessageRef, ScreenContext } from '../screen/slots';
import { senderCategoryPart } from './sender-category';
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
