// The agent's "sync-domains-changed" event routed to the areas that reload each domain.
import { PANELS, type PanelId } from './panels';

/** A sync domain's reload, when its owner exists. */
export type DomainReloads = Readonly<Partial<Record<string, () => unknown>>>;

// "templates" and unknown domains have no reload here.
export const SYNC_DOMAINS = ['settings', 'addon-permissions', 'contacts', 'calendars', 'tasks', 'journals', 'feeds'] as const;

/** What the frame mounted for a panel: its controller's (re)load is all a domain change needs. */
export interface ReloadablePanel {
  load(): unknown;
}

/** The panels the frame mounted, by id (absent or null: not mounted, e.g. without an agent). */
export type MountedPanels = Readonly<Partial<Record<PanelId, ReloadablePanel | null | undefined>>>;

/**
 * The reload of every mounted panel, under the sync domain its registry entry names: a domain
 * changed elsewhere reloads every panel that shows it, shown or not, so that the next look at it
 * is current.
 */
export function panelReloads(mounted: MountedPanels): DomainReloads {
  const byDomain = new Map<string, ReloadablePanel[]>();
  for (const panel of PANELS) {
    const controller = mounted[panel.id];
    if (!panel.syncDomain || !controller) continue;
    byDomain.set(panel.syncDomain, [...(byDomain.get(panel.syncDomain) ?? []), controller]);
  }
  return Object.fromEntries(
    [...byDomain].map(([domain, panels]) => [domain, () => Promise.allSettled(panels.map(async (p) => p.load()))]),
  );
}

/** Runs the reload of each named domain whose owner exists, once per domain; failures are swallowed. */
export function routeSyncDomains(domains: readonly string[], reloads: DomainReloads): void {
  for (const domain of new Set(domains)) {
    if (!(SYNC_DOMAINS as readonly string[]).includes(domain)) continue;
    const reload = reloads[domain];
    if (!reload) continue;
    try {
      void Promise.resolve(reload()).catch(() => undefined);
    } catch {
      // An event handler's failure stays with it.
    }
  }
}
