// The settings panel's controller: the effective settings and what the view needs beside them,
// the navigation (chosen section, search, list or section on narrow windows), the write path with
// its saved and failed marks, the change notification to the frame, and the panel operations,
// those of areas answered by their sections ("missing" when none does). No document.
import type { ActionTable, Controller } from '../../core/contract';
import { createModelStore } from '../../core/store';
import { paneSizePatch } from '../../layout/panes';
import type { AccountEntry } from '../accounts';
import { applyPolicy } from '../policy';
import { PANE_SIZES, pausePresetEnd, readingDock, stepTextZoom, type PaneName } from '../normalise';
import { copyRecord, isGroup, type SettingsPatch, type SettingsRecord } from '../record';
import type { OrganizationPolicyStatus, SettingsChange } from '../service';
import type { Texts } from '../../frame/texts-type';
import {
  buildSections,
  MISSING,
  type SectionApi,
  type SectionFactory,
  type SectionOperationName,
  type SectionViewContext,
  type SettingsPanelDeps,
  type SettingsSection,
} from './registry';
import { foldForSearch, groupLabelKey, navLabelKey, SECTION_IDS, SETTINGS_GROUPS, type SectionId, type SettingsGroupKey } from './sections';

/** How long the saved mark stays. */
export const SAVED_MARK_MS = 4_000;

export type SettingsVue = 'liste' | 'rubrique';

export interface SettingsPanelModel {
  settings: SettingsRecord;
  policy: OrganizationPolicyStatus;
  accounts: readonly AccountEntry[];
  accountStates: unknown;
  /** The navigation search as typed. */
  query: string;
  /** The section chosen last, or null before any choice. */
  chosen: SectionId | null;
  vue: SettingsVue;
  /** The section whose last write succeeded, for SAVED_MARK_MS. */
  savedSection: SectionId | null;
  /** The section whose last write failed. */
  saveFailedSection: SectionId | null;
  /** Counts the failed writes: the fields then show the stored values again, whatever was chosen. */
  saveFailures: number;
  /** Counts the switches to another shown section (the mount scrolls the pane to the top on each). */
  switches: number;
}

export interface NavGroup {
  key: SettingsGroupKey;
  label: string;
  sections: { id: SectionId; label: string }[];
}

export interface SettingsPanel extends Controller<SettingsPanelModel> {
  readonly actions: ActionTable;
  /** Reads the settings (or takes those just read), switches the language to the stored one, then loads the sections. */
  load(known?: SettingsRecord): Promise<void>;
  reloadSettings(): Promise<void>;
  /** Filters the navigation; with exactly one match, or on Enter with at least one, opens it. */
  searchNav(query: string, enter?: boolean): void;
  openSection(id: string): void;
  /** The navigation as shown: visible sections matching the search, by group. */
  nav(texts: Texts): NavGroup[];
  /** The section shown in the main pane, or null when no section is registered and visible. */
  shownSection(): SettingsSection | null;
  sectionContext(texts: Texts): SectionViewContext;
  setAccountStates(states: unknown): void;
  escape(): boolean;
  stepTextZoom(direction: 1 | -1): Promise<boolean>;
  setPaneSize(pane: PaneName, size: number | null): Promise<boolean>;
  setReadingDock(dock: unknown): Promise<boolean>;
  /** A pause preset, or null to resume. */
  setNotificationPause(preset: string | null): Promise<boolean | typeof MISSING>;
  untrustRemoteContentSender(address: string): Promise<boolean | typeof MISSING>;
  applySettingsPatch(patch: SettingsPatch): Promise<boolean>;
  /** An area's operation: its section's answer, or "missing" when no section provides it. */
  operation(name: SectionOperationName, ...args: unknown[]): unknown;
  stop(): void;
}

export interface SettingsPanelOptions extends SettingsPanelDeps {
  sections: readonly SectionFactory[];
}

const NO_POLICY: OrganizationPolicyStatus = { state: {}, locked: [], appLockRequired: false };

const defaultAfter = (ms: number, fn: () => void): (() => void) => {
  const t = setTimeout(fn, ms);
  return () => clearTimeout(t);
};

