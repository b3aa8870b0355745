// The panel registry: the panels in navigation order, their titles, badges and rules.

export type PanelId = 'mail' | 'contacts' | 'agenda' | 'tasks' | 'notes' | 'feeds' | 'settings' | 'addons' | 'validation';

export interface PanelDefinition {
  id: PanelId;
  titleKey: string;
  /** The plural family of the badge's hidden label, when the panel has a badge. */
  badgeLabelKey?: string;
  /** Listed last, marked `data-nav-bottom`. */
  bottom?: boolean;
  /** The synchronised data the panel shows: a change of that domain elsewhere reloads it. */
  syncDomain?: 'contacts' | 'calendars' | 'tasks' | 'journals' | 'feeds';
}

export const PANELS: readonly PanelDefinition[] = [
  { id: 'mail', titleKey: 'app.panel.mail', badgeLabelKey: 'app.badge.mailUnread' },
  { id: 'contacts', titleKey: 'app.panel.contacts', syncDomain: 'contacts' },
  { id: 'agenda', titleKey: 'app.panel.agenda', badgeLabelKey: 'app.badge.agendaToday', syncDomain: 'calendars' },
  { id: 'tasks', titleKey: 'app.panel.tasks', badgeLabelKey: 'tasks.overdueBadge', syncDomain: 'tasks' },
  { id: 'notes', titleKey: 'app.panel.notes', syncDomain: 'journals' },
  { id: 'feeds', titleKey: 'feeds.title', badgeLabelKey: 'feeds.unread', syncDomain: 'feeds' },
  { id: 'settings', titleKey: 'app.panel.settings', bottom: true },
  { id: 'addons', titleKey: 'app.panel.addons' },
  { id: 'validation', titleKey: 'app.panel.validation', badgeLabelKey: 'app.badge.validationPending' },
];

export class UnknownAppPanelError extends Error {
  constructor(readonly panelId: string) {
    super(`Panneau inconnu : "${panelId}". Les panneaux doivent être enregistrés au montage de l'application (voir createApp()).`);
    this.name = 'UnknownAppPanelError';
  }
}

export function isPanelId(id: string): id is PanelId {
  return PANELS.some((p) => p.id === id);
}

/** The panel's definition. Throws UnknownAppPanelError for an id that is not registered. */
export function panelDefinition(id: string): PanelDefinition {
  const found = PANELS.find((p) => p.id === id);
  if (!found) throw new UnknownAppPanelError(id);
  return found;
}

export interface PanelRules {
  /** The setting `health.crValidation`. */
  crValidation: boolean;
}

/** The panels the rail lists, in order, `settings` moved last; a hidden panel is left out. */
export function listedPanels(rules: PanelRules): PanelDefinition[] {
  const shown = PANELS.filter((p) => p.id !== 'validation' || rules.crValidation);
  return [...shown.filter((p) => !p.bottom), ...shown.filter((p) => p.bottom)];
}

/** A badge count as shown: nothing at 0 or less, the locale's number, 999 and "+" above 999. */
export function badgeText(count: number, locale: string): string {
  if (!Number.isFinite(count) || count <= 0) return '';
  const format = (n: number): string => {
    try {
      return new Intl.NumberFormat(locale).format(n);
    } catch {
      return String(n);
    }
  };
  return count > 999 ? `${format(999)}+` : format(Math.floor(count));
}
