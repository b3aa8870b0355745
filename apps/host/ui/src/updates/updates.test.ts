// The release client: feed validation texts, version order, buckets against an FNV-1a written in
// Python, offers and deltas, the controller refusing halted versions, and the signed canonical text.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { createSettingsService } from '../settings/service';
import { createUpdateClient } from './client';
import { validateFeed, type ReleaseFeed } from './feed';
import { addonOffers, addonUpdates, computeOffer, fnv1a32, offeredTo, rolloutBucket } from './offers';
import { platformKey } from './platform';
import { canonicalJson, canonicalWithout, verifyEd25519 } from './signature';
import { APP_VERSION } from './version';
import { compareVersions } from './versions';

const SHA = 'a'.repeat(64);
const artefact = (extra: Record<string, unknown> = {}) => ({ url: 'https://maj.invalid/p.tar', signature: 'sig', sha256: SHA, size: 10, ...extra });
const release = (version: string, extra: Record<string, unknown> = {}) => ({
  version, channel: 'stable', status: 'active', rolloutPercent: 100, notes: `notes ${version}`, pubDate: '2026-12-01T00:00:00Z',
  platforms: { 'linux-x86_64': artefact() }, ...extra,
});
const feed = (extra: Record<string, unknown> = {}) => ({
  schemaVersion: 1, product: 'quillane', generatedAt: '2026-12-10T10:00:00Z', minimumSupportedVersion: '0.1.0',
  releases: [], addons: [], signature: { algorithm: 'Ed25519', keyId: 'k1', signature: 'c2ln' }, ...extra,
});
const message = (value: unknown): string => {
  try {
    validateFeed(value);
    return 'valide';
  } catch (e) {
    return (e as Error).message;
  }
};

describe('feed validation', () => {
  const P = 'Flux de mise à jour invalide : ';
  it.each([
    ['not an object', [], 'doit être un objet'],
    ['schema', feed({ schemaVersion: 2 }), '"schemaVersion" non pris en charge'],
    ['product', feed({ product: '' }), '"product" requis'],
    ['generatedAt', feed({ generatedAt: 'hier' }), '"generatedAt" doit être une date ISO 8601'],
    ['minimum not a string', feed({ minimumSupportedVersion: 1 }), '"minimumSupportedVersion" doit être une version'],
    ['minimum unparsable', feed({ minimumSupportedVersion: '1.2' }), '"minimumSupportedVersion" n\'est pas une version valide : "1.2"'],
    ['releases', feed({ releases: {} }), '"releases" doit être une liste'],
    ['addons', feed({ addons: null }), '"addons" doit être une liste'],
    ['unsigned', feed({ signature: { algorithm: 'RSA', keyId: 'k', signature: 'x' } }), '"signature" Ed25519 requise — jamais de flux non signé'],
    ['entry', feed({ releases: [7] }), 'releases[0] doit être un objet'],
    ['duplicate', feed({ releases: [release('1.0.0'), release('1.0.0+2')] }), 'releases[1].version en double'],
    ['bad version', feed({ releases: [release('1.0')] }), 'releases[0].version n\'est pas une version valide : "1.0"'],
    ['channel', feed({ releases: [release('1.0.0', { channel: 'nightly' })] }), 'releases[0].channel doit être "stable" ou "beta"'],
    ['status', feed({ releases: [release('1.0.0', { status: 'paused' })] }), 'releases[0].status inconnu'],
    ['rollout', feed({ releases: [release('1.0.0', { rolloutPercent: 50.5 })] }), 'releases[0].rolloutPercent doit être un entier de 0 à 100'],
    ['notes', feed({ releases: [release('1.0.0', { notes: null })] }), 'releases[0].notes doit être une chaîne'],
    ['pubDate', feed({ releases: [release('1.0.0', { pubDate: '12/01/2026' })] }), 'releases[0].pubDate doit être une date ISO 8601'],
    ['platforms', feed({ releases: [release('1.0.0', { platforms: {} })] }), 'releases[0].platforms doit contenir au moins une plateforme'],
    ['url', feed({ releases: [release('1.0.0', { platforms: { 'linux-x86_64': artefact({ url: 'http://x' }) } })] }), 'releases[0].platforms["linux-x86_64"].url doit être une URL https://'],
    ['signature', feed({ releases: [release('1.0.0', { platforms: { 'linux-x86_64': artefact({ signature: '' }) } })] }), 'releases[0].platforms["linux-x86_64"].signature est requise — jamais d\'artefact non signé'],
    ['sha256', feed({ releases: [release('1.0.0', { platforms: { 'linux-x86_64': artefact({ sha256: SHA.toUpperCase() }) } })] }), 'releases[0].platforms["linux-x86_64"].sha256 doit être un SHA-256 hexadécimal'],
    ['size', feed({ releases: [release('1.0.0', { platforms: { 'linux-x86_64': artefact({ size: 0 }) } })] }), 'releases[0].platforms["linux-x86_64"].size doit être un entier positif'],
    ['deltas', feed({ releases: [release('1.0.0', { platforms: { 'linux-x86_64': artefact({ deltas: {} }) } })] }), 'releases[0].platforms["linux-x86_64"].deltas doit être une liste'],
    ['delta size', feed({ releases: [release('1.0.0', { platforms: { 'linux-x86_64': artefact({ deltas: [artefact({ fromVersion: '0.9.0' }), artefact({ fromVersion: '0.9.1', size: -1 })] }) } })] }), 'releases[0].platforms["linux-x86_64"].deltas[1].size doit être un entier positif'],
    ['addon id', feed({ addons: [{ addonId: '' }] }), 'addons[0].addonId requis'],
    ['addon duplicate', feed({ addons: [1, 2].map(() => ({ addonId: 'fac', version: '1.0.0', minHostVersion: '0.1.0', channel: 'stable', status: 'active', rolloutPercent: 10, url: 'https://a', sha256: SHA, size: 3 })) }), 'addons[1] en double (fac@1.0.0)'],
    ['good', feed({ releases: [release('1.0.0')] }), null],
  ])('%s', (_what, value, detail) => expect(message(value)).toBe(detail === null ? 'valide' : P + detail));
});

