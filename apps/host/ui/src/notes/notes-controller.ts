// The notes controller: notebooks and their notes from the agent, the editor, saving and deleting.
// No document.
import type { AgentCall } from '../agent/call';
import type { CollectionEditor } from '../calendar/agenda-model';
import { collectionActions, commitItem, readCollections } from '../calendar/collections';
import { readDay } from '../calendar/days';
import { pageIdentifier } from '../calendar/itip';
import type { CalendarInfo } from '../calendar/store';
import type { CalendarDateTime } from '../calendar/ical';
import type { ActionTable, Controller, ElementRef } from '../core/contract';
import { createModelStore } from '../core/store';
import { createJournal, modifyJournal, parseJournals, sortNotes, type JournalRecord } from './journal-record';

export const LOCAL_NOTES_ID = 'quillane.local.notes';
export const LOCAL_NOTES_NAME = 'Quillane';
const METHODS = { list: 'journalListList', save: 'journalListSave' } as const;

export type NoteNoticeKind = 'saved' | 'deleted' | 'failed';

export interface NoteValues {
  summary: string;
  description: string;
  /** "YYYY-MM-DD" or empty. */
  day: string;
  calendarId: string;
}

export interface NoteEditor {
  noteId: string | null;
  values: NoteValues;
  invalid: boolean;
  blocked: 'readOnly' | null;
  pending: boolean;
}

export interface NotesModel {
  lists: CalendarInfo[];
  notes: JournalRecord[];
  editor: NoteEditor | null;
  listEditor: CollectionEditor | null;
  confirm: 'deleteNote' | null;
  notice: { kind: NoteNoticeKind } | null;
  pending: boolean;
  available: boolean;
}

export interface NotesDeps {
  call: AgentCall;
  locale: () => string;
  now?: () => number;
}

export type NotesController = Controller<NotesModel>;

export function localNotebook(): CalendarInfo {
  return { id: LOCAL_NOTES_ID, displayName: LOCAL_NOTES_NAME, color: null, caldavUrl: null, readOnly: false, visible: true };
}

const pad = (n: number): string => String(n).padStart(2, '0');
function dayOf(d: CalendarDateTime | null): string {
  return d ? `${String(d.year).padStart(4, '0')}-${pad(d.month)}-${pad(d.day)}` : '';
}
function dateOf(day: string): CalendarDateTime | null {
  const c = readDay(day);
  return c ? { year: c.year, month: c.month, day: c.day, hour: 0, minute: 0, second: 0, dateOnly: true, utc: false, tzid: null } : null;
}

function readNoteRecords(answer: unknown, calendarId: string): JournalRecord[] {
  return (Array.isArray(answer) ? answer : []).flatMap((r): JournalRecord[] => {
    const o = (typeof r === 'object' && r !== null ? r : {}) as Record<string, unknown>;
    if (typeof o['icalendar'] !== 'string') return [];
    const text = (k: string): string | null => (typeof o[k] === 'string' && o[k] !== '' ? (o[k] as string) : null);
    try {
      return parseJournals(o['icalendar'], { calendarId, caldavHref: text('caldavHref'), caldavEtag: text('caldavEtag') }).slice(0, 1);
    } catch {
      return [];
    }
  });
}

export function createNotesController(deps: NotesDeps): NotesController {
  const { call } = deps;
  const now = deps.now ?? Date.now;
  const store = createModelStore<NotesModel>({ lists: [], notes: [], editor: null, listEditor: null, confirm: null, notice: null, pending: false, available: true });
  const get = store.get;
  const set = (change: Partial<NotesModel>): void => store.set({ ...get(), ...change });

  const reload = async (): Promise<void> => {
    try {
      const lists = await readCollections(call, METHODS, localNotebook);
      const all: JournalRecord[] = [];
      for (const l of lists) all.push(...readNoteRecords(await call('journalList', { calendarId: l.id }), l.id));
      set({ lists, notes: sortNotes(all, deps.locale()) });
    } catch {
      set({ notice: { kind: 'failed' } });
    }
  };

  const field = (el: ElementRef, name: string): string => {
    const v = el.getFormFieldValue(name);
    return typeof v === 'string' ? v : '';
  };
  const open = (noteId: string | null, values: NoteValues): void => set({ editor: { noteId, values, invalid: false, blocked: null, pending: false }, confirm: null, notice: null });

  const save = async (el: ElementRef): Promise<void> => {
    const editor = get().editor;
    if (!editor || editor.pending) return;
    const values: NoteValues = { summary: field(el, 'summary'), description: field(el, 'description'), day: field(el, 'day'), calendarId: editor.values.calendarId };
    const existing = editor.noteId ? get().notes.find((n) => n.id === editor.noteId) ?? null : null;
    const list = get().lists.find((l) => l.id === (existing?.calendarId ?? values.calendarId));
    if (!list || list.readOnly) {
      set({ editor: { ...editor, values, blocked: 'readOnly' } });
      return;
    }
    let note: JournalRecord;
    try {
      if (existing) {
        const patch = { summary: values.summary, description: values.description, ...(values.day !== dayOf(existing.start) ? { start: dateOf(values.day) } : {}) };
        note = modifyJournal(existing, patch, now());
      } else note = createJournal({ calendarId: list.id, uid: `${pageIdentifier('note')}@quillane`, summary: values.summary, description: values.description, start: dateOf(values.day), now: now() });
    } catch {
      set({ editor: { ...editor, values, invalid: true, blocked: null } });
      return;
    }
    set({ editor: { ...editor, values, invalid: false, blocked: null, pending: true }, pending: true });
    await commitItem<NoteNoticeKind, NotesModel>(set, reload, async () => {
      await call('journalSave', { calendarId: list.id, icalendar: note.icalendar });
    }, { editor: { ...editor, values, pending: false } }, 'saved');
  };

  const remove = async (): Promise<void> => {
    const editor = get().editor;
    const note = editor?.noteId ? get().notes.find((n) => n.id === editor.noteId) : undefined;
    if (!note || get().pending) return;
    set({ pending: true, confirm: null });
    await commitItem<NoteNoticeKind, NotesModel>(set, reload, async () => {
      await call('journalDelete', { calendarId: note.calendarId, id: note.id });
    }, {}, 'deleted');
  };

  const actions: ActionTable = {
    ...collectionActions({
      call, methods: METHODS, prefix: 'notes', form: 'notesList',
      lists: () => get().lists, editor: () => get().listEditor, setEditor: (listEditor) => set({ listEditor }),
      busy: () => get().pending, failed: () => set({ notice: { kind: 'failed' } }), reload,
    }),
    'notes.newNote': async () => {
      if (get().lists.length === 0) await reload();
      const list = get().lists.find((l) => !l.readOnly);
      if (list) open(null, { summary: '', description: '', day: '', calendarId: list.id });
    },
    'notes.editNote': (el) => {
      const note = get().notes.find((n) => n.id === el.getAttribute('data-note-id'));
      if (note) open(note.id, { summary: note.summary, description: note.description ?? '', day: dayOf(note.start), calendarId: note.calendarId });
    },
    'notes.cancelNote': () => set({ editor: null, confirm: null }),
    notesNote: save,
    'notes.deleteNote': () => {
      if (get().editor?.noteId) set({ confirm: 'deleteNote' });
    },
    'notes.cancelDeleteNote': () => set({ confirm: null }),
    'notes.confirmDeleteNote': remove,
  };

  return { getModel: get, subscribe: store.subscribe, actions, load: reload };
}
