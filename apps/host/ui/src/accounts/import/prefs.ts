// The user preferences file of a Thunderbird profile, read by its line grammar: never evaluated.
// A line is pref or user_pref, "(", a quoted name, ",", a value, ")" and ";". The value is a
// quoted string (backslash escapes n, r, t, u and four hexadecimal digits, x and two hexadecimal
// digits, any other character for itself), true, false or an integer. Other lines are skipped.

export type PrefValue = string | number | boolean;

class Scanner {
  i = 0;
  constructor(readonly s: string) {}
  blanks(): void {
    while (this.i < this.s.length && (this.s[this.i] === ' ' || this.s[this.i] === '\t' || this.s[this.i] === '\r')) this.i += 1;
  }
  take(text: string): boolean {
    this.blanks();
    if (!this.s.startsWith(text, this.i)) return false;
    this.i += text.length;
    return true;
  }
  quoted(): string | null {
    this.blanks();
    if (this.s[this.i] !== '"') return null;
    this.i += 1;
    let out = '';
    while (this.i < this.s.length) {
      const c = this.s[this.i]!;
      this.i += 1;
      if (c === '"') return out;
      if (c !== '\\') {
        out += c;
        continue;
      }
      const e = this.s[this.i];
      if (e === undefined) return null;
      this.i += 1;
      if (e === 'n') out += '\n';
      else if (e === 'r') out += '\r';
      else if (e === 't') out += '\t';
      else if (e === 'u' || e === 'x') {
        const width = e === 'u' ? 4 : 2;
        const hex = this.s.slice(this.i, this.i + width);
        if (!new RegExp(`^[0-9a-fA-F]{${width}}$`, 'u').test(hex)) return null;
        out += String.fromCharCode(parseInt(hex, 16));
        this.i += width;
      } else out += e;
    }
    return null;
  }
  value(): PrefValue | null {
    this.blanks();
    if (this.s[this.i] === '"') return this.quoted();
    const m = /^(true|false|-?\d+)/u.exec(this.s.slice(this.i));
    if (!m) return null;
    this.i += m[0].length;
    if (m[0] === 'true') return true;
    if (m[0] === 'false') return false;
    const n = Number(m[0]);
    return Number.isSafeInteger(n) ? n : null;
  }
}

// The common line, without any backslash: read by expressions; the others by the scanner. The
// blanks are the scanner's, so that a line without a backslash that these refuse, it refuses too.
const PLAIN = /^[ \t\r]*(?:user_pref|pref)[ \t\r]*\([ \t\r]*"([^"\\\n]*)"[ \t\r]*,[ \t\r]*(?:"([^"\\\n]*)"|(true|false)|(-?\d+))[ \t\r]*\)[ \t\r]*;/u;
// The same in two steps, read in place in the whole text: the name, then (when it is wanted) the value.
const HEAD = /[ \t\r]*(?:user_pref|pref)[ \t\r]*\([ \t\r]*"([^"\\\n]*)"/uy;
const TAIL = /[ \t\r]*,[ \t\r]*(?:"([^"\\\n]*)"|(true|false)|(-?\d+))[ \t\r]*\)[ \t\r]*;/uy;

function plainValue(text: string | undefined, bool: string | undefined, int: string | undefined): PrefValue | null {
  if (text !== undefined) return text;
  if (bool !== undefined) return bool === 'true';
  const n = Number(int);
  return Number.isSafeInteger(n) ? n : null;
}

/** One preference line, or null when the line is anything else. */
export function parsePrefLine(line: string): [string, PrefValue] | null {
  const m = PLAIN.exec(line);
  if (m) {
    const value = plainValue(m[2], m[3], m[4]);
    return value === null ? null : [m[1]!, value];
  }
  const s = new Scanner(line);
  if (!s.take('user_pref') && !s.take('pref')) return null;
  if (!s.take('(')) return null;
  const name = s.quoted();
  if (name === null || !s.take(',')) return null;
  const value = s.value();
  if (value === null || !s.take(')') || !s.take(';')) return null;
  return [name, value];
}

/**
 * Every preference of the text, or those whose name `wanted` accepts; a later line for the same
 * name wins. The text is walked in place, line by line, as `parsePrefLine` reads each line: the
 * value of a preference not wanted is never read, and only a line holding a backslash is cut out
 * for the scanner.
 */
export function parsePrefs(text: string, wanted?: (name: string) => boolean): Map<string, PrefValue> {
  const prefs = new Map<string, PrefValue>();
  for (let start = 0; start <= text.length; ) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    HEAD.lastIndex = start;
    const head = HEAD.exec(text);
    if (head) {
      const name = head[1]!;
      if (wanted && !wanted(name)) {
        start = end + 1;
        continue;
      }
      TAIL.lastIndex = HEAD.lastIndex;
      const tail = TAIL.exec(text);
      if (tail) {
        const value = plainValue(tail[1], tail[2], tail[3]);
        if (value !== null) prefs.set(name, value);
        start = end + 1;
        continue;
      }
    }
    const backslash = text.indexOf('\\', start);
    if (backslash >= 0 && backslash < end) {
      const parsed = parsePrefLine(text.slice(start, end));
      if (parsed && (!wanted || wanted(parsed[0]))) prefs.set(parsed[0], parsed[1]);
    }
    start = end + 1;
  }
  return prefs;
}

export interface ProfileEntry {
  name: string;
  path: string;
  relative: boolean;
  isDefault: boolean;
}

/** The [ProfileN] sections of a profiles list. */
export function parseProfilesIni(text: string): ProfileEntry[] {
  const profiles: ProfileEntry[] = [];
  let current: Record<string, string> | null = null;
  const flush = (): void => {
    if (current && current['Path'] !== undefined) {
      profiles.push({
        name: current['Name'] ?? '',
        path: current['Path'],
        relative: current['IsRelative'] === '1',
        isDefault: current['Default'] === '1',
      });
    }
  };
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (line === '' || line.startsWith(';') || line.startsWith('#')) continue;
    const section = /^\[([^\]]*)\]$/u.exec(line);
    if (section) {
      flush();
      current = /^Profile\d+$/u.test(section[1]!) ? {} : null;
      continue;
    }
    const eq = line.indexOf('=');
    if (current && eq > 0) current[line.slice(0, eq).trim()] = line.slice(eq + 1).trim();
  }
  flush();
  return profiles;
}
