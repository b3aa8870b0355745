// The app lock: a layer over the page that hides #app (inert) until the unlock code is typed.
//
// The page locks when the lock is created (every launch starts locked), when the idle check finds
// no activity for the chosen delay, and on request. While locked, the lock keeps the verifier it
// locked with: settings that meanwhile lose the lock, cannot be read or hold a bad verifier never
// unlock it; only the code does. Failed attempts are throttled through the record in
// localStorage, so a reload keeps the wait. Main thread only.
import type { Texts } from '../../frame/texts-type';
import type { KeyValueStorage } from '../../socle/storage';
import { createViewHost } from '../../view';
import { webCrypto } from '../crypto';
import { APP_LOCK_IDLE_MINUTES } from '../policy';
import { unlockFormView, type UnlockFormState } from './lock-view';
import { readRetries, waitAfterFailures, writeRetries } from './retries';
import { codeMatches } from './verifier';

export const IDLE_CHECK_MS = 10_000;
const ACTIVITY = ['pointerdown', 'pointermove', 'keydown', 'wheel', 'touchstart'] as const;
const KEYS = ['keydown', 'keyup', 'keypress'] as const;

/** The lock setting as read: none when absent; anything else present is a lock (a bad one never unlocks). */
export interface LockSetting {
  verifier: unknown;
  idleMinutes: number;
}

export function readLockSetting(value: unknown): LockSetting | null {
  if (value === undefined || value === null) return null;
  const v = typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  const idle = APP_LOCK_IDLE_MINUTES.includes(v['idleMinutes'] as 5) ? (v['idleMinutes'] as number) : 5;
  return { verifier: v['verifier'] ?? null, idleMinutes: idle };
}

export interface AppLockDeps {
  /** The element hidden while locked (#app). */
  app: HTMLElement;
  texts: () => Texts;
  storage: KeyValueStorage | null | undefined;
  /** The `security.appLock` value at creation. */
  setting: unknown;
  now?: () => number;
  crypto?: () => Crypto;
  /** The idle check's timer; answers its cancel. */
  every?: (ms: number, fn: () => void) => () => void;
  after?: (ms: number, fn: () => void) => () => void;
}

export interface AppLock {
  /** Locks now when a lock is configured; answers whether the page is locked. */
  lock(): boolean;
  /** Runs the idle check, then answers whether the page is locked. */
  isLocked(): boolean;
  /** The lock setting after every settings change (kept aside while locked). */
  setSetting(value: unknown): void;
  /** Settles once the running unlock check has ended (for tests). */
  settled(): Promise<void>;
  stop(): void;
}

