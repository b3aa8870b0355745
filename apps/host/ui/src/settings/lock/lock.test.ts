// @vitest-environment happy-dom
// The app lock: its verifier against Python's PBKDF2, the failed-attempt record, and the lock
// layer over #app (start locked, throttle kept across a reload, the verifier kept while locked,
// the idle delay).
import { execFileSync } from 'node:child_process';
import { resolve } from 'node:path';
import { webcrypto } from 'node:crypto';
import { afterEach, describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import { PBKDF2_ITERATIONS } from '../crypto';
import { createAppLock, readLockSetting, type AppLock } from './app-lock';
import { readRetries, RETRIES_KEY, waitAfterFailures } from './retries';
import { codeMatches, codeProblem, createVerifier } from './verifier';

const ORACLE = resolve(__dirname, '../../../../../../tests/python/settings_crypto_oracle.py');
const c = webcrypto as unknown as Crypto;
const locale = createAppLocaleStore();
const texts = () => ({ locale: 'fr', t: locale.t, plural: locale.plural });

describe('the verifier', { timeout: 60_000 }, () => {
  it('derives what Python derives, and matches only its own code', async () => {
    const v = await createVerifier(c, 'co\u0065\u0301ur-42');
    expect([v.algorithm, v.iterations]).toEqual(['PBKDF2-SHA-256', 600_000]);
    expect(execFileSync('python3', [ORACLE, 'verifier', 'coéur-42', v.salt, String(v.iterations)], { encoding: 'utf8' })).toBe(v.hash);
    expect(await codeMatches(c, 'coéur-42', v)).toBe(true);
    expect(await codeMatches(c, 'coéur-43', v)).toBe(false);
  });

  it.each([
    ['another algorithm', { algorithm: 'PBKDF2-SHA-1' }],
    ['too few iterations', { iterations: 100_000 }],
    ['too many iterations', { iterations: 6_000_001 }],
    ['a hash cut short', { hash: 'AAAA' }],
    ['no salt', { salt: 1 }],
  ])('never matches with %s', async (_what, change) => {
    const v = { ...(await createVerifier(c, 'bonjour')), ...change };
    expect(await codeMatches(c, 'bonjour', v)).toBe(false);
  });

  it('asks 6 code points after NFC and an identical confirmation', () => {
    expect([codeProblem('abcde', 'abcde'), codeProblem('e\u0301e\u0301e\u0301', 'e\u0301e\u0301e\u0301'), codeProblem('abcdef', 'abcdeg'), codeProblem('abcdef', 'abcdef')]).toEqual(['too-short', 'too-short', 'mismatch', null]);
  });
});

describe('the failed-attempt record', () => {
  it.each([
    [null, { failures: 0, blockedUntil: 0 }],
    ['{', { failures: 0, blockedUntil: 0 }],
    ['{"failures":-2,"blockedUntil":"x"}', { failures: 0, blockedUntil: 0 }],
    ['{"failures":6,"blockedUntil":1700}', { failures: 6, blockedUntil: 1700 }],
  ])('reads %s', (text, retries) => {
    expect(readRetries({ getItem: () => text, setItem: () => undefined })).toEqual(retries);
  });

  it('waits 0 s before the fifth failure, then 30 s doubling up to 900 s', () => {
    expect([1, 4, 5, 6, 7, 8, 9, 10, 40].map(waitAfterFailures)).toEqual([0, 0, 30, 60, 120, 240, 480, 900, 900]);
  });
});

describe('the lock layer', { timeout: 60_000 }, () => {
  let lock: AppLock | null = null;
  afterEach(() => lock?.stop());

  function page() {
    document.body.innerHTML = '<div id="app"><button id="inbox">Boîte</button></div>';
    const values = new Map<string, string>();
    const storage = { getItem: (k: string) => values.get(k) ?? null, setItem: (k: string, v: string) => void values.set(k, v) };
    let clock = 1_000_000;
    const idle: (() => void)[] = [];
    return {
      app: document.getElementById('app')!,
      storage,
      values,
      now: () => clock,
      advance: (ms: number) => void (clock += ms),
      idle,
      make: (setting: unknown) =>
        (lock = createAppLock({ app: document.getElementById('app')!, texts, storage, setting, now: () => clock, crypto: () => c, every: (_ms, fn) => (idle.push(fn), () => undefined), after: () => () => undefined })),
    };
  }
  const field = () => document.querySelector<HTMLInputElement>('[data-role="app-lock-layer"] input[name="code"]')!;
  const submitCode = async (l: AppLock, code: string) => {
    field().value = code;
    document.querySelector('[data-role="app-lock-layer"] form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    await Promise.resolve();
    await l.settled();
  };
  const error = () => document.querySelector('[data-role="app-lock-error"]')!.textContent;

  it('starts locked with the code field focused, and keeps keys away from the page', async () => {
    const p = page();
    const l = p.make({ verifier: await createVerifier(c, 'secret-1'), idleMinutes: 5 });
    expect([p.app.inert, p.app.hasAttribute('data-app-locked'), document.activeElement === field()]).toEqual([true, true, true]);
    let reached = false;
    p.app.addEventListener('keydown', () => (reached = true));
    const key = new KeyboardEvent('keydown', { key: 'a', bubbles: true, cancelable: true });
    document.getElementById('inbox')!.dispatchEvent(key);
    expect([reached, key.defaultPrevented]).toEqual([false, true]);
    await submitCode(l, 'secret-1');
    expect([p.app.inert, p.app.hasAttribute('data-app-locked'), l.isLocked()]).toEqual([false, false, false]);
    expect(JSON.parse(p.values.get(RETRIES_KEY)!)).toEqual({ failures: 0, blockedUntil: 0 });
  });

  it('blocks for 30 s after five wrong codes, across a reload', async () => {
    const p = page();
    const setting = { verifier: await createVerifier(c, 'secret-1'), idleMinutes: 5 };
    const l = p.make(setting);
    for (let i = 0; i < 5; i += 1) await submitCode(l, `faux-${i}`);
    expect(JSON.parse(p.values.get(RETRIES_KEY)!)).toEqual({ failures: 5, blockedUntil: p.now() + 30_000 });
    expect(error()).toBe('Code incorrect. Trop d’essais : réessayez dans 30 s.');
    expect(field().disabled).toBe(true);
    l.stop();
    const reloaded = p.make(setting);
    p.advance(12_500);
    field().disabled = false;
    await submitCode(reloaded, 'secret-1');
    expect(reloaded.isLocked()).toBe(true);
    expect(error()).toBe('Trop d’essais : réessayez dans 18 s.');
    p.advance(18_000);
    await submitCode(reloaded, 'secret-1');
    expect(reloaded.isLocked()).toBe(false);
  });

  it('keeps the verifier it locked with: settings that lose the lock or break it never unlock', async () => {
    const p = page();
    const l = p.make({ verifier: await createVerifier(c, 'secret-1'), idleMinutes: 5 });
    l.setSetting(undefined);
    l.setSetting({ verifier: { algorithm: 'none' } });
    await submitCode(l, 'nimporte');
    expect(l.isLocked()).toBe(true);
    await submitCode(l, 'secret-1');
    expect(l.isLocked()).toBe(false);
    // Unlocked, the last setting read is the one in force: a broken value is still a lock.
    expect(l.lock()).toBe(true);
    expect(readLockSetting('garbage')).toEqual({ verifier: null, idleMinutes: 5 });
    expect(readLockSetting(null)).toBeNull();
  });

  it('locks between 60 and 70 s after the last activity with a 1-minute delay; activity while unlocked keeps it open', async () => {
    const p = page();
    const l = p.make({ verifier: await createVerifier(c, 'secret-1'), idleMinutes: 1 });
    await submitCode(l, 'secret-1');
    p.advance(50_000);
    window.dispatchEvent(new Event('pointermove'));
    p.advance(59_000);
    p.idle.forEach((fn) => fn());
    expect(l.isLocked()).toBe(false);
    p.advance(1_000);
    p.idle.forEach((fn) => fn());
    expect([p.app.inert, document.activeElement === field()]).toEqual([true, true]);
    window.dispatchEvent(new Event('pointermove'));
    expect(l.isLocked()).toBe(true);
  });
});

it('uses the iteration count it writes', () => expect(PBKDF2_ITERATIONS).toBe(600_000));
