// Finds a date and a time range in free text written in the user's language. The language
// knowledge (month and weekday names, relative-day words, the word for noon, list words) comes
// from the platform's internationalisation for the locale; only the English ordinal suffixes
// and the 12-hour markers are written here.

export interface WhenResult {
  startDay?: string;
  endDay?: string;
  startTime?: string;
  endTime?: string;
}

export interface WhenOptions {
  bareDayOfMonth?: boolean;
}

export function normaliseText(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().replace(/[\u2019\u02bc]/g, "'");
}

const B = '(?<![\\p{L}\\p{N}])';
const E = '(?![\\p{L}\\p{N}])';
const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

interface LocaleWords {
  months: [string, number][];
  relative: [string, number][];
  weekdays: (d: Date) => string;
  noon: string | null;
  and: string | null;
  or: string | null;
}

const wordsCache = new Map<string, LocaleWords>();

function listWord(locale: string, type: 'conjunction' | 'disjunction'): string | null {
  try {
    const parts = new Intl.ListFormat(locale, { type }).formatToParts(['x', 'y']);
    const lit = normaliseText(parts.find((p) => p.type === 'literal')?.value ?? '').trim();
    return /^\p{L}+$/u.test(lit) ? lit : null;
  } catch {
    return null;
  }
}

function localeWords(locale: string): LocaleWords {
  const hit = wordsCache.get(locale);
  if (hit) return hit;
  const months = new Map<string, number>();
  const add = (name: string, m: number) => {
    const n = normaliseText(name).trim().replace(/\.$/, '');
    if (n.length >= 3 && !/\d/.test(n) && !months.has(n)) months.set(n, m);
  };
  for (let m = 0; m < 12; m++) {
    const d = new Date(2001, m, 15);
    add(new Intl.DateTimeFormat(locale, { month: 'long' }).format(d), m + 1);
    add(new Intl.DateTimeFormat(locale, { month: 'short' }).format(d), m + 1);
    const part = new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'long' }).formatToParts(d).find((p) => p.type === 'month');
    if (part) add(part.value, m + 1);
  }
  const rtf = new Intl.RelativeTimeFormat(locale, { numeric: 'auto' });
  const relative: [string, number][] = [];
  for (const n of [2, 1, 0]) {
    const w = normaliseText(rtf.format(n, 'day')).trim();
    if (!/\d/.test(w)) relative.push([w, n]);
  }
  const weekdayFormat = new Intl.DateTimeFormat(locale, { weekday: 'long' });
  const period = (h: number) =>
    normaliseText(
      new Intl.DateTimeFormat(locale, { hour: 'numeric', hourCycle: 'h12', dayPeriod: 'short' })
        .formatToParts(new Date(2001, 0, 1, h))
        .find((p) => p.type === 'dayPeriod')?.value ?? '',
    ).trim();
  const noonWord = period(12);
  const noon = /^\p{L}{3,}$/u.test(noonWord) && noonWord !== period(11) && noonWord !== period(13) ? noonWord : null;
  const words: LocaleWords = {
    months: [...months.entries()].sort((a, b) => b[0].length - a[0].length),
    relative,
    weekdays: (d) => normaliseText(weekdayFormat.format(d)),
    noon,
    and: listWord(locale, 'conjunction'),
    or: listWord(locale, 'disjunction'),
  };
  wordsCache.set(locale, words);
  return words;
}

const pad = (n: number) => String(n).padStart(2, '0');
const dayText = (y: number, m: number, d: number) => `${String(y).padStart(4, '0')}-${pad(m)}-${pad(d)}`;

function validDate(y: number, m: number, d: number): boolean {
  if (m < 1 || m > 12 || d < 1) return false;
  const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  const len = m === 2 ? (leap ? 29 : 28) : [4, 6, 9, 11].includes(m) ? 30 : 31;
  return d <= len;
}

interface FoundDate {
  day: string | null; // null: a form matched but the date is impossible
  index: number;
  length: number;
  dayOfMonth: number;
}

function nextYearly(now: Date, m: number, d: number): string | null {
  for (const y of [now.getFullYear(), now.getFullYear() + 1]) {
    if (!validDate(y, m, d)) continue;
    const text = dayText(y, m, d);
    if (text >= dayText(now.getFullYear(), now.getMonth() + 1, now.getDate())) return text;
  }
  return null;
}

