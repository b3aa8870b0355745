// The agent's "sync-domains-changed" event routed to the areas that reload each domain.

/** A sync domain's reload, when its owner exists. */
export type DomainReloads = Readonly<Partial<Record<string, () => unknown>>>;

// "templates" and unknown domains have no reload here.
export const SYNC_DOMAINS = ['settings', 'addon-permissions', 'contacts', 'calendars', 'tasks', 'journals', 'feeds'] as const;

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
