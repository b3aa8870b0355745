// The release feed as the agent hands it over: its structure checked rule by rule, any violation
// rejecting the whole feed with a French text that names the field or the entry's path.
import { isVersion } from './versions';

export type Channel = 'stable' | 'beta';
export type ReleaseStatus = 'active' | 'halted' | 'revoked';

export interface Artefact {
  url: string;
  signature: string;
  sha256: string;
  size: number;
}

export interface Delta extends Artefact {
  fromVersion: string;
}

export interface PlatformArtefact extends Artefact {
  deltas?: Delta[];
}

export interface Release {
  version: string;
  channel: Channel;
  status: ReleaseStatus;
  rolloutPercent: number;
  notes: string;
  pubDate: string;
  platforms: Record<string, PlatformArtefact>;
}

export interface AddonEntry {
  addonId: string;
  version: string;
  minHostVersion: string;
  channel: Channel;
  status: ReleaseStatus;
  rolloutPercent: number;
  url: string;
  sha256: string;
  size: number;
}

export interface ReleaseFeed {
  schemaVersion: 1;
  product: string;
  generatedAt: string;
  minimumSupportedVersion: string;
  releases: Release[];
  addons: AddonEntry[];
  signature: { algorithm: 'Ed25519'; keyId: string; signature: string };
}

export const INVALID_FEED = 'Flux de mise à jour invalide : ';

export class InvalidFeedError extends Error {
  override readonly name = 'InvalidFeedError';
  constructor(readonly detail: string) {
    super(INVALID_FEED + detail);
  }
}

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const ISO_DATE = /^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;

export function isIsoDate(v: unknown): v is string {
  return typeof v === 'string' && ISO_DATE.test(v) && Number.isFinite(Date.parse(v));
}

function fail(detail: string): never {
  throw new InvalidFeedError(detail);
}

function checkVersion(value: unknown, where: string): void {
  if (typeof value !== 'string') fail(`${where} doit être une version`);
  if (!isVersion(value)) fail(`${where} n'est pas une version valide : "${value}"`);
}

function checkRollout(entry: Obj, path: string): void {
  if (entry['channel'] !== 'stable' && entry['channel'] !== 'beta') fail(`${path}.channel doit être "stable" ou "beta"`);
  if (!['active', 'halted', 'revoked'].includes(entry['status'] as string)) fail(`${path}.status inconnu`);
  const p = entry['rolloutPercent'];
  if (typeof p !== 'number' || !Number.isInteger(p) || p < 0 || p > 100) fail(`${path}.rolloutPercent doit être un entier de 0 à 100`);
}

function checkFile(a: Obj, path: string, signed: boolean): void {
  if (typeof a['url'] !== 'string' || !a['url'].startsWith('https://')) fail(`${path}.url doit être une URL https://`);
  if (signed && (typeof a['signature'] !== 'string' || a['signature'] === '')) fail(`${path}.signature est requise — jamais d'artefact non signé`);
  if (typeof a['sha256'] !== 'string' || !/^[0-9a-f]{64}$/.test(a['sha256'])) fail(`${path}.sha256 doit être un SHA-256 hexadécimal`);
  const size = a['size'];
  if (typeof size !== 'number' || !Number.isSafeInteger(size) || size <= 0) fail(`${path}.size doit être un entier positif`);
}

function checkRelease(r: unknown, i: number, seen: Set<string>): void {
  const path = `releases[${i}]`;
  if (!isObject(r)) fail(`${path} doit être un objet`);
  checkVersion(r['version'], `${path}.version`);
  const canonical = String(r['version']).split('+', 1)[0]!;
  if (seen.has(canonical)) fail(`${path}.version en double`);
  seen.add(canonical);
  checkRollout(r, path);
  if (typeof r['notes'] !== 'string') fail(`${path}.notes doit être une chaîne`);
  if (!isIsoDate(r['pubDate'])) fail(`${path}.pubDate doit être une date ISO 8601`);
  const platforms = r['platforms'];
  if (!isObject(platforms) || Object.keys(platforms).length === 0) fail(`${path}.platforms doit contenir au moins une plateforme`);
  for (const [key, artefact] of Object.entries(platforms)) {
    const at = `${path}.platforms["${key}"]`;
    if (!isObject(artefact)) fail(`${at} doit être un objet`);
    checkFile(artefact, at, true);
    if (artefact['deltas'] === undefined) continue;
    if (!Array.isArray(artefact['deltas'])) fail(`${at}.deltas doit être une liste`);
    artefact['deltas'].forEach((d, j) => {
      const dp = `${at}.deltas[${j}]`;
      if (!isObject(d)) fail(`${dp} doit être un objet`);
      checkFile(d, dp, true);
      checkVersion(d['fromVersion'], `${dp}.fromVersion`);
    });
  }
}

function checkAddon(a: unknown, i: number, seen: Set<string>): void {
  const path = `addons[${i}]`;
  if (!isObject(a)) fail(`${path} doit être un objet`);
  if (typeof a['addonId'] !== 'string' || a['addonId'] === '') fail(`${path}.addonId requis`);
  checkVersion(a['version'], `${path}.version`);
  checkVersion(a['minHostVersion'], `${path}.minHostVersion`);
  const key = `${a['addonId']}@${String(a['version'])}`;
  if (seen.has(key)) fail(`${path} en double (${key})`);
  seen.add(key);
  checkRollout(a, path);
  checkFile(a, path, false);
}

/** The feed, checked; throws InvalidFeedError with the first violation. */
export function validateFeed(feed: unknown): ReleaseFeed {
  if (!isObject(feed)) fail('doit être un objet');
  if (feed['schemaVersion'] !== 1) fail('"schemaVersion" non pris en charge');
  if (typeof feed['product'] !== 'string' || feed['product'] === '') fail('"product" requis');
  if (!isIsoDate(feed['generatedAt'])) fail('"generatedAt" doit être une date ISO 8601');
  checkVersion(feed['minimumSupportedVersion'], '"minimumSupportedVersion"');
  if (!Array.isArray(feed['releases'])) fail('"releases" doit être une liste');
  if (!Array.isArray(feed['addons'])) fail('"addons" doit être une liste');
  const s = feed['signature'];
  if (!isObject(s) || s['algorithm'] !== 'Ed25519' || typeof s['keyId'] !== 'string' || typeof s['signature'] !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(s['signature']) || s['signature'] === '') {
    fail('"signature" Ed25519 requise — jamais de flux non signé');
  }
  const versions = new Set<string>();
  feed['releases'].forEach((r, i) => checkRelease(r, i, versions));
  const addons = new Set<string>();
  feed['addons'].forEach((a, i) => checkAddon(a, i, addons));
  return feed as unknown as ReleaseFeed;
}

/** The feed, or null when it is absent or malformed (a malformed feed counts as none). */
export function readFeed(value: unknown): ReleaseFeed | null {
  try {
    return validateFeed(value);
  } catch {
    return null;
  }
}
