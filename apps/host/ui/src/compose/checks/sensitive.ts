// Sensitive numbers in the text of a message: payment cards (Luhn), IBANs (mod 97) and French
// social security numbers (NIR, with the Corsican departments). Pure, and linear in the text: each
// candidate is at most 34 characters long.

export const SENSITIVE_KINDS = ['payment-card', 'iban', 'social-security'] as const;
export type SensitiveKind = (typeof SENSITIVE_KINDS)[number];

// A group is a run of letters and digits; a single one of these joins two groups into one run.
const SEPARATORS = new Set([' ', '\u00a0', '\u202f', '.', '-']);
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

function kindOf(candidate: string): SensitiveKind | null {
  const n = candidate.length;
  if (n === 15 && nirValid(candidate)) return 'social-security';
  if (n <= 19 && /^[2-6]\d+$/.test(candidate) && luhnValid(candidate)) return 'payment-card';
  if (n >= 15 && ibanValid(candidate)) return 'iban';
  return null;
}

/**
 * The kinds found in the text, in the order of SENSITIVE_KINDS. Runs are groups of letters and
 * digits joined by single separators; every sequence of consecutive groups of a run, joined
 * without separators, of 13 to 34 characters is a candidate. `socialSecurity` false leaves NIRs
 * out (an MSSanté account carries them by right).
 */
export function findSensitiveData(text: string, socialSecurity = true): SensitiveKind[] {
  const wanted = socialSecurity ? 3 : 2;
  const found = new Set<SensitiveKind>();
  // The groups of the current run.
  let run: string[] = [];
  const testRun = (): void => {
    for (let start = 0; start < run.length && found.size < wanted; start++) {
      let candidate = '';
      for (let end = start; end < run.length; end++) {
        candidate += run[end]!;
        if (candidate.length > MAX_CANDIDATE) break;
        // Every kind starts with a digit, or (an IBAN) with two letters and a digit: once the first
        // three characters are known and fit neither, no longer candidate from here can.
        if (candidate.length >= 3 && !isDigit(candidate.charCodeAt(0)) && !isDigit(candidate.charCodeAt(2))) break;
        if (candidate.length < MIN_CANDIDATE) continue;
        const kind = kindOf(candidate);
        if (kind && (socialSecurity || kind !== 'social-security')) found.add(kind);
      }
    }
    run = [];
  };
  // Groups and the stretches between them: a stretch of exactly one separator joins two groups,
  // anything else ends the run of groups.
  const n = text.length;
  let i = 0;
  while (i < n && found.size < wanted) {
    let j = i;
    const group = isGroupChar(text.codePointAt(i)!);
    while (j < n) {
      const cp = text.codePointAt(j)!;
      if (isGroupChar(cp) !== group) break;
      j += cp > 0xffff ? 2 : 1;
    }
    if (group) run.push(text.slice(i, j));
    else if (j - i !== 1 || !SEPARATORS.has(text[i]!)) testRun();
    i = j;
  }
  testRun();
  return SENSITIVE_KINDS.filter((k) => found.has(k));
}
