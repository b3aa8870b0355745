// The contacts panel's duplicates: the dialog with its proposed groups, the merge of one group,
// of all of them or of a manual selection, its undo, and the suggestion banner. A merge saves the
// merged card and its memberships before it removes anything, and keeps copies of every contact
// and group it touches, so that undo puts them all back. No document.
import type { ActionTable } from '../core/contract';
import type { ContactsController } from './contacts-controller';
import type { ContactsModel } from './contacts-model';
import { findDuplicates, mergeContacts, type DuplicateGroup } from './duplicates';
import type { ContactGroup, ContactRecord } from './model';
import type { AddressBookService } from './service';

interface MergeCopy {
  contacts: ContactRecord[];
  groups: ContactGroup[];
}

export interface ContactMerging {
  actions: ActionTable;
  /** Follows the contacts: recounts the duplicate groups for the banner unless postponed. */
  start(): () => void;
}

/** The groups whose members all still exist, read again from the current records. */
function stillValid(groups: readonly DuplicateGroup[], contacts: readonly ContactRecord[]): DuplicateGroup[] {
  const byId = new Map(contacts.map((c) => [c.id, c]));
  return groups.flatMap((g) => {
    const members = g.contacts.map((c) => byId.get(c.id));
    return members.every((c): c is ContactRecord => c !== undefined) ? [{ ...g, contacts: members }] : [];
  });
}

export function createContactMerging(deps: { controller: ContactsController; service: AddressBookService }): ContactMerging {
  const { controller, service } = deps;
  let postponed = false;
  let undo: MergeCopy | null = null;

  /** Merges the groups in turn; answers how many were merged and how many contacts went. */
  const mergeGroups = async (groups: readonly DuplicateGroup[]): Promise<{ merged: number; removed: number; firstId: string | null }> => {
    const m = controller.getModel();
    const ids = new Set(groups.flatMap((g) => g.contacts.map((c) => c.id)));
    undo = {
      contacts: structuredClone(m.contacts.filter((c) => ids.has(c.id))),
      groups: structuredClone(m.groups.filter((g) => g.contactIds.some((id) => ids.has(id)))),
    };
    let merged = 0;
    let removed = 0;
    let firstId: string | null = null;
    let current = structuredClone(m.groups);
    for (const group of groups) {
      const result = mergeContacts(group.contacts);
      const gone = result.removed.map((c) => c.id);
      const memberships = new Set(result.merged.groupIds);
      await service.save({ ...result.merged, groupIds: [...memberships] });
      // Every group of a member now holds the merged card in its place.
      for (const g of current) {
        if (!g.contactIds.some((id) => id === result.primary.id || gone.includes(id))) continue;
        const next = { ...g, contactIds: [...new Set(g.contactIds.map((id) => (gone.includes(id) ? result.primary.id : id)))] };
        await service.saveGroup(next);
        current = current.map((x) => (x.id === g.id ? next : x));
      }
      await service.remove(gone);
      merged += 1;
      removed += gone.length;
      firstId ??= result.primary.id;
    }
    return { merged, removed, firstId };
  };

  const merge = (groups: readonly DuplicateGroup[], keep: readonly DuplicateGroup[]): Promise<void> =>
    controller.run(async () => {
      const selected = controller.getModel().selectedId;
      const gone = new Set(groups.flatMap((g) => g.contacts.map((c) => c.id)));
      const outcome = await mergeGroups(groups);
      return (m: ContactsModel): Partial<ContactsModel> => {
        const remaining = stillValid(keep, m.contacts);
        const selectedGone = selected !== null && gone.has(selected) && !m.contacts.some((c) => c.id === selected);
        return {
          duplicates: remaining.length ? remaining : null,
          canUndoMerge: true,
          checkedIds: [],
          notice: { kind: 'merged', count: outcome.merged, skipped: outcome.removed },
          ...(selectedGone ? { selectedId: outcome.firstId } : {}),
        };
      };
    });

  const open = (): void => {
    const groups = findDuplicates(controller.getModel().contacts);
    controller.patch(groups.length ? { duplicates: groups, notice: null } : { duplicates: null, notice: { kind: 'noDuplicates' } });
  };

  const recount = (m: ContactsModel): void => {
    const count = postponed ? 0 : findDuplicates(m.contacts).length;
    const next = count > 0 ? count : undefined;
    if (next !== m.duplicateSuggestion) controller.patch({ duplicateSuggestion: next } as Partial<ContactsModel>);
  };

  const actions: ActionTable = {
    'contacts.duplicates': () => {
      if (controller.getModel().contacts.length > 1) open();
    },
    'contacts.duplicates.close': () => controller.patch({ duplicates: null }),
    'contacts.duplicates.merge': (el) => {
      const list = controller.getModel().duplicates ?? [];
      const index = Number(el.getAttribute('data-duplicate-index'));
      const group = Number.isInteger(index) ? list[index] : undefined;
      if (group) return merge([group], list.filter((g) => g !== group));
    },
    'contacts.duplicates.mergeAll': () => {
      const list = controller.getModel().duplicates ?? [];
      if (list.length) return merge(list, []);
    },
    'contacts.mergeSelected': () => {
      const m = controller.getModel();
      const members = m.checkedIds.flatMap((id) => m.contacts.find((c) => c.id === id) ?? []);
      if (members.length >= 2) controller.patch({ duplicates: [{ reason: 'manual', value: String(members.length), contacts: members }], notice: null });
    },
    'contacts.duplicates.undo': () => {
      const copy = undo;
      if (!copy) return;
      return controller.run(async () => {
        for (const c of copy.contacts) await service.save(c);
        for (const g of copy.groups) await service.saveGroup(g);
        undo = null;
        return () => ({ canUndoMerge: false, notice: { kind: 'mergeUndone' } });
      });
    },
    'contacts.duplicates.later': () => {
      postponed = true;
      controller.patch({ duplicateSuggestion: undefined } as Partial<ContactsModel>);
    },
  };

  return {
    actions,
    start() {
      let seen: readonly ContactRecord[] | null = null;
      return controller.subscribe((m) => {
        if (m.contacts === seen) return;
        seen = m.contacts;
        recount(m);
      });
    },
  };
}