describe('versions, buckets and offers', () => {
  it('orders versions', () => {
    const pairs: [string, string, number][] = [
      ['1.2.3-beta.2', '1.2.3', -1], ['1.2.3-beta.2', '1.2.3-beta.1', 1], ['1.2.3-beta.10', '1.2.3-beta.9', 1], ['1.2.3+7', '1.2.3', 0],
      ['1.2.3-alpha', '1.2.3-1', 1], ['1.2.3-alpha', '1.2.3-alpha.1', -1], ['0.10.0', '0.9.9', 1],
    ];
    expect(pairs.map(([a, b]) => compareVersions(a, b))).toEqual(pairs.map(([, , d]) => d));
    expect(() => compareVersions('1.2', '1.2.0')).toThrow('Version invalide (attendu major.minor.patch) : "1.2"');
  });

  it('computes the buckets that an FNV-1a written in Python computes', () => {
    const texts = ['seed|app@1.0.0', '0123456789abcdef0123456789abcdef|app@0.2.0', 'é|😀', '', 'seed|fac@2.0.0-beta.1'];
    const script = 'import json,sys\nout=[]\nfor t in json.load(sys.stdin):\n  h=2166136261\n  for ch in t:\n    h=((h^ord(ch))*16777619)&0xffffffff\n  out.append(h)\nprint(json.dumps(out))';
    const python = JSON.parse(execFileSync('python3', ['-c', script], { input: JSON.stringify(texts), encoding: 'utf8' })) as number[];
    expect(texts.map(fnv1a32)).toEqual(python);
    expect(rolloutBucket('seed', 'app@1.0.0')).toBe(python[0]! % 100);
  });

  const F = validateFeed(feed({
    minimumSupportedVersion: '0.1.0',
    releases: [
      release('0.2.0', { platforms: { 'linux-x86_64': artefact({ deltas: [artefact({ fromVersion: '0.1.205', url: 'https://maj.invalid/delta' })] }) } }),
      release('0.3.0-beta.1', { channel: 'beta' }),
      release('0.4.0', { rolloutPercent: 0 }),
      release('0.5.0', { status: 'halted' }),
    ],
  })) as ReleaseFeed;
  const input = { current: '0.1.205', channel: 'stable' as const, platform: 'linux-x86_64', seed: 'graine' };

  it('offers the highest eligible release, with the delta from exactly this version', () => {
    expect(computeOffer(F, input)).toMatchObject({ version: '0.2.0', delta: true, mandatory: false, download: { url: 'https://maj.invalid/delta' } });
    expect(computeOffer(F, { ...input, current: '0.1.204' })).toMatchObject({ version: '0.2.0', delta: false, download: { url: 'https://maj.invalid/p.tar' } });
    expect(computeOffer(F, { ...input, channel: 'beta' })?.version).toBe('0.3.0-beta.1');
    expect(computeOffer(F, { ...input, failedVersions: ['0.2.0'] })).toBeNull();
    expect(computeOffer(F, { ...input, platform: 'windows-x86_64' })).toBeNull();
  });

  it('offers a 0 % rollout only to an installation below the minimum', () => {
    expect(offeredTo(F, '0.4.0', '0.1.205', 'stable', 'graine')).toBe(false);
    const below = { ...F, minimumSupportedVersion: '0.2.0' };
    expect(offeredTo(below, '0.4.0', '0.1.205', 'stable', 'graine')).toBe(true);
    expect(computeOffer(below, input)).toMatchObject({ version: '0.2.0', mandatory: true });
    expect(offeredTo(F, '9.9.9', '0.1.205', 'stable', 'graine')).toBe(true);
    expect(offeredTo(null, '0.4.0', '0.1.205', 'stable', 'graine')).toBe(true);
  });

  it('lists add-on updates, revocations and offers', () => {
    const entry = (addonId: string, version: string, extra: Record<string, unknown> = {}) => ({ addonId, version, minHostVersion: '0.1.0', channel: 'stable', status: 'active', rolloutPercent: 100, url: 'https://a', sha256: SHA, size: 3, ...extra });
    const f = validateFeed(feed({ addons: [entry('fac', '1.0.0', { status: 'revoked' }), entry('fac', '1.1.0'), entry('fac', '2.0.0', { minHostVersion: '9.0.0' }), entry('dig', '0.5.0'), entry('dig', '0.6.0')] }));
    const at = { installed: { fac: '1.0.0' }, hostVersion: '0.1.205', channel: 'stable' as const, seed: 's' };
    expect(addonUpdates(f, at)).toEqual({ revoked: ['fac'], updates: [{ addonId: 'fac', fromVersion: '1.0.0', version: '1.1.0', url: 'https://a', sha256: SHA, size: 3 }] });
    expect(addonOffers(f, at).map((e) => `${e.addonId}@${e.version}`)).toEqual(['dig@0.6.0']);
  });

  it('reads the platform key and keeps the build version with package.json', () => {
    expect([platformKey('Mozilla/5.0 (X11; Linux x86_64) AppleWebKit'), platformKey('Mozilla/5.0 (X11; Linux aarch64)'), platformKey('Windows NT 10.0; ARM64'), platformKey('Macintosh; Intel Mac OS X')])
      .toEqual(['linux-x86_64', 'linux-aarch64', 'windows-aarch64', 'darwin-x86_64']);
    expect(APP_VERSION).toBe(JSON.parse(readFileSync(resolve(__dirname, '../../../../../package.json'), 'utf8')).version);
  });
});

