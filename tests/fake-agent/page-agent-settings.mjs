// Settings, updates and diagnostics methods of the fake agent.
//
// Script members (under "page"):
//   "releaseFeed":   a feed object, or one of the scenario names below (default: no feed, the call fails)
//                      "current"         one active release, the running one (0.1.205)
//                      "newer"           0.1.206 active for everyone on stable
//                      "halted-newer"    0.1.206 halted
//                      "below-minimum"   minimum 0.2.0, release 0.2.0 at 0 % rollout
//                      "malformed"       a feed without its signature
//   "offlineCache":  the answer of cleanOfflineCache (default {messages: 0, freedBytes: 0})
//   "betaStatus":    the answer of betaDiagnosticsStatus (default "ok")
// fakeState shows "probes": the texts betaInterfaceProbes received, in order.

class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
const SHA = 'ab'.repeat(32);

function release(version, extra = {}) {
  return {
    version, channel: 'stable', status: 'active', rolloutPercent: 100, notes: `Version ${version}`, pubDate: '2026-12-01T08:00:00Z',
    platforms: { 'linux-x86_64': { url: `https://maj.invalid/quillane-${version}.tar.gz`, signature: 'c2lnbmF0dXJl', sha256: SHA, size: 1024 } },
    ...extra,
  };
}

function feed(extra = {}) {
  return {
    schemaVersion: 1, product: 'quillane-desktop', generatedAt: '2026-12-18T08:00:00Z', minimumSupportedVersion: '0.1.0',
    releases: [release('0.1.205')], addons: [], signature: { algorithm: 'Ed25519', keyId: 'essai', signature: 'c2lnbmF0dXJl' }, ...extra,
  };
}

export const FEED_SCENARIOS = {
  current: () => feed(),
  newer: () => feed({ releases: [release('0.1.205'), release('0.1.206')] }),
  'halted-newer': () => feed({ releases: [release('0.1.205'), release('0.1.206', { status: 'halted' })] }),
  'below-minimum': () => feed({ minimumSupportedVersion: '0.2.0', releases: [release('0.2.0', { rolloutPercent: 0 })] }),
  malformed: () => {
    const { signature: _none, ...rest } = feed();
    return rest;
  },
};

/** The handlers of the settings area's methods over their own seeded state. */
export function settingsHandlers(seed) {
  const state = { probes: [] };
  const feedOf = () => {
    const f = seed.releaseFeed;
    if (f === undefined || f === null) throw new Refusal('aucun flux de mise à jour');
    if (typeof f === 'string') {
      if (!(f in FEED_SCENARIOS)) throw new Refusal(`scénario de flux inconnu : ${f}`);
      return FEED_SCENARIOS[f]();
    }
    return clone(f);
  };
  return {
    Refusal,
    state,
    handlers: {
      releaseFeed: feedOf,
      cleanOfflineCache: ({ keepDays }) => {
        if (typeof keepDays !== 'number') throw new Refusal('keepDays attendu');
        return clone(seed.offlineCache) ?? { messages: 0, freedBytes: 0 };
      },
      betaInterfaceProbes: ({ text }) => {
        state.probes.push(String(text ?? ''));
        return null;
      },
      betaDiagnosticsStatus: () => seed.betaStatus ?? 'ok',
    },
  };
}
