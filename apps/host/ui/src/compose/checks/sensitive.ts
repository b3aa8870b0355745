// Sensitive numbers in the text of a message: payment cards (Luhn), IBANs (mod 97) and French
// social security numbers (NIR, with the Corsican departments). Pure, and linear in the text: each
// candidate is at most 34 characters long.

export const SENSITIVE_KINDS = ['payment-card', 'iban', 'social-security'] as const;
export type SensitiveKind = (typeof SENSITIVE_KINDS)[number];

// A group is a run of letters and digits; a single one of these joins two groups into one run.
const isSeparator = (c: number): boolean => c === 32 || c === 0xa0 || c === 0x202f || c === 46 || c === 45;
const GROUP_CHAR = /^[\p{L}\p{Nd}]$/u;
const MAX_CANDIDATE = 34;
const MIN_CANDIDATE = 13;

const isDigit = (c: number): boolean => c >= 48 && c <= 57;

// Letters and digits of any script; ASCII is decided without the engine's Unicode tables.
const groupChars = new Map<number, boolean>();
function isGroupChar(cp: number): boolean {
  if (cp < 128) return isDigit(cp) || ((cp | 32) >= 97 && (cp | 32) <= 122);
  let known = groupChars.get(cp);
  if (known === undefined) {
    known = GROUP_CHAR.test(String.fromCodePoint(cp));
    groupChars.set(cp, known);
  }
  return known;
}

export function luhnValid(digits: string): boolean {
  let sum = 0;
  let double = false;
  for (let i = digits.length - 1; i >= 0; i--) {
    let d = digits.charCodeAt(i) - 48;
    if (double) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    double = !double;
  }
  return sum % 10 === 0;
}

/** Two letters, two digits and 11 to 30 letters or digits, 1 modulo 97 once rearranged (either case). */
export function ibanValid(candidate: string): boolean {
  if (!/^[A-Za-z]{2}\d{2}[A-Za-z0-9]{11,30}$/.test(candidate)) return false;
  const s = (candidate.slice(4) + candidate.slice(0, 4)).toUpperCase();
  let rest = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c >= 65) rest = ((rest * 100) + (c - 55)) % 97;
    else rest = ((rest * 10) + (c - 48)) % 97;
  }
  return rest === 1;
}

/**
 * A NIR of 15 characters: sex 1-4, 7 or 8, four digits, the department's two digits or 2A/2B,
 * eight digits, the last two being 97 minus the first thirteen modulo 97. Corsica reads 2A as 19
 * and 2B as 18 in that position.
 */
export function nirValid(candidate: string): boolean {
  const m = /^([1-478]\d{4})(\d{2}|2[AB])(\d{6})(\d{2})$/.exec(candidate);
  if (!m) return false;
  const department = m[2] === '2A' ? '19' : m[2] === '2B' ? '18' : m[2]!;
  const number = Number(`${m[1]}${department}${m[3]}`);
  return 97 - (number % 97) === Number(m[4]);
}

const isLetter = (c: number): boolean => (c | 32) >= 97 && (c | 32) <= 122;
const isNirSex = (c: number): boolean => (c >= 49 && c <= 52) || c === 55 || c === 56;

// What a candidate may still become as it grows. Each shape is decided by the characters seen so
// far and their positions, so once a candidate fits none, no longer candidate from the same start
// can: most candidates are given up after a few characters, and only those that still fit a
// shape at 13 characters or more are built as text and tested.
const CARD = 1;
const NIR = 2;
const IBAN = 4;

// The shapes still open once the character `c` is at position `k`; `before` is the one at k - 1.
function grow(shapes: number, k: number, c: number, before: number): number {
  const digit = isDigit(c);
  if (shapes & CARD && !(digit && (k > 0 || (c >= 50 && c <= 54)) && k < 19)) shapes &= ~CARD;
  if (shapes & NIR) {
    const fits = k === 0 ? isNirSex(c) : k === 6 ? digit || (before === 50 && (c === 65 || c === 66)) : digit && k < 15;
    if (!fits) shapes &= ~NIR;
  }
  if (shapes & IBAN && !(k < 2 ? isLetter(c) : k < 4 ? digit : digit || isLetter(c))) shapes &= ~IBAN;
  return shapes;
}

// The first kind a candidate is, in the order social security, card, IBAN; null for none.
function kindOf(candidate: string, shapes: number): SensitiveKind | null {
  const n = candidate.length;
  if (n === 15 && shapes & NIR && nirValid(candidate)) return 'social-security';
  if (shapes & CARD && luhnValid(candidate)) return 'payment-card';
  if (n >= 15 && shapes & IBAN && ibanValid(candidate)) return 'iban';
  return null;
}

// The end of the group of letters and digits that starts at `at`.
function groupEnd(text: string, at: number): number {
  const n = text.length;
  let j = at;
  while (j < n) {
    const c = text.charCodeAt(j);
    if (c < 128) {
      if (!isDigit(c) && !isLetter(c)) break;
      j++;
      continue;
    }
    const cp = c >= 0xd800 && c <= 0xdbff ? text.codePointAt(j)! : c;
    if (!isGroupChar(cp)) break;
    j += cp > 0xffff ? 2 : 1;
  }
  return j;
}

