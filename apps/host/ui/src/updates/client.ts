// The update client: the release feed read through the agent (a malformed one counts as none),
// the checks the frame asks for, and the update controller that drives the shell's update
// commands and refuses versions that the feed halted, revoked or does not offer here.
import type { AgentCall } from '../agent/call';
import { createModelStore } from '../core/store';
import { updateChannel } from '../settings/normalise';
import type { SettingsService } from '../settings/service';
import { readFeed, type ReleaseFeed, type ReleaseStatus } from './feed';
import { findRelease, isBelowMinimum, offeredTo } from './offers';
import { installSeed } from './platform';
import { APP_VERSION } from './version';

export type ShellCommand = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export type UpdateStatus = 'idle' | 'checking' | 'ready' | 'error';

export interface UpdateState {
  status: UpdateStatus;
  version?: string;
  /** "flatpak", "apt" or "rpm" when a package manager manages the installation. */
  managedBy?: string;
}

export interface UpdateController {
  readonly currentVersion: string;
  readonly configured: true;
  /** True when this controller may install (a shell without a package manager in charge). */
  canInstall(): boolean;
  getState(): UpdateState;
  subscribe(listener: (state: UpdateState) => void): () => void;
  check(): Promise<void>;
  /** Installs the pending version and restarts; fails with the shell's text. */
  install(): Promise<void>;
  refreshPending(): Promise<void>;
}

export interface UpdateClient {
  isBelowMinimumSupported(): Promise<boolean>;
  releaseStatus(version: string): Promise<ReleaseStatus | undefined>;
  offered(version: string): Promise<boolean>;
  allowed(version: string): Promise<boolean>;
  /** The feed as validated, or null. */
  feed(): Promise<ReleaseFeed | null>;
  controller: UpdateController;
}

export interface UpdateClientDeps {
  call: AgentCall | undefined;
  /** The shell's commands; undefined outside the shell. */
  invoke: ShellCommand | undefined;
  settings: Pick<SettingsService, 'getSettings' | 'updateSettings'>;
  currentVersion?: string;
  random?: (n: number) => Uint8Array;
}

const defaultRandom = (n: number): Uint8Array => globalThis.crypto.getRandomValues(new Uint8Array(n));

export function createUpdateClient(deps: UpdateClientDeps): UpdateClient {
  const current = deps.currentVersion ?? APP_VERSION;
  const feed = async (): Promise<ReleaseFeed | null> => {
    if (!deps.call) return null;
    try {
      return readFeed(await deps.call('releaseFeed', {}));
    } catch {
      return null;
    }
  };
  const offered = async (version: string): Promise<boolean> => {
    const f = await feed();
    if (!f || !findRelease(f, version)) return true;
    const settings = await deps.settings.getSettings();
    const seed = await installSeed(deps.settings, deps.random ?? defaultRandom);
    return offeredTo(f, version, current, updateChannel(settings['updates']?.['channel']), seed);
  };
  const releaseStatus = async (version: string): Promise<ReleaseStatus | undefined> => {
    const f = await feed();
    return f ? findRelease(f, version)?.status : undefined;
  };
  const allowed = async (version: string): Promise<boolean> => {
    const status = await releaseStatus(version).catch(() => undefined);
    if (status === 'halted' || status === 'revoked') return false;
    return offered(version).catch(() => true);
  };

  const store = createModelStore<UpdateState>({ status: 'idle' });
  const set = (patch: Partial<UpdateState>): void => {
    const next: UpdateState = { ...store.get(), ...patch };
    if (patch.status !== undefined && patch.status !== 'ready') delete next.version;
    store.set(next);
  };
  const pendingVersion = async (): Promise<string | null> => {
    try {
      const v = await deps.invoke?.('pending_update_version');
      return typeof v === 'string' && v !== '' ? v : null;
    } catch {
      return null;
    }
  };
  const controller: UpdateController = {
    currentVersion: current,
    configured: true,
    canInstall: () => deps.invoke !== undefined && store.get().managedBy === undefined,
    getState: store.get,
    subscribe: store.subscribe,
    async check() {
      set({ status: 'checking' });
      try {
        const answer = (await deps.invoke?.('check_update_now')) as { status?: unknown; version?: unknown } | null | undefined;
        const version = answer?.status === 'ready' && typeof answer.version === 'string' ? answer.version : null;
        if (version !== null && (await allowed(version))) set({ status: 'ready', version });
        else set({ status: 'idle' });
      } catch {
        set({ status: 'error' });
      }
    },
    async install() {
      const pending = await pendingVersion();
      // A version halted or revoked after its download is never installed.
      if (pending !== null && !(await allowed(pending))) {
        set({ status: 'idle' });
        return;
      }
      await deps.invoke?.('restart_now');
    },
    async refreshPending() {
      const pending = await pendingVersion();
      if (pending !== null && store.get().status !== 'ready' && (await allowed(pending))) set({ status: 'ready', version: pending });
    },
  };
  void (async () => {
    try {
      const managed = await deps.invoke?.('update_managed_by');
      if (typeof managed === 'string' && managed !== '') set({ managedBy: managed });
    } catch {
      // Not reported: the installation counts as ours.
    }
  })();

  return {
    isBelowMinimumSupported: async () => {
      const f = await feed();
      return f !== null && isBelowMinimum(f, current);
    },
    releaseStatus,
    offered,
    allowed,
    feed,
    controller,
  };
}
