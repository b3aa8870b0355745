// Collections shaped like calendars that other areas keep (task lists, notebooks): reading them
// with the built-in one created when there is none, and the actions of their sidebar (visibility
// switch and the collection editor). No document.
import type { AgentCall } from '../agent/call';
import type { ActionTable, ElementRef } from '../core/contract';
import { collectionColor, collectionName } from './agenda-controller';
import type { CollectionEditor } from './agenda-model';
import { FALLBACK_COLOR, readCalendarInfo, type CalendarInfo } from './store';

export interface CollectionMethods {
  /** Lists the collections ({} → CalendarInfo list). */
  list: string;
  /** Saves one collection ({list}). */
  save: string;
}

/** The collections as listed, none created. */
export async function listCollections(call: AgentCall, methods: Pick<CollectionMethods, 'list'>): Promise<CalendarInfo[]> {
  const answer = await call(methods.list, {});
  return (Array.isArray(answer) ? answer : []).flatMap((c) => readCalendarInfo(c) ?? []);
}

/** The collections; with none, the built-in one is saved first and the list read again. */
export async function readCollections(call: AgentCall, methods: CollectionMethods, builtIn: () => CalendarInfo): Promise<CalendarInfo[]> {
  const lists = await listCollections(call, methods);
  if (lists.length > 0) return lists;
  await call(methods.save, { list: builtIn() });
  return listCollections(call, methods);
}

export interface CollectionHost {
  call: AgentCall;
  methods: CollectionMethods;
  /** The action prefix ("tasks", "notes") and the editor's form name. */
  prefix: 'tasks' | 'notes';
  form: CollectionEditor['form'];
  lists(): readonly CalendarInfo[];
  editor(): CollectionEditor | null;
  setEditor(editor: CollectionEditor | null): void;
  busy(): boolean;
  failed(): void;
  reload(): Promise<void>;
}

/**
 * Writes an item of an editor: on failure the notice "failed" (and `failure`, which may keep the
 * editor open with what was typed); on success the editor closes, the lists are read again and
 * the notice is `done`.
 */
export async function commitItem<K extends string, M extends { pending: boolean; editor: unknown; notice: { kind: K } | null }>(
  set: (change: Partial<M>) => void,
  reload: () => Promise<void>,
  write: () => Promise<void>,
  failure: Partial<M>,
  done: K,
): Promise<void> {
  try {
    await write();
  } catch {
    set({ ...failure, pending: false, notice: { kind: 'failed' as K } } as Partial<M>);
    return;
  }
  set({ pending: false, editor: null } as Partial<M>);
  await reload();
  set({ notice: { kind: done } } as Partial<M>);
}

/** `<prefix>.toggleList`, `<prefix>.editList`, `<prefix>.cancelList` and the editor's form. */
export function collectionActions(host: CollectionHost): ActionTable {
  const find = (el: ElementRef): CalendarInfo | null => host.lists().find((l) => l.id === el.getAttribute('data-list-id')) ?? null;
  const saveList = async (list: CalendarInfo): Promise<boolean> => {
    try {
      await host.call(host.methods.save, { list });
      return true;
    } catch {
      host.failed();
      return false;
    }
  };
  return {
    [`${host.prefix}.toggleList`]: async (el) => {
      const list = find(el);
      if (!list || host.busy()) return;
      if (await saveList({ ...list, visible: !list.visible })) await host.reload();
    },
    [`${host.prefix}.editList`]: (el) => {
      const list = find(el);
      if (list) host.setEditor({ form: host.form, id: list.id, name: el.getAttribute('data-name') ?? list.displayName, color: list.color ?? FALLBACK_COLOR, invalid: false });
    },
    [`${host.prefix}.cancelList`]: () => host.setEditor(null),
    [host.form]: async (el) => {
      const editor = host.editor();
      const list = editor ? host.lists().find((l) => l.id === editor.id) : undefined;
      if (!editor || !list) return;
      const typed = el.getFormFieldValue('name');
      const name = collectionName(typeof typed === 'string' ? typed : '');
      if (!name) {
        host.setEditor({ ...editor, invalid: true });
        return;
      }
      const color = el.getFormFieldValue('color');
      if (!(await saveList({ ...list, displayName: name, color: collectionColor(typeof color === 'string' ? color : '', list.color) }))) return;
      host.setEditor(null);
      await host.reload();
    },
  };
}
