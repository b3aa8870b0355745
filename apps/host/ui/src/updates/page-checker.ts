// The page's own feed checker, for builds that configure a feed address and trusted keys; this
// build configures none, so it stays idle. It fetches the feed without following redirects,
// checks its structure, its key, its Ed25519 signature over the canonical text and that it is
// newer than the last one accepted.
import type { SettingsService } from '../settings/service';
import { readFeed, type ReleaseFeed } from './feed';
import { canonicalWithout, verifyEd25519 } from './signature';

export interface FeedCheckerConfig {
  feedUrl: string;
  /** Key id to raw Ed25519 public key (Base64). */
  trustedKeys: Readonly<Record<string, string>>;
}

/** The configuration compiled into this build: none. */
export const FEED_CHECKER_CONFIG: FeedCheckerConfig | null = null;

export type FeedOutcome =
  | { ok: true; feed: ReleaseFeed }
  | { ok: false; reason: 'unreachable' | 'malformed' | 'unknown-key' | 'bad-signature' | 'replayed'; message?: string };

export function feedCheckerActive(config: FeedCheckerConfig | null): config is FeedCheckerConfig {
  return config !== null && config.feedUrl.startsWith('https://') && Object.keys(config.trustedKeys).length > 0;
}

/** One check of the configured feed. */
export async function checkFeed(
  config: FeedCheckerConfig,
  deps: { fetch: typeof fetch; crypto: Crypto; settings: Pick<SettingsService, 'getSettings' | 'updateSettings'> },
): Promise<FeedOutcome> {
  let body: unknown;
  try {
    const response = await deps.fetch(config.feedUrl, { redirect: 'error', headers: { 'cache-control': 'no-cache' } });
    if (!response.ok) return { ok: false, reason: 'unreachable', message: `Flux de mise à jour indisponible (HTTP ${response.status}).` };
    body = await response.json();
  } catch {
    return { ok: false, reason: 'unreachable' };
  }
  const feed = readFeed(body);
  if (!feed) return { ok: false, reason: 'malformed' };
  const key = config.trustedKeys[feed.signature.keyId];
  if (key === undefined || feed.signature.algorithm !== 'Ed25519') return { ok: false, reason: 'unknown-key' };
  if (!(await verifyEd25519(deps.crypto, key, feed.signature.signature, canonicalWithout(body as Record<string, unknown>, 'signature')))) {
    return { ok: false, reason: 'bad-signature' };
  }
  const last = (await deps.settings.getSettings())['updates']?.['lastAcceptedGeneratedAt'];
  if (typeof last === 'string' && Date.parse(feed.generatedAt) <= Date.parse(last)) return { ok: false, reason: 'replayed' };
  await deps.settings.updateSettings({ updates: { lastAcceptedGeneratedAt: feed.generatedAt } });
  return { ok: true, feed };
}