describe('the update controller', () => {
  function rig(pending: string | null, feedValue: unknown) {
    const commands: string[] = [];
    const invoke = async (command: string) => {
      commands.push(command);
      if (command === 'pending_update_version') return pending;
      if (command === 'check_update_now') return { status: 'ready', version: pending };
      if (command === 'update_managed_by') return null;
      return null;
    };
    const call = async (method: string) => (method === 'releaseFeed' ? feedValue : null);
    return { commands, client: createUpdateClient({ call, invoke, settings: createSettingsService(undefined), currentVersion: '0.1.205' }) };
  }

  it('never installs a pending version halted after its download, and shows idle', async () => {
    const { client, commands } = rig('0.5.0', feed({ releases: [release('0.5.0', { status: 'halted' })] }));
    await client.controller.refreshPending();
    expect(client.controller.getState().status).toBe('idle');
    await client.controller.install();
    expect(commands).not.toContain('restart_now');
    await client.controller.check();
    expect(client.controller.getState().status).toBe('idle');
  });

  it('installs an allowed version; a malformed feed counts as none', async () => {
    const { client, commands } = rig('0.5.0', { schemaVersion: 'x' });
    await client.controller.refreshPending();
    expect(client.controller.getState()).toMatchObject({ status: 'ready', version: '0.5.0' });
    await client.controller.install();
    expect(commands).toContain('restart_now');
    expect(await client.isBelowMinimumSupported()).toBe(false);
  });
});

describe('signed canonical text', () => {
  it('sorts keys at every depth and verifies Ed25519 over the text without the signature', async () => {
    expect(canonicalJson({ b: [3, { z: 1, a: null }], a: 'é', c: { y: true, x: 1.5 } })).toBe('{"a":"é","b":[3,{"a":null,"z":1}],"c":{"x":1.5,"y":true}}');
    const c = globalThis.crypto;
    const pair = (await c.subtle.generateKey({ name: 'Ed25519' }, true, ['sign', 'verify'])) as CryptoKeyPair;
    const raw = Buffer.from(await c.subtle.exportKey('raw', pair.publicKey)).toString('base64');
    const doc = { releases: [], product: 'q', signature: { keyId: 'k' } };
    const text = canonicalWithout(doc, 'signature');
    const sig = Buffer.from(await c.subtle.sign({ name: 'Ed25519' }, pair.privateKey, new TextEncoder().encode(text))).toString('base64');
    expect(await verifyEd25519(c, raw, sig, text)).toBe(true);
    expect(await verifyEd25519(c, raw, sig, text.replace('"q"', '"r"'))).toBe(false);
    expect(await verifyEd25519(c, 'AAAA', sig, text)).toBe(false);
  });
});
