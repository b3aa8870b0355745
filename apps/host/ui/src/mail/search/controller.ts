// The search panel's controller: the form and its criteria, running a search over the shown
// accounts (or filtering the loaded messages where no agent search exists), saved searches and
// the pinned ones shown as search folders with their unread counts. The results go to the list
// through the navigation port; it never touches the document.
import type { MailTransport, MessageSummary } from '../../agent/mail-types';
import type { ActionTable, Controller, ElementRef } from '../../core/contract';
import { createModelStore } from '../../core/store';
import { makeIdentifier } from '../format/build';
import type { SettingsRecord } from '../../settings/record';
import type { SettingsChange } from '../../settings/service';
import { specialNameKeys } from '../actions/folders';
import { readMuted, readPinnedMessages } from '../list/personal';
import { completeCriteria, isEmptyCriteria, type SearchCriteria } from './criteria';
import { criteriaToForm, EMPTY_FORM, formToCriteria, readForm, rederive, type SearchForm } from './form';
import { compileCriteria } from './matcher';
import type { QueryContext } from './query';
import { createSearchRunner, SEARCH_LIMIT } from './run';
import { readSavedSearches, removeSaved, saveSearch, togglePinned, type SavedSearch } from './saved';

/** Where the results go: a listing of found messages, or null to list the open folder again. */
export interface SearchListingPort {
  showResults(listing: { messages: readonly (MessageSummary & { accountId: string })[]; unified: boolean; pending: boolean; error: string | null } | null): void;
  /** The messages loaded in the list, for matching in the page. */
  loaded(): readonly (MessageSummary & { accountId: string })[];
}

export interface SearchDeps {
  shown(): readonly string[];
  transport(accountId: string): MailTransport;
  /** The account's folders, tags and addresses for reading queries. */
  queryContext(): Omit<QueryContext, 'keepMe'>;
  /** Where saved searches are written; they are read through `applySettings`. */
  settings?: { updateSettings(change: SettingsChange): Promise<unknown> } | null;
  listing: SearchListingPort;
  /** The sender's address of a row or of the open message, for "message.searchSender". */
  senderOf?(rowId: string | null): string | null;
  now?: () => Date;
  newId?: () => string;
}

export interface SearchModel {
  open: boolean;
  form: SearchForm;
  /** Grows whenever the form is set from here rather than typed: the fields then show it. */
  revision: number;
  /** The criteria running or shown; null when no search is active. */
  active: SearchCriteria | null;
  pending: boolean;
  error: string | null;
  count: number | null;
  saved: readonly SavedSearch[];
  savePending: boolean;
  saveNotice: 'refused' | 'error' | null;
  /** The search folder selected in the folder pane. */
  selectedFolder: string | null;
  folderCounts: Readonly<Record<string, number>>;
  /** `labelKey`: a special folder's name in the page's language, shown in place of `label`. */
  folders: readonly { value: string; label: string; labelKey?: string }[];
  tags: readonly { keyword: string; name: string }[];
}

export interface SearchController extends Controller<SearchModel> {
  /** Runs criteria (or clears with null), as the form's submission does. */
  run(criteria: SearchCriteria | null): Promise<void>;
  /** A folder was chosen: the search is cleared and the form reset. */
  leave(): void;
  applySettings(settings: SettingsRecord): void;
  refreshFolderCounts(): Promise<void>;
  /** What the user has typed or ticked in a field of the form so far: a redraw shows it again. */
  typed(field: string, value: string | boolean): void;
}

