// @vitest-environment happy-dom
// The drafts above the message list: only the drafts of existing accounts, buttons disabled while
// composing, the screen told only when the list would change (not for typing in the composer), and
// the buttons reaching composition's own operations.
import { expect, test } from 'vitest';
import type { ComposeController, ComposeModel } from '../../compose/controller';
import { el, mount, texts } from '../reading/test-support';
import { draftsListPart } from './drafts';
import type { ScreenContext } from './slots';

const draft = (id: string, accountId: string, subject: string) => ({ id, fields: { accountId, subject, to: ['a@x.invalid'], cc: [], bcc: [] }, updatedAt: '2026-12-18T10:00:00Z' });

test('the list shows the drafts of known accounts and follows composition only where it shows it', async () => {
  let model = { drafts: [draft('draft_a', 'acc', ''), draft('draft_gone', 'removed', 'Compte supprimé')], draftDeleting: false, draftDeleteError: false, fields: null } as unknown as ComposeModel;
  const listeners = new Set<(m: ComposeModel) => void>();
  const set = (patch: Partial<ComposeModel>): void => {
    model = { ...model, ...patch };
    for (const l of listeners) l(model);
  };
  const resumed: (string | null)[] = [];
  const compose = {
    getModel: () => model,
    subscribe: (l: (m: ComposeModel) => void) => (listeners.add(l), () => void listeners.delete(l)),
    actions: { 'draft.resume': (e: { getAttribute(n: string): string | null }) => void resumed.push(e.getAttribute('data-draft-id')) },
  } as unknown as ComposeController;
  const context = { compose: () => compose, client: { settings: { listAccounts: () => [{ account: { id: 'acc' } }] } } } as unknown as ScreenContext;
  const part = draftsListPart(context);
  const drawn = () => {
    const root = mount(part.render(texts).html);
    return [...root.querySelectorAll('[data-component="draft"]')].map((d) => [d.getAttribute('data-draft-id'), d.querySelector('.ql-draft-subject')!.textContent, (d.querySelector('[data-action="draft.resume"]') as HTMLButtonElement).disabled]);
  };
  expect(drawn()).toEqual([['draft_a', '(Sans objet)', false]]);

  let told = 0;
  const stop = part.subscribe!(() => void told++);
  set({ fields: { subject: 'R' } as never });
  expect([told, drawn()]).toEqual([1, [['draft_a', '(Sans objet)', true]]]);
  // Typing changes the fields, not what the list shows.
  set({ fields: { subject: 'Re' } as never });
  set({ fields: { subject: 'Rel' } as never });
  expect(told).toBe(1);
  set({ fields: null, drafts: [] });
  expect([told, drawn()]).toEqual([2, []]);

  await part.actions!['draft.resume']!(el({ 'data-draft-id': 'draft_a' }), null as never);
  expect(resumed).toEqual(['draft_a']);
  stop();
  expect(listeners.size).toBe(0);
});
