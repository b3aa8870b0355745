// The accounts section of the settings: the list in display order (moved by buttons or dragged),
// the chosen account's detail (state, POP3 fetch, unified inbox, identity and sending, special
// folders, vacation responder) and its removal. Every change is written through the settings
// service, which keeps the registry as it was when the write fails; the section then shows the
// settings' error. Secrets of a removed account are released through the shared check.
import { disconnect } from '../../agent/adapters/account-connection';
import { createOAuthSignIn } from '../../agent/adapters/oauth';
import { releaseSecret } from '../../agent/secrets';
import type { Pop3RelayStatus } from '../../agent/mail-types';
import type { Published } from '../../frame/published';
import type { Texts } from '../../frame/texts-type';
import type { AccountEntry } from '../../settings/accounts';
import type { SectionApi, SectionFactory } from '../../settings/panel/registry';
import { accountSecretRefs } from '../model/account';
import type { AccountSetup } from '../setup/controller';
import { identityFromForm, type IdentityErrors } from './identity';
import { identityDefaults } from '../../settings/signatures/model';
import { MeetingResponseWrongAccountError, requestMeetingResponse, withdrawMeetingResponse, type MeetingDeps, type MeetingStatus } from './meeting';
import { readVacation, readVacationAnswer, type VacationState } from './vacation';
import { accountsSectionView } from './view';

export const SPECIAL_USES = ['sent', 'drafts', 'trash', 'junk', 'archive'] as const;

export interface AccountsSectionState {
  selected: string | null;
  vacation: Readonly<Record<string, VacationState>>;
  identityErrors: IdentityErrors | null;
  pop3: Readonly<Record<string, Pop3RelayStatus>>;
  meeting: { accountId: string; status: MeetingStatus } | null;
  /** The OAuth providers offered, read once at load. */
  oauthProviders: readonly string[];
}

/** Asks the rules section to read an account's rules again; nothing when there is none. */
export function reloadRules(api: SectionApi, accountId: string): void {
  try {
    void Promise.resolve(api.operation('reloadRules', accountId)).catch(() => undefined);
  } catch {
    // The rules keep what they showed; the next change reads them again.
  }
}

