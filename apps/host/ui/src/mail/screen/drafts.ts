// The local drafts in the messages pane, above the list: composition's drafts list (its view and
// its resume and delete operations) over the drafts of the accounts that still exist. The screen
// is drawn again only when what the list shows changed, never for typing in the composer.
import type { ComposeModel } from '../../compose/controller';
import { draftsView, type DraftsViewModel } from '../../compose/drafts/view';
import { html } from '../../html';
import type { ListBlockPart, ScreenContext } from './slots';

/** What the list shows of composition's model: the drafts of known accounts and the two flags. */
export function shownDrafts(model: ComposeModel, accountIds: ReadonlySet<string>): DraftsViewModel {
  return {
    drafts: model.drafts.filter((d) => accountIds.has(d.fields.accountId)),
    deleting: model.draftDeleting,
    deleteError: model.draftDeleteError,
    composing: model.fields !== null,
  };
}

export function draftsListPart(context: ScreenContext): ListBlockPart {
  const compose = () => context.compose?.() ?? null;
  const accountIds = (): Set<string> => new Set(context.client.settings.listAccounts().map((e) => e.account.id));
  const forward = (name: 'draft.resume' | 'draft.delete'): NonNullable<ListBlockPart['actions']>[string] => (el, event) => compose()?.actions[name]?.(el, event);
  return {
    render(texts) {
      const c = compose();
      return c ? draftsView(texts, shownDrafts(c.getModel(), accountIds())) : html``;
    },
    actions: { 'draft.resume': forward('draft.resume'), 'draft.delete': forward('draft.delete') },
    subscribe(listener) {
      const c = compose();
      if (!c) return () => undefined;
      const keyOf = (m: ComposeModel): readonly unknown[] => [m.drafts, m.draftDeleting, m.draftDeleteError, m.fields !== null];
      let last = keyOf(c.getModel());
      return c.subscribe((m) => {
        const next = keyOf(m);
        if (next.every((v, i) => v === last[i])) return;
        last = next;
        listener();
      });
    },
  };
}