export function createSearchController(deps: SearchDeps): SearchController {
  const now = deps.now ?? (() => new Date());
  const newId = deps.newId ?? (() => makeIdentifier('search'));
  let lists = { muted: [] as string[], pinned: [] as string[] };
  let writes: Promise<unknown> = Promise.resolve();
  let model: SearchModel = {
    open: false, form: { ...EMPTY_FORM }, revision: 0, active: null, pending: false, error: null, count: null, saved: [], savePending: false, saveNotice: null,
    selectedFolder: null, folderCounts: {}, folders: [], tags: [],
  };
  const store = createModelStore(model);
  const set = (patch: Partial<SearchModel>): void => {
    const ctx = deps.queryContext();
    const revision = patch.form ? model.revision + 1 : model.revision;
    const keys = specialNameKeys(ctx.folders);
    const folders = ctx.folders.map((f) => {
      const key = keys.get(f.path);
      return key ? { value: f.path, label: f.name, labelKey: key } : { value: f.path, label: f.name };
    });
    model = { ...model, folders, tags: ctx.tags, ...patch, revision };
    store.set(model);
  };
  const ctx = (keepMe: boolean): QueryContext => ({ ...deps.queryContext(), keepMe });

  const runner = createSearchRunner(async (accountId, criteria, limit) => {
    const t = deps.transport(accountId);
    if (typeof t.searchMessages !== 'function') throw new Error('search unavailable');
    return t.searchMessages(accountId, criteria, { limit });
  });
  const unified = (): boolean => deps.shown().length > 1;

  async function run(criteria: SearchCriteria | null): Promise<void> {
    if (criteria === null || isEmptyCriteria(criteria)) {
      runner.cancel();
      const wasActive = model.active !== null;
      set({ active: null, pending: false, error: null, count: null });
      if (wasActive) deps.listing.showResults(null);
      return;
    }
    const complete = completeCriteria(criteria, lists);
    const ids = deps.shown();
    const agentSearch = ids.length > 0 && ids.every((id) => typeof deps.transport(id).searchMessages === 'function');
    if (!agentSearch) {
      // No search of the agent: the loaded messages are matched in the page.
      runner.cancel();
      const test = compileCriteria(complete, now());
      const found = deps.listing.loaded().filter(test).slice(0, SEARCH_LIMIT);
      deps.listing.showResults({ messages: found, unified: unified(), pending: false, error: null });
      set({ active: criteria, pending: false, error: null, count: found.length });
      return;
    }
    set({ active: criteria, pending: true, error: null, count: null });
    deps.listing.showResults({ messages: [], unified: unified(), pending: true, error: null });
    const answer = await runner.run(ids, complete);
    if (answer.kind === 'stale') return;
    if (answer.kind === 'error') {
      deps.listing.showResults({ messages: [], unified: unified(), pending: false, error: answer.error });
      set({ pending: false, error: answer.error, count: null });
      return;
    }
    deps.listing.showResults({ messages: answer.messages, unified: unified(), pending: false, error: null });
    set({ pending: false, error: null, count: answer.messages.length });
  }

  /** Runs the form: the criteria resolve "me"; the panel shows the form re-derived with "me" as typed. */
  async function submitForm(form: SearchForm, selectedFolder: string | null = null): Promise<void> {
    const shown = formToCriteria(form, ctx(true));
    const criteria = formToCriteria(form, ctx(false));
    set({ form: criteriaToForm(shown), selectedFolder });
    await run(isEmptyCriteria(criteria) ? null : criteria);
  }

  function readSettings(record: SettingsRecord): void {
    const sorting = (record['sorting'] ?? {}) as Record<string, unknown>;
    lists = {
      muted: readMuted((record['conversations'] as Record<string, unknown> | undefined)?.['muted']),
      pinned: readPinnedMessages(sorting['pinnedMessages']),
    };
    set({ saved: readSavedSearches((record['search'] as Record<string, unknown> | undefined)?.['saved']) });
  }

  function writeSaved(next: SavedSearch[]): Promise<void> {
    set({ saved: next, savePending: !!deps.settings, saveNotice: null });
    const settings = deps.settings;
    const done = (): Promise<void> => refreshFolderCounts();
    if (!settings) return done();
    const step = writes.then(() => settings.updateSettings({ search: { saved: next } })).then(
      () => set({ savePending: false }),
      () => set({ savePending: false, saveNotice: 'error' }),
    ).then(done);
    writes = step;
    return step;
  }

  async function refreshFolderCounts(): Promise<void> {
    const pinned = model.saved.filter((s) => s.pinned);
    const ids = deps.shown();
    if (pinned.length === 0 || ids.length === 0) {
      if (Object.keys(model.folderCounts).length > 0) set({ folderCounts: {} });
      return;
    }
    const searches = pinned.map((s) => ({ id: s.id, criteria: completeCriteria(rederive(s.criteria, ctx(false)), lists) }));
    const totals: Record<string, number> = {};
    await Promise.all(ids.map(async (id) => {
      const t = deps.transport(id);
      try {
        const counts = typeof t.searchFolderUnreadCounts === 'function'
          ? await t.searchFolderUnreadCounts(id, searches)
          : Object.fromEntries(searches.map((s) => [s.id, deps.listing.loaded().filter((m) => m.accountId === id && m.seen !== true).filter(compileCriteria(s.criteria, now())).length]));
        for (const [k, n] of Object.entries(counts)) if (typeof n === 'number') totals[k] = (totals[k] ?? 0) + n;
      } catch {
        // Counts are background work: an account that fails adds nothing.
      }
    }));
    set({ folderCounts: totals });
  }

  const attr = (el: ElementRef, name: string): string => el.getAttribute(name) ?? '';
  const savedById = (el: ElementRef): SavedSearch | undefined => model.saved.find((s) => s.id === attr(el, 'data-search-id'));
  const fieldsOf = (el: ElementRef): Record<string, unknown> => {
    const out: Record<string, unknown> = {};
    for (const k of ['text', 'from', 'to', 'subject', 'folderId', 'dateFrom', 'dateTo', 'tag', 'hasAttachments', 'flagged', 'unseenOnly']) out[k] = el.getFormFieldValue(k);
    return out;
  };

  const actions: ActionTable = {
    'mailShell.toggleSearch': () => set({ open: !model.open }),
    search: (el) => submitForm(readForm(fieldsOf(el))),
    'search.submit': (el) => submitForm(readForm(fieldsOf(el.closest('[data-form="search"]') ?? el))),
    'search.reset': () => {
      set({ form: { ...EMPTY_FORM }, selectedFolder: null });
      return run(null);
    },
    'search.saveCurrent': async (el) => {
      const form = el.closest('[data-form="search"]') ?? el;
      const raw = form.getFormFieldValue('saveAsName');
      const name = typeof raw === 'string' ? raw.trim() : '';
      const criteria = formToCriteria(readForm(fieldsOf(form)), ctx(true));
      if (name === '' || isEmptyCriteria(criteria) || model.savePending) return;
      const outcome = saveSearch(model.saved, { name, criteria }, now(), newId);
      if (!outcome.ok) {
        set({ saveNotice: 'refused' });
        return;
      }
      await writeSaved(outcome.list);
      // Saved: the name field starts empty again.
      if (model.saveNotice === null) set({ form: { ...model.form } });
    },
    'search.loadSaved': (el) => {
      const s = savedById(el);
      if (s) return submitForm(criteriaToForm(s.criteria));
    },
    'search.openFolder': (el) => {
      const s = savedById(el);
      if (s) return submitForm(criteriaToForm(s.criteria), s.id);
    },
    'search.togglePin': (el) => {
      const s = savedById(el);
      if (s && !model.savePending) return writeSaved(togglePinned(model.saved, s.id));
    },
    'search.deleteSaved': (el) => {
      const s = savedById(el);
      if (s && !model.savePending) return writeSaved(removeSaved(model.saved, s.id));
    },
    'message.searchSender': (el) => {
      const given = attr(el, 'data-sender');
      const address = given !== '' ? given : deps.senderOf?.(el.getAttribute('data-message-id')) ?? null;
      if (!address) return;
      set({ open: true });
      return submitForm({ ...EMPTY_FORM, from: address });
    },
  };

  return {
    getModel: () => model,
    subscribe: store.subscribe,
    actions,
    load: refreshFolderCounts,
    run,
    leave() {
      runner.cancel();
      const wasActive = model.active !== null;
      set({ form: { ...EMPTY_FORM }, active: null, pending: false, error: null, count: null, selectedFolder: null });
      if (wasActive) deps.listing.showResults(null);
    },
    applySettings: readSettings,
    refreshFolderCounts,
    typed(field, value) {
      if (!(field in EMPTY_FORM) || typeof value !== typeof EMPTY_FORM[field as keyof SearchForm]) return;
      // Kept without a redraw: the field already shows it, and the next drawing must not undo it.
      if (model.form[field as keyof SearchForm] !== value) model = { ...model, form: { ...model.form, [field]: value } };
    },
  };
}