const isGroupAt = (text: string, at: number): boolean => {
  const c = text.charCodeAt(at);
  return c < 128 ? isDigit(c) || isLetter(c) : isGroupChar(c >= 0xd800 && c <= 0xdbff ? text.codePointAt(at)! : c);
};

// A group begins at `at`: a letter or digit there, none just before.
function groupStartsAt(text: string, at: number): boolean {
  if (!isGroupAt(text, at)) return false;
  if (at === 0) return true;
  const c = text.charCodeAt(at - 1);
  const low = c >= 0xdc00 && c <= 0xdfff && at >= 2;
  return !isGroupAt(text, low ? at - 2 : at - 1);
}

// Adds the kinds of the candidates that begin with the group at `start`: the group, then the
// groups joined to it one by one, each by exactly one separator, while at most 34 long.
function addKindsFrom(text: string, start: number, found: Set<SensitiveKind>, socialSecurity: boolean): void {
  const n = text.length;
  let shapes = CARD | NIR | IBAN;
  let length = 0;
  let before = 0;
  let candidate = '';
  for (let at = start; ; ) {
    const end = groupEnd(text, at);
    if (length + end - at > MAX_CANDIDATE) return;
    for (let k = at; k < end && shapes !== 0; k++) {
      const c = text.charCodeAt(k);
      shapes = grow(shapes, length++, c, before);
      before = c;
    }
    if (shapes === 0) return;
    candidate += text.slice(at, end);
    if (length >= MIN_CANDIDATE) {
      const kind = kindOf(candidate, shapes);
      if (kind && (socialSecurity || kind !== 'social-security')) found.add(kind);
    }
    if (end + 1 >= n || !isSeparator(text.charCodeAt(end)) || !isGroupAt(text, end + 1)) return;
    at = end + 1;
  }
}

// Every candidate holds a digit among its first three characters (a card or a NIR begins with
// one, an IBAN has two after its two letters), which lies at most four places after the
// candidate's start, at the start of a run of digits. So only the groups beginning up to four
// places before a run of digits are tried: the text is crossed by the engine's own search for
// digits, not character by character.
const DIGIT = /[0-9]/g;
const REACH = 4;

/**
 * The kinds found in the text, in the order of SENSITIVE_KINDS. Runs are groups of letters and
 * digits joined by single separators; every sequence of consecutive groups of a run, joined
 * without separators, of 13 to 34 characters is a candidate. `socialSecurity` false leaves NIRs
 * out (an MSSanté account carries them by right).
 */
export function findSensitiveData(text: string, socialSecurity = true): SensitiveKind[] {
  const wanted = socialSecurity ? 3 : 2;
  const found = new Set<SensitiveKind>();
  const n = text.length;
  let tried = -1;
  for (let i = 0; i < n && found.size < wanted; ) {
    DIGIT.lastIndex = i;
    if (!DIGIT.test(text)) break;
    const run = DIGIT.lastIndex - 1;
    for (let s = Math.max(run - REACH, tried + 1); s <= run; s++) {
      if (groupStartsAt(text, s)) addKindsFrom(text, s, found, socialSecurity);
    }
    tried = run;
    // On past the run of digits: its other places begin no group.
    i = run + 1;
    while (i < n && isDigit(text.charCodeAt(i))) i++;
  }
  return SENSITIVE_KINDS.filter((k) => found.has(k));
}

/**
 * `findSensitiveData` over a long text searched again after small edits. No candidate runs across
 * a line feed, so the text is searched in runs of whole lines, and the kinds of each run are kept
 * for the next search, which searches only the runs it does not find among them. A run ends after
 * a line picked by its own length and last character (about one in sixteen) or after 64 lines, so
 * that an edit changes the runs around it only.
 */
export function createLineSearch(): (text: string, socialSecurity: boolean) => SensitiveKind[] {
  const known = [new Map<string, number>(), new Map<string, number>()];
  return (text, socialSecurity) => {
    const before = known[socialSecurity ? 1 : 0]!;
    const next = new Map<string, number>();
    let found = 0;
    const search = (run: string): void => {
      let kinds = next.get(run) ?? before.get(run);
      if (kinds === undefined) {
        kinds = 0;
        for (const kind of findSensitiveData(run, socialSecurity)) kinds |= 1 << SENSITIVE_KINDS.indexOf(kind);
      }
      next.set(run, kinds);
      found |= kinds;
    };
    let start = 0;
    let lines = 0;
    for (let end = text.indexOf('\n'); end !== -1; end = text.indexOf('\n', end + 1)) {
      const length = end - (text.lastIndexOf('\n', end - 1) + 1);
      if (++lines < 64 && (length * 31 + text.charCodeAt(end - 1)) % 16 !== 0) continue;
      search(text.slice(start, end));
      start = end + 1;
      lines = 0;
    }
    search(text.slice(start));
    known[socialSecurity ? 1 : 0] = next;
    return SENSITIVE_KINDS.filter((_, i) => found & (1 << i));
  };
}
