// The frame's own banners beside the mailbox's: unsupported version, update refused at exit and
// notifications paused. A controller without document; failures of its reads show nothing.
import type { ActionTable, Controller } from '../core/contract';
import { createModelStore } from '../core/store';
import { pauseRedrawDelay, presetEnd, readPause, type PauseState } from './pause';
import { readExitRefusals, type ExitRefusal, type UpdateChecks } from './update-banners';

export interface FrameBannerState {
  unsupported: boolean;
  exitRefused: ExitRefusal | null;
  pause: PauseState | null;
}

export interface FrameBannerDeps {
  /** The update client, when there is one: without it the unsupported-version banner stays hidden. */
  updates?: UpdateChecks | null;
  /** Runs a shell command (`update_exit_refusals`), or undefined outside the shell. */
  invoke?: ((command: string) => Promise<unknown>) | undefined;
  /**
   * Writes a notification settings patch. The banner follows the written pause through the
   * frame's settings subscription (setNotifications), not through this answer.
   */
  writeSettings(patch: { notifications: Record<string, unknown> }): Promise<unknown>;
  now?: () => Date;
  /** The timer of the pause banner's redraw; answers its cancel. */
  after?: (ms: number, fn: () => void) => () => void;
}

export interface FrameBanners extends Controller<FrameBannerState> {
  /** Asks the update client; a failure leaves the banner as it was. */
  checkUnsupported(): Promise<void>;
  /** Reads `update_exit_refusals`; a failed call shows nothing. */
  readExitRefusals(): Promise<void>;
  /** The notification settings last reported. */
  setNotifications(notifications: unknown): void;
  stop(): void;
}

const defaultAfter = (ms: number, fn: () => void): (() => void) => {
  const t = setTimeout(fn, ms);
  return () => clearTimeout(t);
};

export function createFrameBanners(deps: FrameBannerDeps): FrameBanners {
  const now = deps.now ?? (() => new Date());
  const after = deps.after ?? defaultAfter;
  const store = createModelStore<FrameBannerState>({ unsupported: false, exitRefused: null, pause: null });
  const set = (patch: Partial<FrameBannerState>): void => store.set({ ...store.get(), ...patch });
  let notifications: unknown = null;
  let cancelRedraw: () => void = () => undefined;
  // The pause is read again 500 ms after it ends, so the banner leaves on its own.
  const drawPause = (): void => {
    cancelRedraw();
    const at = now();
    const pause = readPause(notifications, at);
    set({ pause });
    cancelRedraw = pause ? after(pauseRedrawDelay(pause.until, at), drawPause) : () => undefined;
  };
  const setNotifications = (value: unknown): void => {
    notifications = value;
    drawPause();
  };
  // The saved record comes back through setNotifications: redrawing from the answer too would
  // draw the banner twice.
  const write = async (pausedUntil: string | undefined): Promise<void> => {
    await deps.writeSettings({ notifications: { pausedUntil } });
  };
  const actions: ActionTable = {
    'notifications-pause': async (el) => {
      const end = presetEnd(el.getAttribute('data-preset'), now());
      if (end) await write(end.toISOString());
    },
    'notifications-resume': () => write(undefined),
  };
  const checkUnsupported = async (): Promise<void> => {
    if (!deps.updates) return;
    try {
      const below = (await deps.updates.isBelowMinimumSupported()) === true;
      if (below !== store.get().unsupported) set({ unsupported: below });
    } catch {
      // A background check: the banner keeps what it showed.
    }
  };
  const readRefusals = async (): Promise<void> => {
    if (!deps.invoke) return;
    try {
      set({ exitRefused: readExitRefusals(await deps.invoke('update_exit_refusals')) });
    } catch {
      set({ exitRefused: null });
    }
  };
  return {
    getModel: store.get,
    subscribe: store.subscribe,
    actions,
    // At mount: both update banners once (the version check comes back every 15 min).
    load: async () => {
      await Promise.all([checkUnsupported(), readRefusals()]);
    },
    checkUnsupported,
    readExitRefusals: readRefusals,
    setNotifications,
    stop() {
      cancelRedraw();
    },
  };
}
