// Recurrence rules and the expansion of events into occurrences within a range.
//
// Two behaviours depart from RFC 5545 on purpose: an event's duration is added on the wall
// clock when a detached occurrence gets its end, and a DTSTART that does not match its own rule
// is not an occurrence (candidates before the start are ignored and not counted), as a rule
// expander without the implicit first instance does.
import { addSeconds, dateTimeLine, daysInMonth, formatDateTime, formatStamp, rewriteProperties, standaloneObject } from './ical';
import type { CalendarDateTime, ICalComponent } from './ical';
import { InvalidCalendarEventError, MESSAGES } from './errors';
import { findOwnEvent, parseEvents } from './events';
import type { CalendarEvent } from './events';
import { toInstant } from './zones';

export type Frequency = 'DAILY' | 'WEEKLY' | 'MONTHLY' | 'YEARLY';

export interface WeekdayItem {
  ordinal: number;
  weekday: number; // 0 = SU … 6 = SA
}

export interface RecurrenceRule {
  freq: Frequency;
  interval: number;
  count: number | null;
  until: CalendarDateTime | null;
  byDay: WeekdayItem[];
  byMonthDay: number[];
  byMonth: number[];
  byYearDay: number[];
  byWeekNo: number[];
  byHour: number[];
  byMinute: number[];
  bySetPos: number[];
  weekStart: number;
}

export interface EventOccurrence {
  event: CalendarEvent;
  start: number;
  end: number;
  recurrenceId: CalendarDateTime | null;
  exact: boolean;
}

export interface TimeRange {
  from: number;
  to: number;
}

export const MAX_OCCURRENCES = 1000;
export const MAX_PERIODS = 20000;
const DAY_MS = 86400000;
const WEEKDAYS = ['SU', 'MO', 'TU', 'WE', 'TH', 'FR', 'SA'];

// Signed lists drop 0 and values outside min..max; plain lists (hours, minutes) take 0..max.
function numbers(text: string, min: number, max: number, plain = false): number[] {
  const out: number[] = [];
  for (const piece of text.split(',')) {
    const t = piece.trim();
    if (!(plain ? /^\d{1,2}$/ : /^[+-]?\d+$/).test(t)) continue;
    const n = Number(t);
    if (plain ? n <= max : n !== 0 && Math.abs(n) >= min && Math.abs(n) <= max) out.push(n);
  }
  return out;
}

export function parseRecurrenceRule(text: string): RecurrenceRule | null {
  const parts = new Map<string, string>();
  for (const part of text.trim().replace(/^RRULE:/i, '').split(';')) {
    const eq = part.indexOf('=');
    if (eq < 0) continue;
    parts.set(part.slice(0, eq).trim().toUpperCase(), part.slice(eq + 1).trim());
  }
  const freq = (parts.get('FREQ') ?? '').toUpperCase();
  if (freq !== 'DAILY' && freq !== 'WEEKLY' && freq !== 'MONTHLY' && freq !== 'YEARLY') return null;
  const whole = (v: string | undefined) => (v !== undefined && /^\d+$/.test(v) && Number(v) > 0 ? Number(v) : null);
  const untilMatch = /^(\d{4})(\d{2})(\d{2})(?:T(\d{2})(\d{2})(\d{2})(Z)?)?$/.exec(parts.get('UNTIL') ?? '');
  let until: CalendarDateTime | null = null;
  if (untilMatch) {
    const [, y, mo, d, h, mi, s, z] = untilMatch;
    until = {
      year: Number(y),
      month: Number(mo),
      day: Number(d),
      hour: Number(h ?? 0),
      minute: Number(mi ?? 0),
      second: Number(s ?? 0),
      dateOnly: h === undefined,
      utc: z === 'Z',
      tzid: null,
    };
  }
  const byDay: WeekdayItem[] = [];
  for (const item of (parts.get('BYDAY') ?? '').split(',')) {
    const m = /^([+-]?\d{1,2})?([A-Za-z]{2})$/.exec(item.trim());
    const wd = m ? WEEKDAYS.indexOf((m[2] ?? '').toUpperCase()) : -1;
    if (m && wd >= 0) byDay.push({ ordinal: m[1] ? Number(m[1]) : 0, weekday: wd });
  }
  const yearly = freq === 'YEARLY';
  const wkst = WEEKDAYS.indexOf((parts.get('WKST') ?? '').toUpperCase());
  return {
    freq,
    interval: whole(parts.get('INTERVAL')) ?? 1,
    count: whole(parts.get('COUNT')),
    until,
    byDay,
    byMonthDay: numbers(parts.get('BYMONTHDAY') ?? '', 1, 31),
    byMonth: numbers(parts.get('BYMONTH') ?? '', 1, 12),
    byYearDay: yearly ? numbers(parts.get('BYYEARDAY') ?? '', 1, 366) : [],
    byWeekNo: yearly ? numbers(parts.get('BYWEEKNO') ?? '', 1, 53) : [],
    byHour: numbers(parts.get('BYHOUR') ?? '', 0, 23, true),
    byMinute: numbers(parts.get('BYMINUTE') ?? '', 0, 59, true),
    bySetPos: numbers(parts.get('BYSETPOS') ?? '', 1, 366),
    weekStart: wkst >= 0 ? wkst : 1,
  };
}

