// The maker-account section of the settings: the inventory of mailboxes across devices (one
// operation at a time), the mailboxes received from another device that wait for their password,
// password synchronisation with its one-time recovery key, and device linking with its 2 s poll.
// The synchronisation, encryption and pairing are the agent's; this only calls its methods.
import { connectOnce } from '../../agent/adapters/account-connection';
import { AWAITING_CREDENTIALS_REF, releaseSecret } from '../../agent/secrets';
import type { IssuerLine } from '../../agent/signin/config';
import type { SessionInfo } from '../../frame/session-banner';
import type { AccountEntry } from '../../settings/accounts';
import type { SectionFactory } from '../../settings/panel/registry';
import { connectionErrorKind } from '../model/connection-errors';
import { testResultKey } from '../wizard/texts';
import { reloadRules } from '../detail/section';
import { makerSectionView } from './view';

export const CODE_SHOWN_MS = 120_000;
export const PAIRING_POLL_MS = 2_000;

export interface IncomingRequest {
  id: string;
  label: string;
  createdAt: string;
  claimed: boolean;
  code: string;
}

export interface MakerState {
  session: SessionInfo | null;
  /** The identity server in force, or the installation's refusal; null when the page was not told. */
  issuer: IssuerLine | null;
  inventory: { state: string; lastSyncAt?: string; needsCredentials: string[]; conflicts: { accountId: string; reason: string }[] } | null;
  inventoryBusy: boolean;
  inventoryError: string | null;
  code: string | null;
  awaiting: Record<string, { pending: boolean; messageKey?: string }>;
  credentials: { state: string; lastSyncAt?: string; error?: string } | null;
  credentialsBusy: boolean;
  credentialsError: string | null;
  /** Shown once, until "J'ai noté la clé"; never written anywhere. */
  recoveryKey: string | null;
  outgoing: { state: string; code?: string } | null;
  outgoingError: string | null;
  incoming: IncomingRequest[];
}

const rec = (v: unknown): Record<string, unknown> => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/** A pairing code as shown: the first three characters, a blank, the last three. */
export function groupedCode(code: string): string {
  const c = code.replace(/\s+/gu, '');
  return c.length === 6 ? `${c.slice(0, 3)} ${c.slice(3)}` : c;
}

export function readIncoming(answer: unknown): IncomingRequest[] {
  return (Array.isArray(answer) ? answer : []).map(rec).filter((r) => typeof r['id'] === 'string').map((r) => ({
    id: r['id'] as string,
    label: text(r['label']),
    createdAt: text(r['createdAt']),
    claimed: r['claimed'] === true,
    code: text(r['code']),
  }));
}

export function isAwaiting(entry: AccountEntry): boolean {
  const auth = rec(entry.account['auth']);
  return auth['passwordSecretRef'] === AWAITING_CREDENTIALS_REF || auth['tokenSecretRef'] === AWAITING_CREDENTIALS_REF;
}

