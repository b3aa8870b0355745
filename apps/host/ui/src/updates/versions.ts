// Release versions: "major.minor.patch", an optional pre-release after "-", build metadata after
// "+" ignored; ordered as semantic versions.

export interface Version {
  major: number;
  minor: number;
  patch: number;
  pre: string[];
}

export class InvalidVersionError extends Error {
  override readonly name = 'InvalidVersionError';
  constructor(readonly value: string) {
    super(`Version invalide (attendu major.minor.patch) : "${value}"`);
  }
}

const CORE = /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?$/;

export function parseVersion(text: string): Version {
  const m = CORE.exec(text.split('+', 1)[0]!);
  if (!m) throw new InvalidVersionError(text);
  return { major: Number(m[1]), minor: Number(m[2]), patch: Number(m[3]), pre: m[4] ? m[4].split('.') : [] };
}

export function isVersion(text: unknown): text is string {
  if (typeof text !== 'string') return false;
  try {
    parseVersion(text);
    return true;
  } catch {
    return false;
  }
}

const NUMERIC = /^\d+$/;

function compareIdentifiers(a: string, b: string): number {
  const an = NUMERIC.test(a);
  const bn = NUMERIC.test(b);
  if (an && bn) return Math.sign(Number(a) - Number(b));
  if (an !== bn) return an ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Negative, zero or positive as `a` ranks below, with or above `b`. Throws InvalidVersionError. */
export function compareVersions(a: string, b: string): number {
  const x = parseVersion(a);
  const y = parseVersion(b);
  for (const k of ['major', 'minor', 'patch'] as const) if (x[k] !== y[k]) return Math.sign(x[k] - y[k]);
  // A release ranks above its pre-releases.
  if (x.pre.length === 0 || y.pre.length === 0) return Math.sign(y.pre.length - x.pre.length);
  for (let i = 0; i < Math.min(x.pre.length, y.pre.length); i += 1) {
    const d = compareIdentifiers(x.pre[i]!, y.pre[i]!);
    if (d !== 0) return d;
  }
  return Math.sign(x.pre.length - y.pre.length);
}