function findDate(t: string, w: LocaleWords, now: Date, opts: WhenOptions): FoundDate | null {
  const months = w.months.map(([n]) => escapeRe(n)).join('|');
  const monthOf = (name: string) => w.months.find(([n]) => n === name)?.[1] ?? 0;
  const at = (m: RegExpExecArray, day: string | null, dom: number): FoundDate => ({ day, index: m.index, length: m[0].length, dayOfMonth: dom });
  const full = (m: RegExpExecArray, y: number, mo: number, d: number) => at(m, validDate(y, mo, d) ? dayText(y, mo, d) : null, d);
  const partial = (m: RegExpExecArray, mo: number, d: number) => at(m, validDate(2000, mo, d) ? nextYearly(now, mo, d) : null, d);
  let m = new RegExp(`${B}(\\d{4})-(\\d{2})-(\\d{2})${E}`, 'u').exec(t);
  if (m) return full(m, Number(m[1]), Number(m[2]), Number(m[3]));
  m = new RegExp(`${B}(\\d{1,2})[./-](\\d{1,2})[./-](\\d{4}|\\d{2})${E}`, 'u').exec(t);
  if (m) {
    const y = (m[3] ?? '').length === 2 ? 2000 + Number(m[3]) : Number(m[3]);
    return full(m, y, Number(m[2]), Number(m[1]));
  }
  if (months) {
    m = new RegExp(`${B}(\\d{1,2})\\.?\\s*(${months})\\.?(?:\\s+(\\d{4}))?${E}`, 'u').exec(t);
    if (m) return m[3] ? full(m, Number(m[3]), monthOf(m[2] ?? ''), Number(m[1])) : partial(m, monthOf(m[2] ?? ''), Number(m[1]));
    m = new RegExp(`${B}(${months})\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?(?:,?\\s*(\\d{4}))?${E}`, 'u').exec(t);
    if (m) return m[3] ? full(m, Number(m[3]), monthOf(m[1] ?? ''), Number(m[2])) : partial(m, monthOf(m[1] ?? ''), Number(m[2]));
  }
  m = new RegExp(`${B}(\\d{1,2})(?:/(\\d{1,2})(?![\\d/])|\\.(\\d{1,2})\\.(?!\\d))`, 'u').exec(t);
  if (m) return partial(m, Number(m[2] ?? m[3]), Number(m[1]));
  for (const [word, offset] of w.relative) {
    m = new RegExp(`${B}${escapeRe(word)}${E}`, 'u').exec(t);
    if (m) {
      const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset);
      return at(m, dayText(d.getFullYear(), d.getMonth() + 1, d.getDate()), d.getDate());
    }
  }
  for (let i = 0; i < 7; i++) {
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() + i);
    m = new RegExp(`${B}${escapeRe(w.weekdays(d))}${E}`, 'u').exec(t);
    if (m) return at(m, dayText(d.getFullYear(), d.getMonth() + 1, d.getDate()), d.getDate());
  }
  if (opts.bareDayOfMonth) {
    m = new RegExp(`${B}(\\d{1,2})(?!\\s*(?:h|:|[ap]\\.?m))${E}`, 'u').exec(t);
    const dom = m ? Number(m[1]) : 0;
    if (m && dom >= 1 && dom <= 31) {
      for (let k = 0; k < 3; k++) {
        const y = now.getFullYear() + Math.floor((now.getMonth() + k) / 12);
        const mo = ((now.getMonth() + k) % 12) + 1;
        if (!validDate(y, mo, dom)) continue;
        const text = dayText(y, mo, dom);
        if (text >= dayText(now.getFullYear(), now.getMonth() + 1, now.getDate())) return at(m, text, dom);
      }
    }
  }
  return null;
}

interface FoundTime {
  minutes: number;
  index: number;
  end: number;
  twelve: boolean;
}

