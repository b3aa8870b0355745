// Writing and deleting one calendar item where it lives: through the CalDAV account that mirrors
// its calendar (with the previous version's href and entity tag), else in the agent's store.
import type { AgentCall } from '../agent/call';
import type { CalendarEvent } from './events';
import type { CalendarInfo, CalendarStore } from './store';

/** What writing to a CalDAV calendar needs of its account. */
export interface DavTarget {
  calendarUrl: string;
  credentialsSecretRef: string;
}

export interface ItemWriter {
  /** The account of a CalDAV calendar, or null (local and published calendars, or no account left). */
  accountFor(calendar: CalendarInfo): DavTarget | null;
  /** Writes the object; `previous` gives where the earlier version lives on the server (null: a new item). */
  write(calendar: CalendarInfo, icalendar: string, previous: Pick<CalendarEvent, 'caldavHref' | 'caldavEtag'> | null): Promise<void>;
  /** Deletes the item (and, for a local item, its overrides; their failures are ignored). */
  remove(calendar: CalendarInfo, item: CalendarEvent, overrides: readonly CalendarEvent[]): Promise<void>;
}

/** A CalDAV calendar whose account is gone: its items cannot be written from here. */
export function isOrphanedDav(calendar: CalendarInfo, accountFor: ItemWriter['accountFor']): boolean {
  return calendar.caldavUrl !== null && accountFor(calendar) === null;
}

export function createItemWriter(call: AgentCall, store: CalendarStore, accountFor: ItemWriter['accountFor']): ItemWriter {
  return {
    accountFor,
    async write(calendar, icalendar, previous) {
      const dav = accountFor(calendar);
      if (dav) {
        await call('calendarCalDavPutEvent', {
          calendarUrl: dav.calendarUrl,
          calendarId: calendar.id,
          icalendar,
          href: previous?.caldavHref ?? null,
          etag: previous?.caldavEtag ?? null,
          credentialsSecretRef: dav.credentialsSecretRef,
        });
        return;
      }
      await store.saveEvent(calendar.id, icalendar);
    },
    async remove(calendar, item, overrides) {
      const dav = accountFor(calendar);
      if (dav && item.caldavHref) {
        await call('calendarCalDavDeleteEvent', { calendarUrl: dav.calendarUrl, calendarId: calendar.id, href: item.caldavHref, credentialsSecretRef: dav.credentialsSecretRef });
        return;
      }
      await store.deleteEvent(calendar.id, item.id);
      for (const o of overrides) {
        if (o.id === item.id) continue;
        try {
          await store.deleteEvent(calendar.id, o.id);
        } catch {
          // The master is gone; an override left behind no longer shows.
        }
      }
    },
  };
}