// Civil dates as day numbers (0 = 1970-01-01), proleptic Gregorian.
function dayNumber(y: number, m: number, d: number): number {
  const yy = m <= 2 ? y - 1 : y;
  const era = Math.floor(yy / 400);
  const yoe = yy - era * 400;
  const doy = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + d - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

function civil(n: number): [number, number, number] {
  const z = n + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const d = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const m = mp < 10 ? mp + 3 : mp - 9;
  return [era * 400 + yoe + (m <= 2 ? 1 : 0), m, d];
}

const weekdayOf = (n: number) => (((n + 4) % 7) + 7) % 7;
const isLeap = (y: number) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;

function weekOneStart(year: number, wkst: number): number {
  const jan1 = dayNumber(year, 1, 1);
  const back = (weekdayOf(jan1) - wkst + 7) % 7;
  const onOrBefore = jan1 - back;
  return back <= 3 ? onOrBefore : onOrBefore + 7;
}

interface YearInfo {
  weekOne: number;
  weeks: number;
}

function yearInfo(cache: Map<number, YearInfo>, year: number, wkst: number): YearInfo {
  let info = cache.get(year);
  if (!info) {
    const w1 = weekOneStart(year, wkst);
    info = { weekOne: w1, weeks: (weekOneStart(year + 1, wkst) - w1) / 7 };
    cache.set(year, info);
  }
  return info;
}

class Expander {
  private readonly years = new Map<number, YearInfo>();
  private readonly startDay: number;
  private readonly startWeekday: number;

  private readonly months: number[];
  // UTC and date-only values convert by arithmetic on the day number.
  private readonly plain: boolean;

  constructor(
    private readonly rule: RecurrenceRule,
    private readonly start: CalendarDateTime,
  ) {
    this.startDay = dayNumber(start.year, start.month, start.day);
    this.startWeekday = weekdayOf(this.startDay);
    this.months = rule.byMonth.length
      ? [...new Set(rule.byMonth.filter((m) => m > 0))].sort((a, b) => a - b)
      : [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12];
    this.plain = start.utc || start.dateOnly;
  }

  private weekNumber(n: number, y: number): { week: number; weeks: number } {
    let info = yearInfo(this.years, y, this.rule.weekStart);
    if (n < info.weekOne) info = yearInfo(this.years, y - 1, this.rule.weekStart);
    else {
      const next = yearInfo(this.years, y + 1, this.rule.weekStart);
      if (n >= next.weekOne) info = next;
    }
    return { week: Math.floor((n - info.weekOne) / 7) + 1, weeks: info.weeks };
  }

  private byDayMatches(n: number, y: number, m: number, d: number): boolean {
    const r = this.rule;
    const wd = weekdayOf(n);
    const inMonth = r.freq === 'MONTHLY' || (r.freq === 'YEARLY' && r.byMonth.length > 0);
    const inYear = r.freq === 'YEARLY' && r.byMonth.length === 0 && r.byWeekNo.length === 0;
    for (const item of r.byDay) {
      if (item.weekday !== wd) continue;
      if (item.ordinal === 0 || (!inMonth && !inYear)) return true;
      let p: number;
      let len: number;
      if (inMonth) {
        p = d - 1;
        len = daysInMonth(y, m);
      } else {
        p = n - dayNumber(y, 1, 1);
        len = isLeap(y) ? 366 : 365;
      }
      const ord = item.ordinal > 0 ? Math.floor(p / 7) + 1 : -(Math.floor((len - 1 - p) / 7) + 1);
      if (ord === item.ordinal) return true;
    }
    return false;
  }

  private keep(n: number, y: number, m: number, d: number): boolean {
    const r = this.rule;
    if (r.byMonth.length && !r.byMonth.includes(m)) return false;
    if (r.byWeekNo.length) {
      const { week, weeks } = this.weekNumber(n, y);
      if (!r.byWeekNo.includes(week) && !r.byWeekNo.includes(week - weeks - 1)) return false;
    }
    if (r.byYearDay.length) {
      const doy = n - dayNumber(y, 1, 1) + 1;
      const len = isLeap(y) ? 366 : 365;
      if (!r.byYearDay.includes(doy) && !r.byYearDay.includes(doy - len - 1)) return false;
    }
    if (r.byMonthDay.length) {
      const len = daysInMonth(y, m);
      if (!r.byMonthDay.includes(d) && !r.byMonthDay.includes(d - len - 1)) return false;
    }
    if (r.byDay.length && !this.byDayMatches(n, y, m, d)) return false;
    if (!r.byWeekNo.length && !r.byYearDay.length && !r.byMonthDay.length && !r.byDay.length) {
      if (r.freq === 'WEEKLY') return weekdayOf(n) === this.startWeekday;
      if (r.freq === 'MONTHLY') return d === this.start.day;
      if (r.freq === 'YEARLY') return d === this.start.day && (r.byMonth.length > 0 || m === this.start.month);
    }
    return true;
  }

  // The first day of the period (every candidate day of it falls on or after this one).
  periodFirstDay(period: number): number {
    const r = this.rule;
    const k = period * r.interval;
    const s = this.start;
    if (r.freq === 'DAILY') return this.startDay + k;
    if (r.freq === 'WEEKLY') {
      const base = this.startDay + 7 * k;
      return base - ((weekdayOf(base) - r.weekStart + 7) % 7);
    }
    if (r.freq === 'MONTHLY') {
      const total = s.month - 1 + k;
      return dayNumber(s.year + Math.floor(total / 12), (total % 12) + 1, 1);
    }
    return r.byWeekNo.length ? weekOneStart(s.year + k, r.weekStart) : dayNumber(s.year + k, 1, 1);
  }

  private span(out: number[], from: number, count: number): void {
    let [y, m, d] = civil(from);
    let len = daysInMonth(y, m);
    for (let n = from; n < from + count; n++) {
      if (this.keep(n, y, m, d)) out.push(n, y, m, d);
      if (++d > len) {
        d = 1;
        if (++m > 12) {
          m = 1;
          y++;
        }
        len = daysInMonth(y, m);
      }
    }
  }

  private month(out: number[], y: number, m: number): void {
    const r = this.rule;
    if (r.byMonth.length && !r.byMonth.includes(m)) return;
    const first = dayNumber(y, m, 1);
    const len = daysInMonth(y, m);
    for (let d = 1; d <= len; d++) if (this.keep(first + d - 1, y, m, d)) out.push(first + d - 1, y, m, d);
  }

  // The kept days of a period, flat: day number, year, month, day, then the next day.
  private days(period: number): number[] {
    const r = this.rule;
    const k = period * r.interval;
    const s = this.start;
    const out: number[] = [];
    if (r.freq === 'DAILY') this.span(out, this.startDay + k, 1);
    else if (r.freq === 'WEEKLY') this.span(out, this.periodFirstDay(period), 7);
    else if (r.freq === 'MONTHLY') {
      const total = s.month - 1 + k;
      this.month(out, s.year + Math.floor(total / 12), (total % 12) + 1);
    } else {
      const y = s.year + k;
      if (r.byWeekNo.length) {
        const from = weekOneStart(y, r.weekStart);
        this.span(out, from, weekOneStart(y + 1, r.weekStart) - from);
      } else {
        for (const m of this.months) this.month(out, y, m);
      }
    }
    return out;
  }

  // The period's candidates in time order, BYSETPOS applied, flat: instant, year, month, day,
  // hour, minute, then the next candidate (records are only built for kept ones).
  candidates(period: number): number[] {
    const r = this.rule;
    const s = this.start;
    const hours = s.dateOnly || !r.byHour.length ? [s.hour] : r.byHour;
    const minutes = s.dateOnly || !r.byMinute.length ? [s.minute] : r.byMinute;
    const days = this.days(period);
    const at = (n: number, y: number, mo: number, d: number, h: number, mi: number) =>
      this.plain
        ? n * DAY_MS + (h * 3600 + mi * 60 + s.second) * 1000
        : toInstant({ year: y, month: mo, day: d, hour: h, minute: mi, second: s.second, dateOnly: false, utc: false, tzid: s.tzid }).instant;
    let list: number[] = [];
    if (hours.length === 1 && minutes.length === 1) {
      // One time a day: wall times only grow from day to day, so the list is already in order.
      const h = hours[0] ?? 0;
      const mi = minutes[0] ?? 0;
      for (let i = 0; i < days.length; i += 4) {
        const n = days[i] ?? 0, y = days[i + 1] ?? 0, mo = days[i + 2] ?? 0, d = days[i + 3] ?? 0;
        list.push(at(n, y, mo, d, h, mi), y, mo, d, h, mi);
      }
    } else {
      const byInstant = new Map<number, number[]>();
      for (let i = 0; i < days.length; i += 4) {
        const n = days[i] ?? 0, y = days[i + 1] ?? 0, mo = days[i + 2] ?? 0, d = days[i + 3] ?? 0;
        for (const h of hours) {
          for (const mi of minutes) {
            const t = at(n, y, mo, d, h, mi);
            if (!byInstant.has(t)) byInstant.set(t, [t, y, mo, d, h, mi]);
          }
        }
      }
      list = [...byInstant.values()].sort((a, b) => (a[0] ?? 0) - (b[0] ?? 0)).flat();
    }
    if (r.bySetPos.length) {
      const len = list.length / 6;
      const kept: number[] = [];
      for (let i = 0; i < len; i++) {
        if (r.bySetPos.includes(i + 1) || r.bySetPos.includes(i - len)) kept.push(...list.slice(i * 6, i * 6 + 6));
      }
      list = kept;
    }
    return list;
  }

  firstPeriod(rangeStart: number, durationMs: number): number {
    const r = this.rule;
    if (r.count !== null) return 0;
    const t = new Date(rangeStart - durationMs);
    const target = dayNumber(t.getUTCFullYear(), t.getUTCMonth() + 1, t.getUTCDate());
    const diff = target - this.startDay;
    let periods: number;
    if (r.freq === 'DAILY') periods = diff;
    else if (r.freq === 'WEEKLY') periods = Math.floor(diff / 7);
    else {
      const [ty, tm] = civil(target);
      const months = (ty - this.start.year) * 12 + (tm - this.start.month);
      periods = r.freq === 'MONTHLY' ? months : Math.floor(months / 12);
    }
    return Math.max(0, Math.floor(periods / r.interval) - 2);
  }
}

export function occurrenceKey(dt: CalendarDateTime): string {
  return dt.dateOnly ? `date:${formatDateTime(dt)}` : `t:${toInstant(dt).instant}`;
}

function untilLimit(until: CalendarDateTime, start: CalendarDateTime): number {
  if (start.dateOnly || until.utc) return toInstant(until).instant;
  if (until.dateOnly) {
    return toInstant({ ...until, hour: 23, minute: 59, second: 59, dateOnly: false, utc: start.utc, tzid: start.tzid })
      .instant;
  }
  return toInstant({ ...until, utc: start.utc, tzid: start.tzid }).instant;
}

function eventDurationMs(e: CalendarEvent, startInstant: number): number {
  if (!e.end) return 0;
  return Math.max(0, toInstant(e.end).instant - startInstant);
}

function utcDay(ms: number): number {
  return Math.floor(ms / DAY_MS);
}

export function expandEvent(
  event: CalendarEvent,
  range: TimeRange,
  options: { maxOccurrences?: number } = {},
): EventOccurrence[] {
  const max = options.maxOccurrences ?? MAX_OCCURRENCES;
  const hasRdates = event.rdates.length > 0;
  if (!event.rrule && !hasRdates) {
    const endDay = event.end ?? event.start;
    const lastDay = dayNumber(endDay.year, endDay.month, endDay.day);
    const firstDay = dayNumber(event.start.year, event.start.month, event.start.day);
    if (lastDay < utcDay(range.from) - 2 || firstDay > utcDay(range.to) + 2) return [];
  }
  const startConv = toInstant(event.start);
  const startInstant = startConv.instant;
  const duration = eventDurationMs(event, startInstant);
  const overlaps = (s: number) => s + duration > range.from && s < range.to;
  const exKeys = new Set(event.exdates.map(occurrenceKey));
  const occurrence = (dt: CalendarDateTime | null, s: number, exact: boolean): EventOccurrence => ({
    event,
    start: s,
    end: s + duration,
    recurrenceId: dt,
    exact,
  });

  const rdateOccurrences: EventOccurrence[] = [];
  for (const rd of event.rdates) {
    if (exKeys.has(occurrenceKey(rd))) continue;
    const c = toInstant(rd);
    if (overlaps(c.instant)) rdateOccurrences.push(occurrence(rd, c.instant, c.exact));
  }

  const rule = event.rrule ? parseRecurrenceRule(event.rrule) : null;
  const ruleOccurrences: EventOccurrence[] = [];
  if (!rule) {
    if (overlaps(startInstant)) ruleOccurrences.push(occurrence(hasRdates ? event.start : null, startInstant, startConv.exact));
  } else {
    const limit = rule.until ? untilLimit(rule.until, event.start) : Infinity;
    const expander = new Expander(rule, event.start);
    const wanted = max + rdateOccurrences.length;
    let counted = 0;
    let done = false;
    const first = expander.firstPeriod(range.from, duration);
    // Candidates only move forward with the period: once a period begins after the UNTIL limit or
    // the range end, no later candidate could be kept, so the walk ends there.
    const stopDay = Math.min(utcDay(Math.min(limit, 8.64e15)), utcDay(range.to)) + 2;
    for (let period = first; period < first + MAX_PERIODS && !done; period++) {
      if (expander.periodFirstDay(period) > stopDay) break;
      const cands = expander.candidates(period);
      let seenAfterStart = false;
      const s = event.start;
      for (let i = 0; i < cands.length; i += 6) {
        const instant = cands[i] ?? 0;
        if (instant < startInstant) continue;
        seenAfterStart = true;
        if (instant > limit) {
          done = true;
          break;
        }
        counted++;
        if (rule.count !== null && counted > rule.count) {
          done = true;
          break;
        }
        if (overlaps(instant)) {
          const dt: CalendarDateTime = {
            year: cands[i + 1] ?? 0, month: cands[i + 2] ?? 0, day: cands[i + 3] ?? 0, hour: cands[i + 4] ?? 0,
            minute: cands[i + 5] ?? 0, second: s.second, dateOnly: s.dateOnly, utc: s.utc, tzid: s.tzid,
          };
          if (exKeys.size === 0 || !exKeys.has(occurrenceKey(dt))) {
            ruleOccurrences.push(occurrence(dt, instant, startConv.exact));
            if (ruleOccurrences.length >= wanted) {
              done = true;
              break;
            }
          }
        }
        if (instant >= range.to && rule.count === null) {
          done = true;
          break;
        }
      }
      const last = cands[cands.length - 6];
      if (!done && seenAfterStart && last !== undefined && last >= range.to && rule.count === null) done = true;
    }
  }

  if (!hasRdates) return ruleOccurrences.slice(0, max);
  const merged = new Map<number, EventOccurrence>();
  for (const o of rdateOccurrences) merged.set(o.start, o);
  for (const o of ruleOccurrences) merged.set(o.start, o);
  return [...merged.values()].sort((a, b) => a.start - b.start).slice(0, max);
}

export function seriesKey(o: EventOccurrence): string | null {
  const rid = o.event.recurrenceId ?? o.recurrenceId;
  return rid ? occurrenceKey(rid) : null;
}

export function expandEvents(
  events: CalendarEvent[],
  range: TimeRange,
  options: { maxOccurrences?: number } = {},
): EventOccurrence[] {
  const overridden = new Set<string>();
  for (const e of events) if (e.recurrenceId) overridden.add(`${e.uid}@${occurrenceKey(e.recurrenceId)}`);
  const out: EventOccurrence[] = [];
  for (const e of events) {
    for (const o of expandEvent(e, range, options)) {
      if (!e.recurrenceId && o.recurrenceId && overridden.has(`${e.uid}@${occurrenceKey(o.recurrenceId)}`)) continue;
      out.push(o);
    }
  }
  return out.sort((a, b) => a.start - b.start);
}

const FAR_FUTURE = Date.UTC(9999, 0, 1);

export function nextOccurrence(start: CalendarDateTime, rule: string): CalendarDateTime | null {
  const event = {
    start,
    end: null,
    rrule: rule,
    exdates: [],
    rdates: [],
    recurrenceId: null,
    uid: '',
  } as unknown as CalendarEvent;
  const from = toInstant(start).instant + 1;
  return expandEvent(event, { from, to: FAR_FUTURE }, { maxOccurrences: 1 })[0]?.recurrenceId ?? null;
}

export function findOverride(
  overrides: CalendarEvent[],
  master: CalendarEvent,
  value: CalendarDateTime,
): CalendarEvent | null {
  const key = formatDateTime(value);
  return overrides.find((o) => o.uid === master.uid && o.recurrenceId && formatDateTime(o.recurrenceId) === key) ?? null;
}

function masterComponent(master: CalendarEvent): { vcal: ICalComponent; vevent: ICalComponent } {
  const own = findOwnEvent(master.icalendar, master.uid, null);
  if (!own) throw new InvalidCalendarEventError(MESSAGES.noOwnUidModify);
  return own;
}

export function excludeOccurrence(master: CalendarEvent, value: CalendarDateTime, now: number): CalendarEvent {
  if (!master.rrule) throw new InvalidCalendarEventError(MESSAGES.notSeriesExclude);
  const formatted = formatDateTime(value);
  const list = [...master.exdates.filter((d) => formatDateTime(d) !== formatted), value];
  const stamp = formatStamp(now);
  const map = new Map<string, string[]>([
    ['SEQUENCE', [`SEQUENCE:${master.sequence + 1}`]],
    ['DTSTAMP', [`DTSTAMP:${stamp}`]],
    ['LAST-MODIFIED', [`LAST-MODIFIED:${stamp}`]],
    ['EXDATE', list.map((d) => dateTimeLine('EXDATE', d))],
  ]);
  const own = masterComponent(master);
  const text = standaloneObject(own.vcal, [{ ...own.vevent, rawLines: rewriteProperties(own.vevent.rawLines, map) }]);
  const parsed = parseEvents(text, master).find((e) => !e.recurrenceId);
  if (!parsed) throw new InvalidCalendarEventError(MESSAGES.unreadableSeries);
  return parsed;
}

export function detachOccurrence(master: CalendarEvent, value: CalendarDateTime): CalendarEvent {
  if (!master.rrule) throw new InvalidCalendarEventError(MESSAGES.notSeriesDetach);
  const map = new Map<string, string[]>([
    ['RRULE', []],
    ['EXDATE', []],
    ['RDATE', []],
    ['RECURRENCE-ID', [dateTimeLine('RECURRENCE-ID', value)]],
    ['DTSTART', [dateTimeLine('DTSTART', value)]],
  ]);
  if (master.end) {
    const seconds = Math.max(0, Math.round((toInstant(master.end).instant - toInstant(master.start).instant) / 1000));
    map.set('DTEND', [dateTimeLine('DTEND', addSeconds(value, seconds))]);
    map.set('DURATION', []);
  }
  const own = masterComponent(master);
  const text = standaloneObject(own.vcal, [{ ...own.vevent, rawLines: rewriteProperties(own.vevent.rawLines, map) }]);
  const parsed = parseEvents(text, master).find((e) => e.recurrenceId);
  if (!parsed) throw new InvalidCalendarEventError(MESSAGES.unreadableSeries);
  return parsed;
}
