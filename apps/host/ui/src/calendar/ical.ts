// The iCalendar content-line syntax (RFC 5545): unfolding, content lines, the component tree,
// text escaping, date-time and duration values, folding and the textual rewrite of a component.
// Every function here is pure and may be called from anywhere in the page.

export interface ICalParam {
  name: string;
  value: string;
}

// Parsed properties are read-only: a line without parameters shares one frozen empty list.
export interface ICalProperty {
  name: string;
  params: ICalParam[];
  value: string;
}

export interface ICalComponent {
  name: string;
  properties: ICalProperty[];
  components: ICalComponent[];
  rawLines: string[];
}

export interface CalendarDateTime {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  dateOnly: boolean;
  utc: boolean;
  tzid: string | null;
}

// Lines are split at LF with one CR before it removed; a line starting with a space or a tab
// continues the previous one; blank lines are dropped. The same as removing every CRLF or LF
// followed by a blank, then splitting, but without copying the whole text first.
export function unfold(text: string): string[] {
  const out: string[] = [];
  eachLine(text, (line) => out.push(line));
  return out;
}

// A CR just before a removed line break goes with it, and so does the CR ending a line.
const cut = (l: string) => (l.charCodeAt(l.length - 1) === 13 ? l.slice(0, -1) : l);

// Calls `fn` for every unfolded line with the offsets of its text: from its first character to
// just after the line break that ends it (or the end of the text).
function eachLine(text: string, fn: (line: string, start: number, end: number) => void): void {
  let last = '';
  let lastStart = 0;
  let pos = 0;
  for (;;) {
    const nl = text.indexOf('\n', pos);
    const piece = text.slice(pos, nl < 0 ? text.length : nl);
    if (pos === 0) {
      last = piece;
    } else {
      const c = piece.charCodeAt(0);
      if (c === 32 || c === 9) {
        last = cut(last) + piece.slice(1);
      } else {
        const done = cut(last);
        if (done.length) fn(done, lastStart, pos);
        last = piece;
        lastStart = pos;
      }
    }
    if (nl < 0) break;
    pos = nl + 1;
  }
  if (last.length) fn(last, lastStart, text.length);
}

const NO_PARAMS: ICalParam[] = Object.freeze([]) as unknown as ICalParam[];

// Splits one unfolded line at unquoted ";" and the first unquoted ":"; none for a nameless line.
export function parseContentLine(line: string): ICalProperty | null {
  // Most lines have no parameters: the name ends at the first colon, before any ";" or quote.
  for (let i = 0; i < line.length; i++) {
    const c = line.charCodeAt(i);
    if (c === 58) {
      const name = knownName(line, i) ?? plainName(line.slice(0, i));
      return name ? { name, params: NO_PARAMS, value: line.slice(i + 1) } : null;
    }
    if (c === 59 || c === 34) break;
  }
  const segments: string[] = [];
  let quoted = false;
  let from = 0;
  let value: string | null = null;
  for (let i = 0; i < line.length; i++) {
    const c = line.charCodeAt(i);
    if (c === 34) quoted = !quoted;
    else if (!quoted && c === 59) {
      segments.push(line.slice(from, i));
      from = i + 1;
    } else if (!quoted && c === 58) {
      segments.push(line.slice(from, i));
      value = line.slice(i + 1);
      break;
    }
  }
  if (value === null) return null;
  const name = plainName(segments[0] ?? '');
  if (!name) return null;
  const params: ICalParam[] = [];
  for (let k = 1; k < segments.length; k++) {
    const seg = segments[k] ?? '';
    const eq = seg.indexOf('=');
    const pname = (eq < 0 ? seg : seg.slice(0, eq)).trim().toUpperCase();
    let pvalue = eq < 0 ? '' : seg.slice(eq + 1);
    if (pvalue.length >= 2 && pvalue.startsWith('"') && pvalue.endsWith('"')) pvalue = pvalue.slice(1, -1);
    params.push({ name: pname, value: pvalue });
  }
  return { name, params, value };
}

// The names met in nearly every object, by length: a line starting with one of them gets that
// very string as its name rather than a new copy of it.
const KNOWN_NAMES: string[][] = [];
for (const n of [
  'BEGIN', 'END', 'UID', 'DTSTAMP', 'DTSTART', 'DTEND', 'DURATION', 'SUMMARY', 'DESCRIPTION', 'LOCATION', 'STATUS', 'TRANSP',
  'CLASS', 'SEQUENCE', 'RRULE', 'EXDATE', 'RDATE', 'RECURRENCE-ID', 'CATEGORIES', 'URL', 'CREATED', 'LAST-MODIFIED', 'PRIORITY',
  'ACTION', 'TRIGGER', 'REPEAT', 'TZID', 'TZOFFSETFROM', 'TZOFFSETTO', 'TZNAME', 'VERSION', 'PRODID', 'CALSCALE', 'METHOD',
]) (KNOWN_NAMES[n.length] ??= []).push(n);