export const makerSection: SectionFactory = (api) => {
  const { client } = api.deps;
  const call = client.agent();
  const session = (api.deps.services?.['session'] as SessionInfo | null | undefined) ?? null;
  const after = api.deps.after ?? ((ms: number, fn: () => void) => {
    const t = setTimeout(fn, ms);
    return () => clearTimeout(t);
  });
  const state: MakerState = {
    session,
    issuer: (api.deps.services?.['issuer'] as IssuerLine | null | undefined) ?? null,
    inventory: null,
    inventoryBusy: false,
    inventoryError: null,
    code: null,
    awaiting: {},
    credentials: null,
    credentialsBusy: false,
    credentialsError: null,
    recoveryKey: null,
    outgoing: null,
    outgoingError: null,
    incoming: [],
  };
  let hideCode: () => void = () => undefined;
  let cancelPoll: () => void = () => undefined;
  let stopped = false;
  const redraw = () => api.redraw();

  const readInventory = async (): Promise<void> => {
    if (!call) return;
    try {
      const s = rec(await call('inventoryStatus', {}));
      state.inventory = {
        state: text(s['state']),
        ...(typeof s['lastSyncAt'] === 'string' ? { lastSyncAt: s['lastSyncAt'] } : {}),
        needsCredentials: (Array.isArray(s['needsCredentials']) ? s['needsCredentials'] : []).map((n) => text(rec(n)['accountId'])).filter(Boolean),
        conflicts: (Array.isArray(s['conflicts']) ? s['conflicts'] : []).map(rec).map((c) => ({ accountId: text(c['accountId']), reason: text(c['reason']) })),
      };
    } catch {
      // The last status stays.
    }
  };
  const readCredentials = async (): Promise<void> => {
    if (!call) return;
    try {
      const s = rec(await call('credentialSyncLiveStatus', {}));
      state.credentials = { state: text(s['state']), ...(typeof s['lastSyncAt'] === 'string' ? { lastSyncAt: s['lastSyncAt'] } : {}), ...(typeof s['error'] === 'string' && s['error'] ? { error: s['error'] } : {}) };
    } catch {
      // The last status stays.
    }
  };

  // Device linking: poll every 2 s while a request of ours waits or incoming requests exist.
  const poll = async (): Promise<void> => {
    if (!call || stopped) return;
    const before = JSON.stringify([state.outgoing, state.incoming]);
    const waiting = state.outgoing?.state === 'waiting' || state.outgoing?.state === 'confirm';
    if (waiting) {
      try {
        const o = rec(await call('devicePairingPoll', {}));
        state.outgoing = { state: text(o['state']), ...(typeof o['code'] === 'string' ? { code: o['code'] } : {}) };
        if (state.outgoing.state === 'linked') await Promise.all([readInventory(), readCredentials()]);
      } catch {
        // The next poll tries again.
      }
    }
    try {
      state.incoming = readIncoming(await call('devicePairingIncoming', {}));
    } catch {
      // The list stays.
    }
    if (JSON.stringify([state.outgoing, state.incoming]) !== before || state.outgoing?.state === 'linked') redraw();
    schedulePoll();
  };
  const schedulePoll = (): void => {
    cancelPoll();
    cancelPoll = () => undefined;
    const waiting = state.outgoing?.state === 'waiting' || state.outgoing?.state === 'confirm';
    if (!stopped && (waiting || state.incoming.length > 0)) cancelPoll = after(PAIRING_POLL_MS, () => void poll());
  };

  const inventoryOp = async (run: () => Promise<void>, failureKey = 'settings.inventory.failed'): Promise<void> => {
    if (!call || state.inventoryBusy) return;
    state.inventoryBusy = true;
    state.inventoryError = null;
    redraw();
    try {
      await run();
    } catch {
      state.inventoryError = failureKey;
    }
    await readInventory();
    state.inventoryBusy = false;
    redraw();
  };
  const credentialsOp = async (run: () => Promise<void>, failureKey = 'settings.credentials.failed'): Promise<void> => {
    if (!call || state.credentialsBusy) return;
    state.credentialsBusy = true;
    state.credentialsError = null;
    redraw();
    try {
      await run();
    } catch {
      state.credentialsError = failureKey;
    }
    await Promise.all([readCredentials(), readInventory()]);
    state.credentialsBusy = false;
    redraw();
  };

  /** Opens an awaiting account: the typed password is tested before it replaces the marker. */
  const unlock = async (accountId: string, password: string): Promise<void> => {
    if (!call || state.awaiting[accountId]?.pending || password === '') return;
    const entry = client.settings.listAccounts().find((e) => e.account.id === accountId);
    if (!entry) return;
    state.awaiting = { ...state.awaiting, [accountId]: { pending: true } };
    redraw();
    const a = entry.account as Record<string, unknown>;
    const auth = rec(a['auth']);
    const email = text(a['email']);
    const username = text(auth['username']) || email;
    let ref: string | undefined;
    let messageKey: string | undefined;
    try {
      ref = await client.secrets.setSecret(password);
      const credentials = { kind: 'password', username, passwordSecretRef: ref };
      let ok: boolean;
      let kind = 'unknown';
      if (a['protocol'] === 'ews') {
        const out = await client.connectionTests.testEws({ credentials, ewsUrl: text(a['ewsUrl']), ...(a['sharedMailbox'] ? { ewsSharedMailbox: email } : {}) });
        ok = out.ok;
        kind = out.errorKind ?? 'unknown';
      } else {
        const request = { credentials, endpoints: rec(a['endpoints']), tls: rec(a['tls']) };
        const incoming = a['protocol'] === 'pop3' ? await client.connectionTests.testPop3(request) : await client.connectionTests.testImap(request);
        ok = incoming.ok;
        kind = incoming.errorKind ?? 'unknown';
        if (ok) {
          const smtp = await client.connectionTests.testSmtp(request);
          ok = smtp.ok;
          kind = smtp.errorKind ?? 'unknown';
        }
      }
      if (!ok) messageKey = testResultKey(kind, { wizardKind: 'imap', microsoft: false, appPasswordPreset: null });
      else {
        const current = client.settings.listAccounts().find((e) => e.account.id === accountId);
        if (!current || !isAwaiting(current)) messageKey = 'settings.inventory.accountChanged';
        else {
          const next = { ...current.account, auth: { ...rec(current.account['auth']), passwordSecretRef: ref } };
          await client.settings.replaceAccount(next);
          ref = undefined;
          await connectOnce(client.connections, call, next as never).catch(() => undefined);
        }
      }
    } catch (error) {
      messageKey = testResultKey(connectionErrorKind(error), { wizardKind: 'imap', microsoft: false, appPasswordPreset: null });
    }
    // A refused password's secret is deleted; the account keeps waiting.
    if (ref) await releaseSecret(client.secrets, ref, async () => ({ accounts: client.settings.listAccounts() as never, settings: await client.settings.getSettings() }));
    state.awaiting = { ...state.awaiting, [accountId]: { pending: false, ...(messageKey ? { messageKey } : {}) } };
    if (!messageKey) {
      reloadRules(api, accountId);
      api.deps.hooks.openSettingsSection('accounts');
    }
    redraw();
  };

  return {
    id: 'brelloc',
    view: (ctx) => makerSectionView(ctx.texts, state, client.settings.listAccounts().filter(isAwaiting), call !== undefined),
    async load() {
      if (!call || !session) return;
      await Promise.all([readInventory(), readCredentials()]);
      try {
        state.incoming = readIncoming(await call('devicePairingIncoming', {}));
      } catch {
        state.incoming = [];
      }
      schedulePoll();
    },
    actions: {
      'settings.inventory.enable': () => inventoryOp(async () => void (await call!('inventoryEnable', {}))),
      'settings.inventory.disable': () => inventoryOp(async () => void (await call!('inventoryDisable', {}))),
      'settings.inventory.syncNow': () => inventoryOp(async () => void (await call!('inventorySyncNow', {}))),
      'settings.inventory.code': () =>
        inventoryOp(async () => {
          const code = await call!('inventoryPairingCode', {});
          hideCode();
          state.code = typeof code === 'string' ? code : null;
          hideCode = after(CODE_SHOWN_MS, () => {
            state.code = null;
            redraw();
          });
        }),
      'settings.inventory.pair': (form) => {
        const code = String(form.getFormFieldValue('code') ?? '').trim();
        if (!code) return;
        return inventoryOp(async () => void (await call!('inventoryPair', { code })), 'settings.inventory.pairInvalid');
      },
      'settings.inventory.request': async () => {
        if (!call) return;
        state.outgoingError = null;
        try {
          const o = rec(await call('devicePairingRequest', {}));
          state.outgoing = { state: text(o['state']) || 'waiting', ...(typeof o['code'] === 'string' ? { code: o['code'] } : {}) };
        } catch {
          state.outgoingError = 'settings.inventory.requestFailed';
        }
        redraw();
        schedulePoll();
      },
      'settings.inventory.requestCancel': async () => {
        await call?.('devicePairingCancel', {}).catch(() => undefined);
        state.outgoing = null;
        redraw();
        schedulePoll();
      },
      'settings.inventory.claim': async (el) => {
        await call?.('devicePairingClaim', { id: el.getAttribute('data-pairing-id') ?? '' }).catch(() => undefined);
        await poll();
      },
      'settings.inventory.approve': async (el) => {
        await call?.('devicePairingApprove', { id: el.getAttribute('data-pairing-id') ?? '' }).catch(() => undefined);
        await poll();
      },
      'settings.inventory.refuse': async (el) => {
        await call?.('devicePairingRefuse', { id: el.getAttribute('data-pairing-id') ?? '' }).catch(() => undefined);
        await poll();
      },
      'settings.inventory.unlock': (form) => unlock(form.getAttribute('data-account-id') ?? '', String(form.getFormFieldValue('password') ?? '')),
      'settings.credentials.enable': () =>
        credentialsOp(async () => {
          const answer = rec(await call!('credentialSyncLiveEnable', { confirm: true }));
          state.recoveryKey = typeof answer['recoveryKey'] === 'string' ? answer['recoveryKey'] : null;
        }),
      'settings.credentials.disable': () =>
        credentialsOp(async () => {
          state.recoveryKey = null;
          await call!('credentialSyncLiveDisable', {});
        }),
      'settings.credentials.recoveryDone': () => {
        state.recoveryKey = null;
        redraw();
      },
      'settings.credentials.restore': (form) => {
        const recoveryKey = String(form.getFormFieldValue('recoveryKey') ?? '').trim();
        if (!recoveryKey) return;
        return credentialsOp(async () => void (await call!('credentialSyncLiveRestore', { recoveryKey })), 'settings.credentials.restoreFailed');
      },
    },
    operations: {
      refreshPairing: () => poll(),
      requestPairing: async () => {
        if (!call) return;
        try {
          const o = rec(await call('devicePairingRequest', {}));
          state.outgoing = { state: text(o['state']) || 'waiting' };
        } catch {
          state.outgoingError = 'settings.inventory.requestFailed';
        }
        redraw();
        schedulePoll();
      },
    },
    stop() {
      stopped = true;
      hideCode();
      cancelPoll();
      state.recoveryKey = null;
    },
  };
};
