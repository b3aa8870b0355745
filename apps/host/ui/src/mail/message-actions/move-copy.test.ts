import { describe, expect, it } from 'vitest';
import type { FolderRecord, MessageSummary } from '../../agent/mail-types';
import { runUndo, type UndoBatch } from '../actions/undo';
import { createComposeEntries } from './compose-entries';
import { createAppLocaleStore } from '../../i18n';
import { createMoveCopyController, offeredTargets, recentTargets, type RowMember } from './move-copy';
import { moveCopyView } from './move-copy-view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
const folder = (path: string, extra: Partial<FolderRecord> = {}): FolderRecord =>
  ({ id: path, accountId: 'acc', path, name: path.split('/').pop()!, delimiter: '/', parentPath: null, specialUse: null, subscribed: true, ...extra });
const FOLDERS = [folder('INBOX', { specialUse: '\\Inbox' }), folder('Projets'), folder('Projets/2026'), folder('[Gmail]/Tous', { specialUse: '\\All' }), folder('Suivis', { specialUse: '\\Flagged' }), folder('Vieux', { placeholder: true })];
const el = (attributes: Record<string, string> = {}, fields: Record<string, string> = {}) =>
  ({ getAttribute: (n: string) => attributes[n] ?? null, getFormFieldValue: (n: string) => fields[n] }) as never;

// A mailbox held in memory: folder → messages, as the agent would list and copy them.
function mailbox(initial: Record<string, MessageSummary[]>, failing: string[] = []) {
  const boxes = new Map(Object.entries(initial).map(([k, v]) => [k, [...v]]));
  let next = 100;
  const find = (id: string) => [...boxes.values()].flat().find((m) => m.id === id)!;
  return {
    boxes,
    listMessages: async (_a: string, f: string, o?: { messageId?: string }) => (boxes.get(f) ?? []).filter((m) => !o?.messageId || m.messageId === o.messageId),
    copyMessage: async (_a: string, id: string, to: string) => {
      if (failing.includes(id)) throw new Error('refus');
      boxes.set(to, [...(boxes.get(to) ?? []), { ...find(id), id: `c${next++}`, folder: to }]);
    },
    moveMessage: async () => undefined,
    setMessageFlags: async () => undefined,
    deleteMessage: async (_a: string, id: string) => {
      for (const [k, v] of boxes) boxes.set(k, v.filter((m) => m.id !== id));
    },
  };
}

const msg = (id: string, messageId: string, f: string): MessageSummary => ({ id, messageId, subject: id, from: 'a@b.fr', to: [], date: '', folder: f });

function setup(box: ReturnType<typeof mailbox>, members: RowMember[]) {
  const calls: unknown[][] = [];
  const offered: UndoBatch[] = [];
  const c = createMoveCopyController({
    folders: async () => FOLDERS,
    rememberMove: async (m) => calls.push(['rememberMove', m]),
    moveRow: async (rowId, path) => void calls.push(['moveRow', rowId, path]),
    members: () => members,
    transport: () => box,
    offerUndo: (b) => offered.push(b),
    refresh: () => calls.push(['refresh']),
  });
  c.follow({ accountId: 'acc', messageId: 'm2', rowId: 'row', folder: 'INBOX' });
  return { c, calls, offered };
}

