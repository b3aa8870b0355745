// Time-zone resolution against the platform's zone database, and the conversion of
// calendar date-times to absolute instants. The caches live for the life of the page.
import { fieldsAsUtc, utcFields, type CalendarDateTime } from './ical';
import { WINDOWS_ZONES } from './windows-zones';

export interface ResolvedInstant {
  instant: number;
  exact: boolean;
}

const resolved = new Map<string, string | null>();
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatterFor(zone: string): Intl.DateTimeFormat | null {
  const cached = formatters.get(zone);
  if (cached) return cached;
  try {
    const f = new Intl.DateTimeFormat('en-US', {
      timeZone: zone,
      hourCycle: 'h23',
      year: 'numeric',
      month: 'numeric',
      day: 'numeric',
      hour: 'numeric',
      minute: 'numeric',
      second: 'numeric',
    });
    formatters.set(zone, f);
    return f;
  } catch {
    return null;
  }
}

// Windows names through the CLDR table, else the text as an IANA name; none when unusable.
export function resolveTimeZone(tzid: string): string | null {
  const hit = resolved.get(tzid);
  if (hit !== undefined) return hit;
  const key = tzid.trim().toLowerCase();
  const candidate = WINDOWS_ZONES.get(key) ?? tzid.trim().replace(/^\/+/, '');
  const zone = candidate && formatterFor(candidate) ? candidate : null;
  resolved.set(tzid, zone);
  return zone;
}

// The zone's wall-clock reading of the instant, taken as UTC, minus the instant (whole seconds).
export function zoneOffset(zone: string, instant: number): number {
  const f = formatterFor(zone);
  if (!f) return 0;
  const t = Math.floor(instant / 1000) * 1000;
  const parts = f.formatToParts(new Date(t));
  const get = (type: string) => Number(parts.find((p) => p.type === type)?.value ?? 0);
  const wall = new Date(Date.UTC(2000, get('month') - 1, get('day'), get('hour'), get('minute'), get('second')));
  let year = get('year');
  if (parts.find((p) => p.type === 'era')?.value === 'BC') year = 1 - year;
  wall.setUTCFullYear(year);
  return wall.getTime() - t;
}

// Local time of the device for floating values and zones that do not resolve.
function localInstant(dt: CalendarDateTime): number {
  const d = new Date(2000, dt.month - 1, dt.day, dt.hour, dt.minute, dt.second);
  d.setFullYear(dt.year, dt.month - 1, dt.day);
  d.setHours(dt.hour, dt.minute, dt.second, 0);
  return d.getTime();
}

export function toInstant(dt: CalendarDateTime): ResolvedInstant {
  if (dt.dateOnly || dt.utc) return { instant: fieldsAsUtc(dt), exact: true };
  const zone = dt.tzid ? resolveTimeZone(dt.tzid) : null;
  if (!zone) return { instant: localInstant(dt), exact: false };
  const t = fieldsAsUtc(dt);
  const guess = t - zoneOffset(zone, t);
  return { instant: t - zoneOffset(zone, guess), exact: true };
}

// The wall-clock fields of an instant in a zone (UTC when the zone is "UTC" or unresolvable).
export function fieldsInZone(instant: number, tzid: string | null): CalendarDateTime {
  const zone = tzid ? resolveTimeZone(tzid) : null;
  return {
    ...utcFields(instant + (zone ? zoneOffset(zone, instant) : 0)),
    dateOnly: false,
    utc: !zone,
    tzid: zone ? tzid : null,
  };
}