function findTimes(t: string, w: LocaleWords): FoundTime[] {
  const found: FoundTime[] = [];
  const take = (re: RegExp, read: (m: RegExpExecArray) => [number, boolean] | null) => {
    for (const m of t.matchAll(re)) {
      const index = m.index ?? 0;
      const end = index + m[0].length;
      if (found.some((f) => index < f.end && end > f.index)) continue;
      const r = read(m as RegExpExecArray);
      if (r) found.push({ minutes: r[0], index, end, twelve: r[1] });
    }
  };
  take(new RegExp(`${B}(\\d{1,2})(?:[:h](\\d{2}))?\\s?([ap])\\.?m\\.?(?![\\p{L}\\p{N}])`, 'gu'), (m) => {
    const h = Number(m[1]);
    const mi = Number(m[2] ?? 0);
    if (h < 1 || h > 12 || mi > 59) return null;
    return [((h % 12) + (m[3] === 'p' ? 12 : 0)) * 60 + mi, true];
  });
  take(new RegExp(`${B}(\\d{1,2}):(\\d{2})${E}`, 'gu'), (m) => {
    const h = Number(m[1]);
    const mi = Number(m[2]);
    return h <= 23 && mi <= 59 ? [h * 60 + mi, false] : null;
  });
  take(new RegExp(`${B}(\\d{1,2})h(\\d{2})?${E}`, 'gu'), (m) => {
    const h = Number(m[1]);
    const mi = Number(m[2] ?? 0);
    return h <= 23 && mi <= 59 ? [h * 60 + mi, false] : null;
  });
  if (w.noon) take(new RegExp(`${B}${escapeRe(w.noon)}${E}`, 'gu'), () => [720, false]);
  return found.sort((a, b) => a.index - b.index);
}

// A dash, or one or two short words that are not the locale's "and" / "or".
function separatorWord(text: string, w: LocaleWords): 'dash' | 'word' | null {
  const s = text.trim();
  if (/^[-–—]$/.test(s)) return 'dash';
  const m = /^(\p{L}{1,7})(?:['\s](\p{L}{1,7}))?$/u.exec(s);
  if (!m) return null;
  if (s === w.and || s === w.or) return null;
  return 'word';
}

const hhmm = (minutes: number) => `${pad(Math.floor(minutes / 60))}:${pad(minutes % 60)}`;

export function parseWhen(text: string, locale: string, now: Date, options: WhenOptions = {}): WhenResult {
  const t = normaliseText(text);
  const w = localeWords(locale);
  const date = findDate(t, w, now, options);
  if (date && date.day === null) return {};
  const times = findTimes(t, w).filter((x) => !date || x.end <= date.index || x.index >= date.index + date.length);
  const result: WhenResult = {};
  if (date?.day) {
    result.startDay = date.day;
    result.endDay = date.day;
  }
  const first = times[0];
  if (!first) return result;
  let start = first.minutes;
  let end: number | null = null;
  const before = t.slice(0, first.index);
  const range = /(?<![\p{L}\p{N}])(\d{1,2})(\s*[-–—]\s*|\s+\p{L}{1,7}(?:['\s]\p{L}{1,7})?\s+)$/u.exec(before);
  if (range) {
    const sep = separatorWord(range[2] ?? '', w);
    const n = Number(range[1]);
    if (sep && (sep === 'dash' || !date || n !== date.dayOfMonth)) {
      const readings = first.twelve ? (n >= 1 && n <= 12 ? [(n % 12) * 60 + (first.minutes >= 720 ? 720 : 0), (n % 12) * 60] : []) : n <= 23 ? [n * 60] : [];
      const reading = readings.find((r) => r < first.minutes);
      if (reading !== undefined) {
        start = reading;
        end = first.minutes;
      }
    }
  }
  const second = times[1];
  if (end === null && second && separatorWord(t.slice(first.end, second.index), w) && second.minutes > first.minutes) {
    end = second.minutes;
  }
  if (end === null) end = start + 30;
  result.startTime = hhmm(start);
  if (date?.day) {
    if (end >= 1440) {
      const [y, m, d] = date.day.split('-').map(Number) as [number, number, number];
      const next = new Date(y, m - 1, d + 1);
      result.endDay = dayText(next.getFullYear(), next.getMonth() + 1, next.getDate());
      end -= 1440;
    }
  } else end = Math.min(end, 1439);
  result.endTime = hhmm(end);
  return result;
}