function knownName(line: string, length: number): string | null {
  const list = KNOWN_NAMES[length];
  if (list) for (const n of list) if (line.startsWith(n)) return n;
  return null;
}

// A property or parameter name trimmed and upper-cased; written names usually already are.
function plainName(text: string): string {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (!((c >= 65 && c <= 90) || (c >= 48 && c <= 57) || c === 45)) return text.trim().toUpperCase();
  }
  return text;
}

export function paramValue(prop: ICalProperty, name: string): string | null {
  const p = prop.params.find((x) => x.name === name);
  return p ? p.value : null;
}

// A parsed component keeps where its text lies and unfolds it again on first use: a large file
// has tens of thousands of components whose raw lines are rarely read.
class ParsedComponent implements ICalComponent {
  readonly properties: ICalProperty[] = [];
  readonly components: ICalComponent[] = [];
  readonly #text: string;
  readonly #begin: number;
  #end = 0;
  #raw: string[] | null = null;

  constructor(
    readonly name: string,
    text: string,
    begin: number,
  ) {
    this.#text = text;
    this.#begin = begin;
  }

  close(end: number): void {
    this.#end = end;
  }

  get rawLines(): string[] {
    return (this.#raw ??= unfold(this.#text.slice(this.#begin, this.#end)));
  }

  set rawLines(v: string[]) {
    this.#raw = v;
  }
}

export function parseComponents(text: string): ICalComponent[] {
  return walkComponents(text, () => true);
}

// Reads the component tree and calls `keep` as each component closes, with its parent (null at
// the top) and its depth (0 at the top); a component for which `keep` answers false is not
// attached to its parent. Lets a reader build what it needs without keeping the whole tree.
export function walkComponents(
  text: string,
  keep: (done: ICalComponent, parent: ICalComponent | null, depth: number) => boolean,
): ICalComponent[] {
  const result: ICalComponent[] = [];
  const stack: ParsedComponent[] = [];
  eachLine(text, (line, start, end) => {
    const prop = parseContentLine(line);
    if (!prop) return;
    if (prop.name === 'BEGIN') {
      stack.push(new ParsedComponent(prop.value.trim().toUpperCase(), text, start));
    } else if (prop.name === 'END') {
      const done = stack.pop();
      if (!done) return;
      done.close(end);
      const parent = stack[stack.length - 1] ?? null;
      if (!keep(done, parent, stack.length)) return;
      if (parent) parent.components.push(done);
      else result.push(done);
    } else {
      stack[stack.length - 1]?.properties.push(prop);
    }
  });
  return result;
}

export function firstProperty(c: ICalComponent, name: string): ICalProperty | null {
  return c.properties.find((p) => p.name === name) ?? null;
}

export function allProperties(c: ICalComponent, name: string): ICalProperty[] {
  return c.properties.filter((p) => p.name === name);
}

/** The unescaped, trimmed text of a property; null when it is absent or blank. */
export function propertyText(p: ICalProperty | null): string | null {
  if (!p) return null;
  const v = unescapeText(p.value).trim();
  return v ? v : null;
}

/** The text of the first property of that name, as `propertyText`. */
export function textValue(c: ICalComponent, name: string): string | null {
  return propertyText(firstProperty(c, name));
}

export function unescapeText(v: string): string {
  let at = v.indexOf('\\');
  if (at < 0) return v;
  let out = '';
  let from = 0;
  while (at >= 0 && at + 1 < v.length) {
    const c = v[at + 1] ?? '';
    if (c === 'n' || c === 'N' || c === ',' || c === ';' || c === '\\') {
      out += v.slice(from, at) + (c === 'n' || c === 'N' ? '\n' : c);
      from = at + 2;
      at = v.indexOf('\\', from);
    } else {
      at = v.indexOf('\\', at + 1);
    }
  }
  return out + v.slice(from);
}

export function escapeText(v: string): string {
  return v.replace(/\\/g, '\\\\').replace(/;/g, '\\;').replace(/,/g, '\\,').replace(/\r?\n/g, '\\n');
}

// Writes a property back from its parsed form (parameters quoted when they need it).
export function writeProperty(p: ICalProperty): string {
  let out = p.name;
  for (const param of p.params) {
    const v = /[;:,]/.test(param.value) ? `"${param.value.replace(/"/g, '')}"` : param.value;
    out += `;${param.name}=${v}`;
  }
  return `${out}:${p.value}`;
}

export function daysInMonth(year: number, month: number): number {
  if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

// The value of `length` decimal digits at `at`, or -1.
function digits(t: string, at: number, length: number): number {
  let n = 0;
  for (let i = at; i < at + length; i++) {
    const c = t.charCodeAt(i) - 48;
    if (!(c >= 0 && c <= 9)) return -1;
    n = n * 10 + c;
  }
  return n;
}

// Reads a DATE or DATE-TIME text with the parameters of its property: 8 digits, optionally "T"
// and 6 digits, optionally "Z".
export function parseDateTimeText(text: string, valueDate: boolean, tzid: string | null): CalendarDateTime | null {
  const t = text.trim();
  const timed = t.length === 15 || t.length === 16;
  if (!(t.length === 8 || timed) || (timed && t.charCodeAt(8) !== 84) || (t.length === 16 && t.charCodeAt(15) !== 90)) return null;
  const year = digits(t, 0, 4);
  const month = digits(t, 4, 2);
  const day = digits(t, 6, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  const hour = timed ? digits(t, 9, 2) : 0;
  const minute = timed ? digits(t, 11, 2) : 0;
  const second = timed ? digits(t, 13, 2) : 0;
  if (hour < 0 || minute < 0 || second < 0) return null;
  if (!timed || valueDate) {
    return { year, month, day, hour: 0, minute: 0, second: 0, dateOnly: true, utc: false, tzid: null };
  }
  if (hour > 23 || minute > 59 || second > 60) return null;
  const utc = t.length === 16;
  return { year, month, day, hour, minute, second, dateOnly: false, utc, tzid: utc ? null : tzid };
}

export function parseDateTime(prop: ICalProperty | null): CalendarDateTime | null {
  if (!prop) return null;
  const valueDate = (paramValue(prop, 'VALUE') ?? '').toUpperCase() === 'DATE';
  return parseDateTimeText(prop.value, valueDate, paramValue(prop, 'TZID'));
}

// Every comma-separated value of an EXDATE or RDATE property; unreadable ones are dropped.
export function parseDateTimeList(prop: ICalProperty): CalendarDateTime[] {
  const valueDate = (paramValue(prop, 'VALUE') ?? '').toUpperCase() === 'DATE';
  const tzid = paramValue(prop, 'TZID');
  const out: CalendarDateTime[] = [];
  for (const part of prop.value.split(',')) {
    const v = parseDateTimeText(part, valueDate, tzid);
    if (v) out.push(v);
  }
  return out;
}

const DURATION = /^([+-])?P(?:(\d+)W)?(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?)?$/;

export function parseDuration(text: string): number | null {
  const t = text.trim();
  const m = DURATION.exec(t);
  if (!m) return null;
  const [, sign, w, d, h, mi, s] = m;
  const noTime = h === undefined && mi === undefined && s === undefined;
  if ((noTime && w === undefined && d === undefined) || (noTime && t.includes('T'))) return null;
  const n = (x: string | undefined) => (x === undefined ? 0 : Number(x));
  const total = n(w) * 604800 + n(d) * 86400 + n(h) * 3600 + n(mi) * 60 + n(s);
  return sign === '-' ? -total : total;
}

// Wall-clock addition: the fields move as in UTC, so a duration never crosses a DST change.
export function addSeconds(dt: CalendarDateTime, seconds: number): CalendarDateTime {
  return { ...utcFields(fieldsAsUtc(dt) + seconds * 1000), dateOnly: dt.dateOnly, utc: dt.utc, tzid: dt.tzid };
}

// The date and time fields of a time value read as UTC; the inverse of `fieldsAsUtc`.
export function utcFields(ms: number): Pick<CalendarDateTime, 'year' | 'month' | 'day' | 'hour' | 'minute' | 'second'> {
  const d = new Date(ms);
  return {
    year: d.getUTCFullYear(),
    month: d.getUTCMonth() + 1,
    day: d.getUTCDate(),
    hour: d.getUTCHours(),
    minute: d.getUTCMinutes(),
    second: d.getUTCSeconds(),
  };
}

// The fields read as a UTC time (years below 100 kept as written).
export function fieldsAsUtc(dt: CalendarDateTime): number {
  if (dt.year >= 100) return Date.UTC(dt.year, dt.month - 1, dt.day, dt.hour, dt.minute, dt.second);
  const d = new Date(Date.UTC(2000, dt.month - 1, dt.day, dt.hour, dt.minute, dt.second));
  d.setUTCFullYear(dt.year);
  return d.getTime();
}

const pad = (n: number, w = 2) => String(n).padStart(w, '0');

export function formatDateTime(dt: CalendarDateTime): string {
  const date = `${pad(dt.year, 4)}${pad(dt.month)}${pad(dt.day)}`;
  if (dt.dateOnly) return date;
  return `${date}T${pad(dt.hour)}${pad(dt.minute)}${pad(dt.second)}${dt.utc ? 'Z' : ''}`;
}

export function formatStamp(ms: number): string {
  const d = new Date(ms);
  return (
    `${pad(d.getUTCFullYear(), 4)}${pad(d.getUTCMonth() + 1)}${pad(d.getUTCDate())}` +
    `T${pad(d.getUTCHours())}${pad(d.getUTCMinutes())}${pad(d.getUTCSeconds())}Z`
  );
}

// A date-time property line: VALUE=DATE for dates, the zone for zoned wall times.
export function dateTimeLine(name: string, dt: CalendarDateTime): string {
  if (dt.dateOnly) return `${name};VALUE=DATE:${formatDateTime(dt)}`;
  if (dt.tzid && !dt.utc) return `${name};TZID=${dt.tzid}:${formatDateTime(dt)}`;
  return `${name}:${formatDateTime(dt)}`;
}

function utf8Length(cp: number): number {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Folds at 75 octets (74 after the leading space of a continuation), never inside a code point.
function utf8Octets(line: string): number {
  let n = 0;
  for (let i = 0; i < line.length; i++) {
    const c = line.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c < 0xdc00) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

export function foldLine(line: string): string {
  if (line.length <= 25 || utf8Octets(line) <= 75) return line;
  const parts: string[] = [];
  let current = '';
  let octets = 0;
  let limit = 75;
  for (const ch of line) {
    const n = utf8Length(ch.codePointAt(0) ?? 0);
    if (octets + n > limit) {
      parts.push(current);
      current = '';
      octets = 0;
      limit = 74;
    }
    current += ch;
    octets += n;
  }
  parts.push(current);
  return parts.join('\r\n ');
}

export function writeObject(lines: string[]): string {
  return lines.map(foldLine).join('\r\n') + '\r\n';
}

function lineName(line: string): string {
  return parseContentLine(line)?.name ?? '';
}

// Replaces the component's own properties named in the map; nested components pass untouched.
export function rewriteProperties(rawLines: string[], replacements: Map<string, string[]>): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  let depth = 0;
  for (const line of rawLines) {
    const name = lineName(line);
    if (name === 'BEGIN') {
      depth++;
      out.push(line);
      continue;
    }
    if (name === 'END') {
      depth--;
      if (depth === 0) {
        for (const [k, v] of replacements) if (!seen.has(k)) out.push(...v);
      }
      out.push(line);
      continue;
    }
    if (depth === 1 && replacements.has(name)) {
      if (!seen.has(name)) {
        seen.add(name);
        out.push(...(replacements.get(name) ?? []));
      }
      continue;
    }
    out.push(line);
  }
  return out;
}

// The calendar's header properties and zones, computed once per source (a large file holds
// thousands of events that all share them).
const prefixes = new WeakMap<ICalComponent, string[]>();

function calendarPrefix(source: ICalComponent): string[] {
  let lines = prefixes.get(source);
  if (!lines) {
    lines = ['BEGIN:VCALENDAR'];
    for (const p of source.properties) {
      if (['PRODID', 'VERSION', 'CALSCALE', 'METHOD'].includes(p.name)) lines.push(`${p.name}:${p.value}`);
    }
    for (const c of source.components) if (c.name === 'VTIMEZONE') lines.push(...c.rawLines);
    prefixes.set(source, lines);
  }
  return lines;
}

// The object of the given components within their source VCALENDAR, with all its zones.
export function standaloneObject(source: ICalComponent, components: ICalComponent[]): string {
  const lines = [...calendarPrefix(source)];
  for (const c of components) lines.push(...c.rawLines);
  lines.push('END:VCALENDAR');
  return writeObject(lines);
}

// Splits at commas not escaped by a backslash.
export function splitUnescaped(v: string, sep = ','): string[] {
  const out: string[] = [];
  let cur = '';
  for (let i = 0; i < v.length; i++) {
    const c = v[i];
    if (c === '\\' && i + 1 < v.length) {
      cur += c + v[i + 1];
      i++;
    } else if (c === sep) {
      out.push(cur);
      cur = '';
    } else cur += c;
  }
  out.push(cur);
  return out;
}

export function readCategories(c: ICalComponent): string[] {
  const out: string[] = [];
  for (const p of allProperties(c, 'CATEGORIES')) {
    for (const piece of splitUnescaped(p.value)) {
      const v = unescapeText(piece).trim();
      if (v && !out.includes(v)) out.push(v);
    }
  }
  return out;
}

export function cleanCategories(names: string[]): string[] {
  const out: string[] = [];
  for (const n of names) {
    const v = n.trim();
    if (v && !out.includes(v)) out.push(v);
  }
  return out;
}

export function categoriesLines(names: string[]): string[] {
  const clean = cleanCategories(names);
  return clean.length ? [`CATEGORIES:${clean.map(escapeText).join(',')}`] : [];
}
