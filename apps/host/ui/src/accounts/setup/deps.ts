// What the account setup needs from the page: the agent, the secret store, the registry's
// service, the connection tests and sign-ins, and the frame's hand-offs.
import type { ConnectionTester } from '../../agent/adapters/connection-tests';
import type { OAuthSignIn } from '../../agent/adapters/oauth';
import type { AgentCall } from '../../agent/call';
import type { SecretStore } from '../../agent/secrets';
import type { AccountEntry } from '../../settings/accounts';
import type { Account } from '../model/account';

export interface AccountSetupDeps {
  call: AgentCall | undefined;
  secrets: SecretStore;
  settings: {
    addAccount(account: AccountEntry['account'], identity?: Record<string, unknown>): Promise<unknown>;
    removeAccount(accountId: string): Promise<void>;
    listAccounts(): readonly AccountEntry[];
    getSettings(): Promise<unknown>;
  };
  tester: ConnectionTester;
  /** OAuth sign-in through the agent; absent without one. */
  oauth?: OAuthSignIn | undefined;
  /** The interface language ("fr", "de", ...). */
  locale(): string;
  /** A text of the interface language (the sign-in's return page is written in it). */
  t(key: string): string;
  /** Lets the user pick one file; null when none was picked. Absent where the page cannot. */
  pickFile?: ((accept: string) => Promise<File | null>) | undefined;
  /** Connects the new account in the agent (addAccount); fails with the agent's text. */
  connect(account: Account): Promise<unknown>;
  /** Undoes a connection (removeAccount); never fails. */
  disconnect(accountId: string): Promise<void>;
  /** The account is stored and connected: the frame shows its mailbox. */
  onAccountAdded(account: Account): void;
  openSettingsSection(section: string): void;
  /** True when the maker account already has linked devices (the first-account prompt's link variant). */
  knownElsewhere?: (() => Promise<boolean>) | undefined;
  /** Opens the maker-account section and starts a device link. */
  startDeviceLink?: (() => void) | undefined;
  /** Reloads an account's rules after it was added. */
  reloadRules?: ((accountId: string) => Promise<void>) | undefined;
  /** Connects an iCloud server in the contacts, calendar or tasks screen, when that screen exists. */
  connectDav?: ((area: 'contacts' | 'calendar' | 'tasks', server: string, credentialsSecretRef: string) => Promise<string>) | undefined;
  /** True when the assistant can be asked about a failed test (its help panel answers app.help.askAbout). */
  assistantAvailable?: (() => boolean) | undefined;
  /** True when the maker account is signed in and valid (the chooser links to its portal). */
  makerSignedIn?: (() => boolean) | undefined;
}