/** The organisation policy's status as the effective record shows it. */
export function policyStatus(settings: SettingsRecord): OrganizationPolicyStatus {
  const { locked, appLockRequired } = applyPolicy(settings);
  const organization = settings['organization'];
  return { state: isGroup(organization) ? organization : {}, locked, appLockRequired };
}

/** An address as kept in `security.remoteContentSenders`: trimmed, lower case. */
export function normaliseSender(address: string): string {
  return address.trim().toLowerCase();
}

/** The patch that removes one sender (compared normalised) from those trusted for remote content. */
export function untrustSenderPatch(stored: SettingsRecord, address: string): SettingsPatch {
  const wanted = normaliseSender(address);
  const current = stored['security']?.['remoteContentSenders'];
  const kept = Array.isArray(current) ? current.filter((a) => typeof a !== 'string' || normaliseSender(a) !== wanted) : [];
  return { security: { remoteContentSenders: kept } };
}

export function createSettingsPanel(options: SettingsPanelOptions): SettingsPanel {
  const service = options.client.settings;
  const after = options.after ?? defaultAfter;
  const store = createModelStore<SettingsPanelModel>({
    settings: {},
    policy: NO_POLICY,
    accounts: [],
    accountStates: null,
    query: '',
    chosen: null,
    vue: 'liste',
    savedSection: null,
    saveFailedSection: null,
    saveFailures: 0,
    switches: 0,
  });
  let reported: string | null = null;
  let shownId: SectionId | null = null;
  // Every redraw request passes here: settings that differ from those last reported go to the frame.
  const set = (patch: Partial<SettingsPanelModel>): void => {
    const next = { ...store.get(), ...patch };
    const shown = shownOf(next);
    if (shown?.id !== shownId) {
      shownId = shown?.id ?? null;
      next.switches = store.get().switches + 1;
    }
    store.set(next);
    const text = JSON.stringify(next.settings);
    if (text !== reported && Object.keys(next.settings).length > 0) {
      reported = text;
      try {
        options.onSettingsChanged?.(copyRecord(next.settings));
      } catch {
        // The frame's followers keep their own failures.
      }
    }
  };
  let cancelSavedMark: () => void = () => undefined;

  const write = async (section: SectionId | null, change: SettingsChange): Promise<boolean> => {
    try {
      const settings = await service.updateSettings(change);
      cancelSavedMark();
      set({ settings, savedSection: section, saveFailedSection: null });
      if (section !== null) {
        cancelSavedMark = after(SAVED_MARK_MS, () => {
          if (store.get().savedSection === section) set({ savedSection: null });
        });
      }
      return true;
    } catch {
      api.fail(section);
      return false;
    }
  };

  const api: SectionApi = {
    deps: options,
    settings: () => store.get().settings,
    policy: () => store.get().policy,
    accounts: () => store.get().accounts,
    write: (section, change) => write(section, change),
    redraw: () => set({}),
    fail: (section) => {
      cancelSavedMark();
      set({ savedSection: null, saveFailedSection: section, saveFailures: store.get().saveFailures + 1 });
    },
    operation: (name, ...args) => operation(name, ...args),
  };
  const sections = buildSections(options.sections, api, SECTION_IDS);

  const contextOf = (model: SettingsPanelModel, texts: Texts): SectionViewContext => ({
    texts,
    settings: model.settings,
    policy: model.policy,
    accounts: model.accounts,
    accountStates: model.accountStates,
  });
  const visibleSections = (model: SettingsPanelModel): SettingsSection[] => {
    const ctx = contextOf(model, options.texts());
    return sections.filter((s) => {
      try {
        return s.visible ? s.visible(ctx) : true;
      } catch {
        return false;
      }
    });
  };
  function shownOf(model: SettingsPanelModel): SettingsSection | null {
    const visible = visibleSections(model);
    return visible.find((s) => s.id === model.chosen) ?? visible[0] ?? null;
  }
  const matching = (model: SettingsPanelModel, texts: Texts): SettingsSection[] => {
    const needle = foldForSearch(model.query.trim());
    return visibleSections(model).filter((s) => needle === '' || foldForSearch(texts.t(navLabelKey(s.id))).includes(needle));
  };

  const openSection = (id: string): void => {
    const known = sections.some((s) => s.id === id);
    set({ chosen: known ? (id as SectionId) : store.get().chosen, vue: 'rubrique' });
  };

  // The policy status follows from the effective record, which keeps the organisation's group.
  const withSettings = (settings: SettingsRecord): Partial<SettingsPanelModel> => ({ settings, policy: policyStatus(settings), accounts: service.listAccounts() });
  const readAll = async (): Promise<Partial<SettingsPanelModel>> => withSettings(await service.getSettings());

  const sectionActions: Record<string, ActionTable[string]> = {};
  for (const s of sections) Object.assign(sectionActions, s.actions ?? {});
  const actions: ActionTable = Object.freeze({
    ...sectionActions,
    'settings.section': (el) => openSection(el.getAttribute('data-section') ?? ''),
    'settings.list': () => set({ vue: 'liste' }),
  });

  const operation = (name: SectionOperationName, ...args: unknown[]): unknown => {
    const owner = sections.find((s) => typeof s.operations?.[name] === 'function');
    if (!owner) return MISSING;
    return (owner.operations![name] as (...a: unknown[]) => unknown)(...args);
  };

  return {
    getModel: store.get,
    subscribe: store.subscribe,
    actions,
    async load(known?: SettingsRecord) {
      try {
        const read = known ? withSettings(known) : await readAll();
        const locale = read.settings?.['language']?.['locale'];
        if (typeof locale === 'string' && locale !== options.texts().locale) await options.setLocale?.(locale).catch(() => undefined);
        set(read);
      } catch {
        // The panel keeps what it showed; the next reload tries again.
      }
      await Promise.all(sections.map((s) => (s.load ? s.load().catch(() => undefined) : undefined)));
      set({});
    },
    async reloadSettings() {
      try {
        set(await readAll());
      } catch {
        // A failed reload leaves the panel as it was.
      }
    },
    searchNav(query, enter = false) {
      const model = { ...store.get(), query };
      const found = matching(model, options.texts());
      if (found.length === 1 || (enter && found.length > 0)) set({ query, chosen: found[0]!.id, vue: 'rubrique' });
      else set({ query });
    },
    openSection,
    nav(texts) {
      const model = store.get();
      const found = new Set(matching(model, texts).map((s) => s.id));
      return SETTINGS_GROUPS.map((g) => ({
        key: g.key,
        label: texts.t(groupLabelKey(g.key)),
        sections: (g.sections as readonly SectionId[]).filter((id) => found.has(id)).map((id) => ({ id, label: texts.t(navLabelKey(id)) })),
      })).filter((g) => g.sections.length > 0);
    },
    shownSection: () => shownOf(store.get()),
    sectionContext: (texts) => contextOf(store.get(), texts),
    setAccountStates(states) {
      if (JSON.stringify(states) !== JSON.stringify(store.get().accountStates)) set({ accountStates: states });
    },
    escape: () => operation('escape') === true,
    stepTextZoom: (direction) =>
      write('appearance', (stored) => ({ appearance: { textZoom: stepTextZoom(stored['appearance']?.['textZoom'], direction) } })),
    setPaneSize: (pane, size) => (pane in PANE_SIZES ? write(null, (stored) => paneSizePatch(stored, pane, size)) : Promise.resolve(false)),
    setReadingDock: (dock) => write(null, { appearance: { readingDock: readingDock(dock) } }),
    async setNotificationPause(preset) {
      if (preset === null) return write('notifications', { notifications: { pausedUntil: undefined } });
      const end = pausePresetEnd(preset, (options.now ?? (() => new Date()))());
      return end ? write('notifications', { notifications: { pausedUntil: end.toISOString() } }) : MISSING;
    },
    async untrustRemoteContentSender(address) {
      const wanted = normaliseSender(address);
      const listed = store.get().settings['security']?.['remoteContentSenders'];
      if (!Array.isArray(listed) || !listed.some((a) => typeof a === 'string' && normaliseSender(a) === wanted)) return MISSING;
      return write('security', (stored) => untrustSenderPatch(stored, address));
    },
    applySettingsPatch(patch) {
      const groups = Object.keys(patch);
      const section = groups.length === 1 && (SECTION_IDS as readonly string[]).includes(groups[0]!) ? (groups[0] as SectionId) : null;
      return write(section, patch);
    },
    operation,
    stop() {
      cancelSavedMark();
      for (const s of sections) s.stop?.();
    },
  };
}