export function createAppLock(deps: AppLockDeps): AppLock {
  const { app } = deps;
  const doc = app.ownerDocument;
  const view = doc.defaultView!;
  const now = deps.now ?? (() => Date.now());
  const every = deps.every ?? ((ms, fn) => {
    const t = view.setInterval(fn, ms);
    return () => view.clearInterval(t);
  });
  const after = deps.after ?? ((ms, fn) => {
    const t = view.setTimeout(fn, ms);
    return () => view.clearTimeout(t);
  });
  let setting = readLockSetting(deps.setting);
  let lockedWith: LockSetting | null = null;
  let lastActivity = now();
  let form: UnlockFormState = { pending: false, wrong: false, waitSeconds: 0 };
  let running: Promise<void> = Promise.resolve();
  let cancelWaitEnd: () => void = () => undefined;
  let focusBefore: Element | null = null;

  const layer = doc.createElement('div');
  layer.setAttribute('data-role', 'app-lock-layer');
  layer.className = 'settings-lock-layer';
  layer.hidden = true;
  doc.body.append(layer);
  const host = createViewHost(layer);

  const codeField = (): HTMLInputElement | null => layer.querySelector('input[name="code"]');
  const waitLeft = (): number => Math.max(0, Math.ceil((readRetries(deps.storage).blockedUntil - now()) / 1000));
  const draw = (): void => {
    form = { ...form, waitSeconds: waitLeft() };
    host.render(unlockFormView(deps.texts(), form));
    cancelWaitEnd();
    if (form.waitSeconds > 0) {
      cancelWaitEnd = after(form.waitSeconds * 1000, () => {
        draw();
        codeField()?.focus();
      });
    }
  };

  const locked = (): boolean => lockedWith !== null;
  const doLock = (): boolean => {
    if (locked()) return true;
    if (!setting) return false;
    lockedWith = setting;
    focusBefore = doc.activeElement;
    if (doc.activeElement instanceof HTMLElement) doc.activeElement.blur();
    app.setAttribute('data-app-locked', '');
    app.inert = true;
    form = { pending: false, wrong: false, waitSeconds: 0 };
    layer.hidden = false;
    draw();
    codeField()?.focus();
    return true;
  };
  const unlock = (): void => {
    lockedWith = null;
    writeRetries(deps.storage, { failures: 0, blockedUntil: 0 });
    cancelWaitEnd();
    layer.hidden = true;
    host.render('');
    app.removeAttribute('data-app-locked');
    app.inert = false;
    lastActivity = now();
    if (focusBefore instanceof HTMLElement && focusBefore.isConnected && app.contains(focusBefore)) focusBefore.focus();
    focusBefore = null;
  };
  const idleCheck = (): void => {
    if (locked() || !setting) return;
    if (now() - lastActivity >= setting.idleMinutes * 60_000) doLock();
  };

  const submit = async (): Promise<void> => {
    const field = codeField();
    if (!locked() || form.pending || !field) return;
    const code = field.value;
    if (waitLeft() > 0) {
      draw();
      return;
    }
    form = { ...form, pending: true };
    draw();
    let ok = false;
    try {
      ok = await codeMatches((deps.crypto ?? (() => webCrypto(view)))(), code, lockedWith!.verifier);
    } catch {
      ok = false;
    }
    if (ok) {
      form = { pending: false, wrong: false, waitSeconds: 0 };
      unlock();
      return;
    }
    const failures = readRetries(deps.storage).failures + 1;
    writeRetries(deps.storage, { failures, blockedUntil: now() + waitAfterFailures(failures) * 1000 });
    form = { pending: false, wrong: true, waitSeconds: 0 };
    draw();
    const next = codeField();
    if (next) {
      next.value = '';
      if (!next.disabled) next.focus();
    }
  };
  const onSubmit = (event: Event): void => {
    event.preventDefault();
    running = running.then(submit, submit);
  };
  layer.addEventListener('submit', onSubmit);

  // Activity, seen before anything else on the page; while locked, keys go no further.
  const onActivity = (): void => {
    idleCheck();
    if (!locked()) lastActivity = now();
  };
  const onKey = (event: Event): void => {
    if (!locked()) return;
    event.stopPropagation();
    const target = event.target;
    if (!(target instanceof Node) || !layer.contains(target)) event.preventDefault();
  };
  const onVisibility = (): void => idleCheck();
  for (const type of ACTIVITY) view.addEventListener(type, onActivity, { capture: true, passive: true });
  for (const type of KEYS) view.addEventListener(type, onKey, { capture: true });
  doc.addEventListener('visibilitychange', onVisibility);
  const stopIdle = every(IDLE_CHECK_MS, idleCheck);

  doLock();

  return {
    lock: doLock,
    isLocked() {
      idleCheck();
      return locked();
    },
    setSetting(value) {
      setting = readLockSetting(value);
    },
    settled: () => running,
    stop() {
      stopIdle();
      cancelWaitEnd();
      for (const type of ACTIVITY) view.removeEventListener(type, onActivity, { capture: true });
      for (const type of KEYS) view.removeEventListener(type, onKey, { capture: true });
      doc.removeEventListener('visibilitychange', onVisibility);
      layer.removeEventListener('submit', onSubmit);
      host.dispose();
      layer.remove();
    },
  };
}
