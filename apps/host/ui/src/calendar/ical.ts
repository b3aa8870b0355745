// The iCalendar content-line syntax (RFC 5545): unfolding, content lines, the component tree,
// text escaping, date-time and duration values, folding and the textual rewrite of a component.
// Every function here is pure and may be called from anywhere in the page.

export interface ICalParam {
  name: string;
  value: string;
}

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

export function unfold(text: string): string[] {
  return text
    .replace(/\r?\n[ \t]/g, '')
    .split(/\r?\n/)
    .filter((l) => l.length > 0);
}

// Splits one unfolded line at unquoted ";" and the first unquoted ":"; none for a nameless line.
export function parseContentLine(line: string): ICalProperty | null {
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
  const name = (segments[0] ?? '').trim().toUpperCase();
  if (!name) return null;
  const params: ICalParam[] = [];
  for (const seg of segments.slice(1)) {
    const eq = seg.indexOf('=');
    const pname = (eq < 0 ? seg : seg.slice(0, eq)).trim().toUpperCase();
    let pvalue = eq < 0 ? '' : seg.slice(eq + 1);
    if (pvalue.length >= 2 && pvalue.startsWith('"') && pvalue.endsWith('"')) pvalue = pvalue.slice(1, -1);
    params.push({ name: pname, value: pvalue });
  }
  return { name, params, value };
}

export function paramValue(prop: ICalProperty, name: string): string | null {
  const p = prop.params.find((x) => x.name === name);
  return p ? p.value : null;
}

export function parseComponents(text: string): ICalComponent[] {
  const result: ICalComponent[] = [];
  const stack: ICalComponent[] = [];
  for (const line of unfold(text)) {
    const prop = parseContentLine(line);
    if (prop && prop.name === 'BEGIN') {
      const c: ICalComponent = { name: prop.value.trim().toUpperCase(), properties: [], components: [], rawLines: [] };
      stack.push(c);
      for (const open of stack) open.rawLines.push(line);
      continue;
    }
    for (const open of stack) open.rawLines.push(line);
    if (!prop) continue;
    if (prop.name === 'END') {
      const done = stack.pop();
      if (!done) continue;
      const parent = stack[stack.length - 1];
      if (parent) parent.components.push(done);
      else result.push(done);
    } else {
      stack[stack.length - 1]?.properties.push(prop);
    }
  }
  return result;
}

export function firstProperty(c: ICalComponent, name: string): ICalProperty | null {
  return c.properties.find((p) => p.name === name) ?? null;
}

export function allProperties(c: ICalComponent, name: string): ICalProperty[] {
  return c.properties.filter((p) => p.name === name);
}

export function textValue(c: ICalComponent, name: string): string | null {
  const p = firstProperty(c, name);
  if (!p) return null;
  const v = unescapeText(p.value).trim();
  return v ? v : null;
}

export function unescapeText(v: string): string {
  return v.replace(/\\([nN,;\\])/g, (_m, c: string) => (c === 'n' || c === 'N' ? '\n' : c));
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

const DATE_TIME = /^(\d{4})(\d{2})(\d{2})(?:T(\d{2})(\d{2})(\d{2})(Z)?)?$/;

// Reads a DATE or DATE-TIME text with the parameters of its property.
export function parseDateTimeText(text: string, valueDate: boolean, tzid: string | null): CalendarDateTime | null {
  const m = DATE_TIME.exec(text.trim());
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (m[4] === undefined || valueDate) {
    return { year, month, day, hour: 0, minute: 0, second: 0, dateOnly: true, utc: false, tzid: null };
  }
  const hour = Number(m[4]);
  const minute = Number(m[5]);
  const second = Number(m[6]);
  if (hour > 23 || minute > 59 || second > 60) return null;
  const utc = m[7] === 'Z';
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
  if ([w, d, h, mi, s].every((x) => x === undefined)) return null;
  if (t.includes('T') && [h, mi, s].every((x) => x === undefined)) return null;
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
