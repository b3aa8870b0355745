// Exchange calendar replies of an Exchange Online account: asking Microsoft for the calendar right
// (the signed-in account must be the mailbox's own) and withdrawing it, each swapping the
// account's token for the new one. One operation at a time; the token not kept is released.
import { connectAccount } from '../../agent/adapters/account-connection';
import type { OAuthSignIn } from '../../agent/adapters/oauth';
import type { AgentCall } from '../../agent/call';
import type { AccountEntry } from '../../settings/accounts';
import { ACCOUNT_DEPLOYMENT } from '../model/deployment';

export type MeetingStatus = 'pending' | 'failed' | 'wrongAccount' | 'withdrawing' | 'withdrawFailed';

export class MeetingResponseWrongAccountError extends Error {
  override readonly name = 'MeetingResponseWrongAccountError';
  constructor() {
    super('Connexion avec un autre compte Microsoft que celui de la boîte.');
  }
}

export class MailboxChangedError extends Error {
  override readonly name = 'MailboxChangedError';
}

export interface MeetingDeps {
  call: AgentCall;
  oauth: OAuthSignIn;
  /** The account as the registry has it now. */
  current(accountId: string): AccountEntry | undefined;
  replace(account: AccountEntry['account']): Promise<void>;
  /** Releases a token nothing holds any more. */
  release(ref: string): Promise<void>;
  returnPage(): { title: string; message: string };
}

const rec = (v: unknown): Record<string, unknown> => (typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {});
const tokenOf = (e: AccountEntry | undefined): string => String(rec(e?.account['auth'])['tokenSecretRef'] ?? '');

/** The request is offered: Exchange Online by OAuth on the Microsoft preset, without it yet, Microsoft offered. */
export function meetingResponseOffered(entry: AccountEntry, offeredProviders: readonly string[]): boolean {
  const a = entry.account;
  return a['protocol'] === 'exchange'
    && rec(a['auth'])['kind'] === 'oauth2'
    && a['provider'] === ACCOUNT_DEPLOYMENT.oauth.microsoft.imapPreset
    && a['meetingResponse'] !== true
    && offeredProviders.includes('microsoft')
    && ACCOUNT_DEPLOYMENT.oauth.microsoft.meetingResponse;
}

/** Asks for the calendar right. Fails with MeetingResponseWrongAccountError or MailboxChangedError. */
export async function requestMeetingResponse(deps: MeetingDeps, accountId: string): Promise<void> {
  const before = deps.current(accountId);
  if (!before) throw new MailboxChangedError('Boîte modifiée pendant la connexion.');
  const a = before.account;
  const auth = rec(a['auth']);
  const loginHint = String(auth['username'] ?? '') || String(a['email'] ?? '');
  const oldToken = tokenOf(before);
  const signedIn = await deps.oauth.signIn('microsoft', {
    loginHint,
    returnPage: deps.returnPage(),
    purpose: a['sharedMailbox'] ? 'exchange-shared' : 'exchange',
    meetingResponse: true,
    keepScopesOf: oldToken,
  });
  const fresh = signedIn.tokenSecretRef;
  let replaced = false;
  try {
    if (signedIn.email.toLowerCase() !== loginHint.toLowerCase()) throw new MeetingResponseWrongAccountError();
    const now = deps.current(accountId);
    if (!now || tokenOf(now) !== oldToken) throw new MailboxChangedError('Boîte modifiée pendant la connexion.');
    const next = { ...now.account, meetingResponse: true, auth: { ...rec(now.account['auth']), tokenSecretRef: fresh } };
    await deps.replace(next);
    replaced = true;
    await connectAccount(deps.call, next as never);
  } catch (error) {
    // Before the swap the new token goes; after it, the old one (the account holds the new).
    if (fresh) await deps.release(replaced ? oldToken : fresh);
    throw error;
  }
  await deps.release(oldToken);
}

/** Withdraws the calendar right; fails with the agent's error or MailboxChangedError. */
export async function withdrawMeetingResponse(deps: MeetingDeps, accountId: string): Promise<void> {
  const before = deps.current(accountId);
  if (!before) throw new MailboxChangedError('Boîte modifiée pendant le retrait.');
  const oldToken = tokenOf(before);
  const answer = rec(await deps.call('oauthDropMeetingResponse', { tokenSecretRef: oldToken }));
  const fresh = typeof answer['tokenSecretRef'] === 'string' ? answer['tokenSecretRef'] : '';
  try {
    if (!fresh) throw new MailboxChangedError('Boîte modifiée pendant le retrait.');
    const now = deps.current(accountId);
    if (!now || tokenOf(now) !== oldToken) throw new MailboxChangedError('Boîte modifiée pendant le retrait.');
    const { meetingResponse: _dropped, ...rest } = now.account;
    const next = { ...rest, id: now.account.id, auth: { ...rec(now.account['auth']), tokenSecretRef: fresh } };
    await deps.replace(next);
    await connectAccount(deps.call, next as never).catch(() => undefined);
  } catch (error) {
    if (fresh) await deps.release(fresh);
    throw error;
  }
  await deps.release(oldToken);
}