describe('move and copy', () => {
  it('offers the account folders but its own, the all-mail and flagged ones and placeholders, recent moves first', () => {
    const targets = offeredTargets(FOLDERS, 'INBOX');
    expect(targets).toEqual([{ path: 'Projets', label: 'Projets' }, { path: 'Projets/2026', label: 'Projets › 2026' }]);
    expect(recentTargets([{ accountId: 'acc', path: 'Projets/2026' }, { accountId: 'autre', path: 'Projets' }, { accountId: 'acc', path: 'Disparu' }], 'acc', targets)).toEqual([targets[1]]);
  });

  it('names the special folders in the page language, the first of each use only', () => {
    const folders = [folder('Drafts', { specialUse: '\\Drafts' }), folder('Brouillons anciens', { specialUse: '\\Drafts' }), folder('Sent', { specialUse: 'sent' }), folder('Projets')];
    const targets = offeredTargets(folders, 'Projets');
    expect(targets.map((t) => [t.path, t.labelKey ?? null])).toEqual([['Drafts', 'folders.special.drafts'], ['Brouillons anciens', null], ['Sent', 'folders.special.sent']]);
    const open = { accountId: 'acc', messageId: 'm1', rowId: 'm1', folder: 'Projets' };
    const shown = moveCopyView(texts, { open, targets, canMove: true, canCopy: true, pending: null, error: null, copied: targets[2]!, chosen: null }, []).html;
    expect([...shown.matchAll(/<option [^>]*>([^<]*)<\/option>/g)].map((m) => m[1])).toEqual(['Brouillons', 'Brouillons anciens', 'Envoyés']);
    expect(shown).toContain('Copie déposée dans « Envoyés »');
  });

  it('moves the row through the screen and remembers the folder; a folder not offered is refused', async () => {
    const s = setup(mailbox({}), []);
    await s.c.settled();
    s.c.actions['message.moveTo']!(el({}, { destFolder: 'INBOX' }), {} as never);
    s.c.actions['message.moveTo']!(el({}, { destFolder: 'Projets/2026' }), {} as never);
    await s.c.settled();
    expect(s.calls).toEqual([['rememberMove', { accountId: 'acc', path: 'Projets/2026' }], ['moveRow', 'row', 'Projets/2026']]);
  });

  it('copies every member, and its undo removes only the copies it made', async () => {
    // The destination already holds a copy of <b@x> from before: the undo must leave it.
    const box = mailbox({ INBOX: [msg('m1', '<a@x>', 'INBOX'), msg('m2', '<b@x>', 'INBOX')], Projets: [msg('old', '<b@x>', 'Projets')] });
    const s = setup(box, [{ accountId: 'acc', id: 'm1', messageId: '<a@x>', folder: 'INBOX' }, { accountId: 'acc', id: 'm2', messageId: '<b@x>', folder: 'INBOX' }]);
    await s.c.settled();
    s.c.actions['message.copyTo']!(el({}, { destFolder: 'Projets' }), {} as never);
    await s.c.settled();
    expect(box.boxes.get('Projets')!.map((m) => m.messageId)).toEqual(['<b@x>', '<a@x>', '<b@x>']);
    expect(s.c.getModel()).toMatchObject({ pending: null, error: null, copied: { path: 'Projets', label: 'Projets' } });
    expect(s.offered).toHaveLength(1);
    expect(s.offered[0]!.copies).toEqual([
      { accountId: 'acc', messageId: '<a@x>', from: 'INBOX', to: 'Projets', present: [] },
      { accountId: 'acc', messageId: '<b@x>', from: 'INBOX', to: 'Projets', present: ['old'] },
    ]);
    await runUndo(s.offered[0]!, { port: box, sleep: async () => undefined });
    expect(box.boxes.get('Projets')!.map((m) => m.id)).toEqual(['old']);
    expect(box.boxes.get('INBOX')!.map((m) => m.id)).toEqual(['m1', 'm2']);
  });

  it('shows the copy failure and still offers to take back what was copied', async () => {
    const box = mailbox({ INBOX: [msg('m1', '<a@x>', 'INBOX'), msg('m2', '<b@x>', 'INBOX')] }, ['m2']);
    const s = setup(box, [{ accountId: 'acc', id: 'm1', messageId: '<a@x>', folder: 'INBOX' }, { accountId: 'acc', id: 'm2', messageId: '<b@x>', folder: 'INBOX' }]);
    await s.c.settled();
    s.c.actions['message.copyTo']!(el({}, { destFolder: 'Projets' }), {} as never);
    await s.c.settled();
    expect(s.c.getModel()).toMatchObject({ error: 'readingPane.copyTo.error', copied: null });
    expect(s.offered[0]!.copies.map((c) => c.messageId)).toEqual(['<a@x>']);
  });

  it('drops the outcome of a copy once another message is open', async () => {
    const box = mailbox({ INBOX: [msg('m1', '<a@x>', 'INBOX')] });
    const s = setup(box, [{ accountId: 'acc', id: 'm1', messageId: '<a@x>', folder: 'INBOX' }]);
    await s.c.settled();
    s.c.actions['message.copyTo']!(el({}, { destFolder: 'Projets' }), {} as never);
    s.c.follow({ accountId: 'acc', messageId: 'm9', rowId: 'other', folder: 'INBOX' });
    await s.c.settled();
    expect(s.c.getModel()).toMatchObject({ open: { messageId: 'm9' }, pending: null, copied: null });
  });
});

describe('composition entries', () => {
  function entries(opened: boolean, open = false) {
    const calls: unknown[][] = [];
    const c = createComposeEntries({
      compose: () => ({
        isOpen: () => open,
        forwardAsAttachment: async (a, ids) => (calls.push(['forwardAsAttachment', a, ids]), opened),
        editAsNew: async (a, m, draft) => (calls.push(['editAsNew', a, m, draft]), opened),
      }),
      resolve: (id) => (id === 'row1' ? { accountId: 'acc', messageId: 'm1' } : null),
      isDraft: (_a, m) => m === 'draft',
    });
    return { c, calls };
  }

  it.each<[string, unknown[], string]>([
    ['message.forwardAsAttachment', ['forwardAsAttachment', 'acc', ['m1']], 'readingPane.forwardAsAttachment.error'],
    ['message.editAsNew', ['editAsNew', 'acc', 'm1', false], 'readingPane.editAsNew.error'],
  ])('%s opens composition from the message, or shows its failure', async (action, call, error) => {
    for (const opened of [true, false]) {
      const e = entries(opened);
      e.c.actions[action]!(el({ 'data-message-id': 'row1' }), {} as never);
      await e.c.settled();
      expect(e.calls).toEqual([call]);
      expect(e.c.getModel().error).toBe(opened ? null : error);
    }
  });

  it('replaces no open composition and edits as draft only a message of the drafts folder', async () => {
    const busy = entries(true, true);
    busy.c.actions['message.editAsNew']!(el({ 'data-message-id': 'row1' }), {} as never);
    const notDraft = entries(true);
    notDraft.c.actions['message.editDraft']!(el({ 'data-message-id': 'row1' }), {} as never);
    await Promise.all([busy.c.settled(), notDraft.c.settled()]);
    expect([...busy.calls, ...notDraft.calls]).toEqual([]);
  });
});
