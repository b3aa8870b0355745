// The shell model: the active panel, the help state and the badge counts. No document.
import type { SafeHtml } from '../html';
import { emptyPanelView, navView } from './nav-view';
import { listedPanels, panelDefinition, type PanelId, type PanelRules } from './panels';
import type { Texts } from './texts-type';

export interface ShellState {
  active: PanelId;
  /** The add-on sub-panel key, only while `addons` is active. */
  sub: string | null;
  help: { open: boolean; question: string };
  mailUnread: number;
  badges: Partial<Record<PanelId, number>>;
  rules: PanelRules;
}

export interface ShellModel {
  getModel(): ShellState;
  subscribe(listener: (state: ShellState) => void): () => void;
  /** Switches panel, closes help and clears its question. Throws UnknownAppPanelError for an unknown id. */
  setActivePanel(id: string, sub?: string): void;
  toggleHelp(): void;
  /** Keeps a finite positive whole number, else 0; notifies only on change. */
  setMailUnread(count: unknown): void;
  setRules(rules: PanelRules): void;
  /** A side panel's badge count (a finite positive whole number, else 0); notifies only on change. */
  setBadge(id: PanelId, count: unknown): void;
  renderNav(texts: Texts): SafeHtml;
  /** Throws UnknownAppPanelError for an unknown id. */
  renderPanel(texts: Texts, id: string): SafeHtml;
}

export function createShellModel(): ShellModel {
  let state: ShellState = { active: 'mail', sub: null, help: { open: false, question: '' }, mailUnread: 0, badges: {}, rules: { crValidation: false } };
  const listeners = new Set<(s: ShellState) => void>();
  const set = (next: ShellState): void => {
    state = next;
    for (const listener of [...listeners]) {
      try {
        listener(state);
      } catch {
        // One failing listener does not stop the others.
      }
    }
  };
  return {
    getModel: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setActivePanel(id, sub) {
      const panel = panelDefinition(id);
      set({ ...state, active: panel.id, sub: panel.id === 'addons' ? sub ?? null : null, help: { open: false, question: '' } });
    },
    toggleHelp() {
      set({ ...state, help: { ...state.help, open: !state.help.open } });
    },
    setMailUnread(count) {
      const n = typeof count === 'number' && Number.isFinite(count) && count > 0 ? Math.floor(count) : 0;
      if (n === state.mailUnread) return;
      set({ ...state, mailUnread: n, badges: { ...state.badges, mail: n } });
    },
    setRules(rules) {
      if (rules.crValidation === state.rules.crValidation) return;
      set({ ...state, rules, active: !rules.crValidation && state.active === 'validation' ? 'mail' : state.active });
    },
    setBadge(id, count) {
      const n = typeof count === 'number' && Number.isFinite(count) && count > 0 ? Math.floor(count) : 0;
      if ((state.badges[id] ?? 0) === n) return;
      set({ ...state, badges: { ...state.badges, [id]: n } });
    },
    renderNav: (texts) => navView(texts, { panels: listedPanels(state.rules), active: state.active, badges: state.badges, helpOpen: state.help.open }),
    renderPanel: (texts, id) => emptyPanelView(texts, panelDefinition(id)),
  };
}