export const accountsSection: SectionFactory = (api) => {
  const { client } = api.deps;
  const services = api.deps.services ?? {};
  const setup = services['accountSetup'] as AccountSetup | undefined;
  const pop3Relay = services['pop3Relay'] as Published<Readonly<Record<string, Pop3RelayStatus>>> | undefined;
  const vacationService = client.services?.vacationResponder;
  const state: AccountsSectionState = { selected: null, vacation: {}, identityErrors: null, pop3: pop3Relay?.get() ?? {}, meeting: null, oauthProviders: [] };
  // The texts of the last draw: the sign-in's return page is written in the interface language.
  let lastTexts: Texts | undefined;
  const call = client.agent();
  const oauth = call ? createOAuthSignIn(call) : undefined;
  const holders = async () => ({ accounts: client.settings.listAccounts() as never, settings: await client.settings.getSettings() });
  const meetingDeps = (): MeetingDeps | undefined =>
    call && oauth
      ? {
          call,
          oauth,
          current: (id) => client.settings.listAccounts().find((e) => e.account.id === id),
          replace: (account) => client.settings.replaceAccount(account),
          release: async (ref) => void (await releaseSecret(client.secrets, ref, holders)),
          returnPage: () => ({ title: lastTexts?.t('settings.accounts.oauth.returnPage.title') ?? '', message: lastTexts?.t('settings.accounts.oauth.returnPage.message') ?? '' }),
        }
      : undefined;
  const meetingOp = async (accountId: string, busy: MeetingStatus, run: (d: MeetingDeps) => Promise<void>, failed: (e: unknown) => MeetingStatus): Promise<void> => {
    const d = meetingDeps();
    if (!d || state.meeting?.status === 'pending' || state.meeting?.status === 'withdrawing') return;
    state.meeting = { accountId, status: busy };
    api.redraw();
    try {
      await run(d);
      state.meeting = null;
    } catch (e) {
      state.meeting = { accountId, status: failed(e) };
    }
    reloadRules(api, accountId);
    api.deps.hooks.openSettingsSection('accounts');
    api.redraw();
  };
  const stopPop3 = pop3Relay?.subscribe((all) => {
    state.pop3 = all;
    api.redraw();
  });

  const accounts = (): AccountEntry[] => client.settings.listAccounts();
  const selectedEntry = (): AccountEntry | undefined => {
    const list = accounts();
    return list.find((e) => e.account.id === state.selected) ?? list[0];
  };
  /**
   * Writes a registry change of one account; a failure marks the section failed. Either way that
   * account's rules are read again (a failed write may have changed part of it) and the section
   * stays shown.
   */
  const change = async (accountId: string, run: () => Promise<unknown>): Promise<boolean> => {
    let ok = true;
    try {
      await run();
    } catch {
      ok = false;
      api.fail('accounts');
    }
    reloadRules(api, accountId);
    api.deps.hooks.openSettingsSection('accounts');
    api.redraw();
    return ok;
  };
  const move = (id: string, to: number): Promise<boolean> | undefined => {
    const ids = accounts().map((e) => e.account.id);
    const from = ids.indexOf(id);
    if (from < 0 || to < 0 || to >= ids.length || to === from) return undefined;
    ids.splice(to, 0, ...ids.splice(from, 1));
    return change(id, () => client.settings.reorderAccounts(ids));
  };
  const setVacation = (accountId: string, next: VacationState): void => {
    state.vacation = { ...state.vacation, [accountId]: next };
    api.redraw();
  };
  const known = (accountId: string) => accounts().some((e) => e.account.id === accountId);

  return {
    id: 'accounts',
    view: (ctx) => (lastTexts = ctx.texts, accountsSectionView(ctx.texts, {
      accounts: accounts(),
      selected: selectedEntry() ?? null,
      state,
      health: ctx.accountStates,
      vacationOffered: vacationService !== undefined,
      withdrawOffered: call !== undefined,
      canAdd: setup !== undefined,
    })),
    async load() {
      if (!oauth) return;
      try {
        state.oauthProviders = await oauth.providers();
      } catch {
        state.oauthProviders = [];
      }
    },
    actions: {
      'settings.account.setup.open': () => setup?.openDialog(),
      'settings.account.meetingResponse.request': (el) =>
        meetingOp(el.getAttribute('data-account-id') ?? '', 'pending', (d) => requestMeetingResponse(d, el.getAttribute('data-account-id') ?? ''), (e) => (e instanceof MeetingResponseWrongAccountError ? 'wrongAccount' : 'failed')),
      'settings.account.meetingResponse.withdraw': (el) =>
        meetingOp(el.getAttribute('data-account-id') ?? '', 'withdrawing', (d) => withdrawMeetingResponse(d, el.getAttribute('data-account-id') ?? ''), () => 'withdrawFailed'),
      'settings.account.open': (el) => {
        state.selected = el.getAttribute('data-account-id');
        state.identityErrors = null;
        api.redraw();
      },
      'settings.account.close': () => {
        state.selected = null;
        api.redraw();
      },
      'settings.account.moveUp': (el) => {
        const id = el.getAttribute('data-account-id') ?? '';
        return move(id, accounts().findIndex((e) => e.account.id === id) - 1) as Promise<void> | undefined;
      },
      'settings.account.moveDown': (el) => {
        const id = el.getAttribute('data-account-id') ?? '';
        return move(id, accounts().findIndex((e) => e.account.id === id) + 1) as Promise<void> | undefined;
      },
      'settings.account.dropOn': (el) => {
        const id = el.getAttribute('data-account-id') ?? '';
        const target = el.getAttribute('data-target-account-id') ?? '';
        return move(id, accounts().findIndex((e) => e.account.id === target)) as Promise<void> | undefined;
      },
      'settings.account.toggleUnifiedInbox': async (el) => {
        const entry = accounts().find((e) => e.account.id === el.getAttribute('data-account-id'));
        if (entry) await change(entry.account.id, () => client.settings.setIncludedInUnifiedInbox(entry.account.id, !entry.includeInUnifiedInbox));
      },
      'settings.account.identity': async (form) => {
        const entry = accounts().find((e) => e.account.id === form.getAttribute('data-account-id'));
        if (!entry) return;
        const saved = identityFromForm((n) => form.getFormFieldValue(n), String(entry.account['email'] ?? ''), entry.identity.color);
        if (!saved.ok) {
          state.identityErrors = { accountId: entry.account.id, ...saved.errors };
          api.redraw();
          return;
        }
        state.identityErrors = null;
        const defaults = identityDefaults(entry.identity, (n) => form.getFormFieldValue(n));
        await change(entry.account.id, () => client.settings.updateAccountIdentity(entry.account.id, { ...saved.patch, ...defaults }));
      },
      'settings.account.specialFolders': async (form) => {
        const entry = accounts().find((e) => e.account.id === form.getAttribute('data-account-id'));
        if (!entry) return;
        await change(entry.account.id, async () => {
          for (const use of SPECIAL_USES) {
            const v = form.getFormFieldValue(use);
            const path = typeof v === 'string' ? v.trim() : '';
            if (path) {
              if (entry.specialFolderOverrides[use] !== path) await client.settings.setSpecialFolderOverride(entry.account.id, use, path);
            } else if (use in entry.specialFolderOverrides) await client.settings.clearSpecialFolderOverride(entry.account.id, use);
          }
        });
      },
      'settings.account.remove': async (el) => {
        const entry = accounts().find((e) => e.account.id === el.getAttribute('data-account-id'));
        if (!entry) return;
        const refs = accountSecretRefs(entry.account as { auth?: unknown; tls?: unknown });
        const removed = await change(entry.account.id, () => client.settings.removeAccount(entry.account.id));
        if (!removed) return;
        state.selected = null;
        if (call) await disconnect(client.connections, call, entry.account.id);
        for (const ref of refs) await releaseSecret(client.secrets, ref, holders);
        api.redraw();
      },
      'settings.account.vacation.load': async (el) => {
        const accountId = el.getAttribute('data-account-id') ?? '';
        const current = state.vacation[accountId];
        if (!vacationService || current?.status === 'loading' || current?.status === 'saving') return;
        setVacation(accountId, { status: 'loading', unsupported: current?.unsupported ?? [], invalid: [] });
        let answer: ReturnType<typeof readVacationAnswer>;
        try {
          answer = readVacationAnswer(await vacationService.get(accountId));
        } catch {
          answer = { ok: false, reason: 'failed' };
        }
        if (!known(accountId)) return;
        const before = state.vacation[accountId];
        setVacation(accountId, answer.ok
          ? { status: 'ready', responder: answer.responder, unsupported: answer.unsupported ?? before?.unsupported ?? [], invalid: [] }
          : { status: 'failed', reason: answer.reason, unsupported: before?.unsupported ?? [], invalid: [] });
      },
      'settings.account.vacation': async (form) => {
        const accountId = form.getAttribute('data-account-id') ?? '';
        const current = state.vacation[accountId];
        if (!vacationService || !current || current.status === 'loading' || current.status === 'saving') return;
        const read = readVacation((n) => form.getFormFieldValue(n));
        const { responder } = read;
        // A server that keeps no interval has no days field to correct: its hidden value is not judged.
        const daysHidden = current.unsupported.includes('days');
        if (daysHidden && Number.isNaN(responder.days)) responder.days = current.responder?.days ?? 7;
        const invalid = daysHidden ? read.invalid.filter((k) => k !== 'days') : read.invalid;
        if (invalid.length) {
          setVacation(accountId, { ...current, status: 'ready', responder, invalid });
          return;
        }
        setVacation(accountId, { ...current, status: 'saving', responder, invalid: [] });
        let answer: ReturnType<typeof readVacationAnswer>;
        try {
          answer = readVacationAnswer(await vacationService.set(accountId, responder));
        } catch {
          answer = { ok: false, reason: 'failed' };
        }
        if (!known(accountId)) return;
        const before = state.vacation[accountId]!;
        setVacation(accountId, answer.ok
          ? { status: 'saved', responder: answer.responder, unsupported: answer.unsupported ?? before.unsupported, invalid: [] }
          : { status: 'failed', reason: answer.reason, responder, unsupported: before.unsupported, invalid: [] });
      },
    },
    stop() {
      stopPop3?.();
    },
  };
};
