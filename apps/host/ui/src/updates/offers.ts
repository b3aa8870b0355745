// Who is offered what: the rollout bucket (32-bit FNV-1a over code points), eligibility by
// channel and bucket, the offer for this installation, whether a version may be installed, and
// the add-on updates and offers the add-on catalogue reads.
import type { AddonEntry, Artefact, Channel, Release, ReleaseFeed } from './feed';
import { compareVersions } from './versions';

/**
 * FNV-1a, 32 bits, over the text's code points (each XORed in whole). Math.imul keeps the
 * multiplication exact modulo 2^32 and `>>> 0` keeps the value unsigned: a plain `*` loses bits
 * past 2^53 and gives wrong buckets.
 */
export function fnv1a32(text: string): number {
  let hash = 2166136261;
  for (const ch of text) {
    hash ^= ch.codePointAt(0)!;
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

export function rolloutBucket(seed: string, subject: string): number {
  return fnv1a32(`${seed}|${subject}`) % 100;
}

interface Rolled {
  channel: Channel;
  status: string;
  rolloutPercent: number;
}

export function eligible(entry: Rolled, channel: Channel, seed: string, subject: string): boolean {
  return entry.status === 'active' && (channel === 'beta' || entry.channel === 'stable') && rolloutBucket(seed, subject) < entry.rolloutPercent;
}

const above = (a: string, b: string): boolean => compareVersions(a, b) > 0;

export function findRelease(feed: ReleaseFeed, version: string): Release | undefined {
  return feed.releases.find((r) => compareVersions(r.version, version) === 0);
}

export function isBelowMinimum(feed: ReleaseFeed, current: string): boolean {
  return above(feed.minimumSupportedVersion, current);
}

export interface Offer {
  version: string;
  notes: string;
  pubDate: string;
  download: Artefact;
  delta: boolean;
  mandatory: boolean;
}

export interface OfferInput {
  current: string;
  channel: Channel;
  platform: string;
  seed: string;
  failedVersions?: readonly string[];
}

/** The release offered to this installation, or null. */
export function computeOffer(feed: ReleaseFeed, input: OfferInput): Offer | null {
  const revoked = feed.releases.some((r) => r.status === 'revoked' && compareVersions(r.version, input.current) === 0);
  const mandatory = revoked || isBelowMinimum(feed, input.current);
  const failed = input.failedVersions ?? [];
  const candidates = feed.releases.filter((r) =>
    above(r.version, input.current)
    && !failed.some((f) => compareVersions(f, r.version) === 0)
    && r.platforms[input.platform] !== undefined
    && eligible(r, input.channel, input.seed, `app@${r.version}`));
  if (candidates.length === 0) return null;
  const best = candidates.reduce((a, b) => (above(b.version, a.version) ? b : a));
  const artefact = best.platforms[input.platform]!;
  const delta = artefact.deltas?.find((d) => d.fromVersion === input.current);
  const { url, signature, sha256, size } = delta ?? artefact;
  return { version: best.version, notes: best.notes, pubDate: best.pubDate, download: { url, signature, sha256, size }, delta: delta !== undefined, mandatory };
}

/**
 * Whether version v is offered to this installation: yes without a feed or without a release v;
 * otherwise its eligibility, taking it as fully rolled out when the running version is below the
 * minimum or revoked.
 */
export function offeredTo(feed: ReleaseFeed | null, v: string, current: string, channel: Channel, seed: string): boolean {
  const release = feed ? findRelease(feed, v) : undefined;
  if (!feed || !release) return true;
  const currentRevoked = feed.releases.some((r) => r.status === 'revoked' && compareVersions(r.version, current) === 0);
  const rolled = isBelowMinimum(feed, current) || currentRevoked ? { ...release, rolloutPercent: 100 } : release;
  return eligible(rolled, channel, seed, `app@${v}`);
}

export interface AddonUpdate {
  addonId: string;
  fromVersion: string;
  version: string;
  url: string;
  sha256: string;
  size: number;
}

export interface AddonInput {
  installed: Readonly<Record<string, string>>;
  hostVersion: string;
  channel: Channel;
  seed: string;
}

const addonEligible = (e: AddonEntry, input: AddonInput): boolean =>
  compareVersions(e.minHostVersion, input.hostVersion) <= 0 && eligible(e, input.channel, input.seed, `${e.addonId}@${e.version}`);

/** For each installed add-on: revoked or not, and its update when one is eligible. */
export function addonUpdates(feed: ReleaseFeed, input: AddonInput): { revoked: string[]; updates: AddonUpdate[] } {
  const revoked: string[] = [];
  const updates: AddonUpdate[] = [];
  for (const [addonId, version] of Object.entries(input.installed)) {
    const entries = feed.addons.filter((e) => e.addonId === addonId);
    if (entries.some((e) => e.status === 'revoked' && compareVersions(e.version, version) === 0)) revoked.push(addonId);
    const newer = entries.filter((e) => above(e.version, version) && addonEligible(e, input));
    if (newer.length === 0) continue;
    const best = newer.reduce((a, b) => (above(b.version, a.version) ? b : a));
    updates.push({ addonId, fromVersion: version, version: best.version, url: best.url, sha256: best.sha256, size: best.size });
  }
  return { revoked, updates };
}

/** Add-ons not installed that may be offered: per id, the highest eligible version. */
export function addonOffers(feed: ReleaseFeed, input: AddonInput): AddonEntry[] {
  const best = new Map<string, AddonEntry>();
  for (const e of feed.addons) {
    if (Object.prototype.hasOwnProperty.call(input.installed, e.addonId) || !addonEligible(e, input)) continue;
    const held = best.get(e.addonId);
    if (!held || above(e.version, held.version)) best.set(e.addonId, e);
  }
  return [...best.values()];
}
