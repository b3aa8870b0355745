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

// The zone's wall-clock reading of the instant, taken as UTC, minus the instant (whole seconds),
// read from the platform's formatter every time.
export function exactZoneOffset(zone: string, instant: number): number {
  const f = formatterFor(zone);
  return f ? readOffset(f, Math.floor(instant / 1000) * 1000) : 0;
}

function readOffset(f: Intl.DateTimeFormat, t: number): number {
  const parts = f.formatToParts(new Date(t));
  const get = (type: string) => Number(parts.find((p) => p.type === type)?.value ?? 0);
  const wall = new Date(Date.UTC(2000, get('month') - 1, get('day'), get('hour'), get('minute'), get('second')));
  let year = get('year');
  if (parts.find((p) => p.type === 'era')?.value === 'BC') year = 1 - year;
  wall.setUTCFullYear(year);
  return wall.getTime() - t;
}

// Reading the formatter costs tens of microseconds, and a series asks for the offset of every
// occurrence, twice. An offset only changes at a transition of its zone, and in the zone data no
// zone changes it twice within a week between 1800 and 2200 (the closest pairs, just under 7 days
// apart, are Brazil's in 2000 and Gaza's predicted ones). So time is cut into cells of 3 days, and
// the offsets at a cell's two ends tell all of it: equal, the offset holds across the cell;
// different, one transition lies inside, found to the second once. Instants outside 1970-2200 are
// read from the formatter every time.
const CELL_MS = 3 * 86_400_000;
const CACHED_FROM = Date.UTC(1970, 0, 1);
const CACHED_TO = Date.UTC(2200, 0, 1);
// Cells kept per zone before its cache starts afresh (a few centuries of weeks).
const MAX_CELLS = 50_000;

interface ZoneCells {
  // Offset at the start of cell k.
  readonly ends: Map<number, number>;
  // First instant of cell k with the offset of cell k + 1's start (Infinity: none).
  readonly transitions: Map<number, number>;
}

const cells = new Map<string, ZoneCells>();

function cellEnd(z: ZoneCells, f: Intl.DateTimeFormat, k: number): number {
  let offset = z.ends.get(k);
  if (offset === undefined) z.ends.set(k, (offset = readOffset(f, k * CELL_MS)));
  return offset;
}

// The transition between lo (offset `before`) and hi, to the whole second.
function transitionIn(f: Intl.DateTimeFormat, lo: number, hi: number, before: number): number {
  while (hi - lo > 1000) {
    const mid = lo + Math.floor((hi - lo) / 2000) * 1000;
    if (readOffset(f, mid) === before) lo = mid;
    else hi = mid;
  }
  return hi;
}

export function zoneOffset(zone: string, instant: number): number {
  const f = formatterFor(zone);
  if (!f) return 0;
  const t = Math.floor(instant / 1000) * 1000;
  if (!(t >= CACHED_FROM && t < CACHED_TO)) return readOffset(f, t);
  let z = cells.get(zone);
  if (!z || z.transitions.size >= MAX_CELLS) cells.set(zone, (z = { ends: new Map(), transitions: new Map() }));
  const k = Math.floor(t / CELL_MS);
  let at = z.transitions.get(k);
  if (at === undefined) {
    const first = cellEnd(z, f, k);
    at = first === cellEnd(z, f, k + 1) ? Infinity : transitionIn(f, k * CELL_MS, (k + 1) * CELL_MS, first);
    z.transitions.set(k, at);
  }
  return t < at ? z.ends.get(k)! : z.ends.get(k + 1)!;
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
