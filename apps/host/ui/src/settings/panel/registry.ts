// The section registry: how an area puts its section into the settings panel.
//
// An area writes a factory that the panel calls once with a `SectionApi`, and adds it to the list
// in registered.ts. The factory answers a `SettingsSection`: its id (one of SECTION_IDS, which fixes
// its place in the navigation), an optional visibility rule, a pure view of its content, the
// handlers of its own `data-action` / `data-form` names, and the panel operations it answers
// (`escape`, `createSignature`, ...; an operation no section answers gives "missing"). Writes go
// through `api.write`, which marks the section saved or failed; a section that keeps state of its
// own calls `api.redraw()` after changing it. A form marked `data-submit-on-change` submits itself
// on every change (choices that apply at once); password fields keep what was typed across
// redraws until their form is submitted, so a handler reads its fields before its first await.
// Sections never touch the document.
import type { AgentClient } from '../../agent/client';
import type { ActionTable } from '../../core/contract';
import type { FrameHooks } from '../../frame/hooks';
import type { Texts } from '../../frame/texts-type';
import type { SafeHtml } from '../../html';
import type { AccountEntry } from '../accounts';
import type { SettingsRecord } from '../record';
import type { OrganizationPolicyStatus, SettingsChange } from '../service';
import type { SectionId } from './sections';

/** What the panel hands every section, read afresh for each draw. */
export interface SectionViewContext {
  texts: Texts;
  /** The effective settings. */
  settings: SettingsRecord;
  policy: OrganizationPolicyStatus;
  accounts: readonly AccountEntry[];
  /** The account health summary the frame publishes, or null before the first. */
  accountStates: unknown;
}

/** The shell commands, or undefined outside the shell. */
export type ShellInvoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

/** A file handed to the save operation. */
export interface SavedFile {
  name: string;
  type: string;
  bytes: Uint8Array;
}

/** What the panel's owner gives it; sections reach everything through these. */
export interface SettingsPanelDeps {
  client: AgentClient;
  texts(): Texts;
  hooks: FrameHooks;
  /** Runs a shell command; undefined outside the shell. */
  invoke?: ShellInvoke | undefined;
  /** Saves a file where the user chooses (the shell's save command, else a browser download). */
  saveFile?: ((file: SavedFile) => Promise<boolean>) | undefined;
  /** Lets the user pick one file with the accepted types; null when none was picked. */
  pickFile?: ((accept: string) => Promise<File | null>) | undefined;
  /** Switches the interface language. */
  setLocale?: ((code: string) => Promise<void>) | undefined;
  /** Told the effective settings whenever they changed (appearance, lock, pause, ... follow). */
  onSettingsChanged?: ((settings: SettingsRecord) => void) | undefined;
  now?: () => Date;
  /** A timer; answers its cancel. */
  after?: (ms: number, fn: () => void) => () => void;
  /** Extra services an area hands to its section (update controller, app lock, ...), by name. */
  services?: Readonly<Record<string, unknown>>;
}

export interface SectionApi {
  readonly deps: SettingsPanelDeps;
  settings(): SettingsRecord;
  policy(): OrganizationPolicyStatus;
  accounts(): readonly AccountEntry[];
  /**
   * Writes a change through the settings service in its queue. Success makes the answer the
   * panel's settings and marks `section` saved (for 4 s); failure marks it failed. Answers whether
   * it was saved; never rejects.
   */
  write(section: SectionId | null, change: SettingsChange): Promise<boolean>;
  /** Asks for a redraw after the section's own state changed. */
  redraw(): void;
  /** Marks a section failed for a write that could not even start (the secret store refused). */
  fail(section: SectionId | null): void;
  /** Runs an operation another section answers; "missing" when none does. */
  operation(name: SectionOperationName, ...args: unknown[]): unknown;
}

/** The answer of a panel operation that no registered section provides. */
export const MISSING = 'missing' as const;

/** Operations of the panel that belong to an area's section. */
export type SectionOperationName =
  | 'escape'
  | 'reloadAddonProposals'
  | 'refreshPairing'
  | 'requestPairing'
  | 'notifyPop3RelayChanged'
  | 'notifyAddonsChanged'
  /** An account was added, changed or removed: its rules are read again (the account id). */
  | 'reloadRules'
  | 'createSignature'
  | 'deleteSignature'
  | 'setAccountIdentity'
  | 'createQuickStep'
  | 'deleteQuickStep'
  | 'setShortcut'
  | 'addCustomTag'
  | 'removeCustomTag';

export type SectionOperation = (...args: never[]) => unknown;

export interface SettingsSection {
  readonly id: SectionId;
  /** Shown in the navigation only when this answers true (always, without it). */
  visible?(ctx: SectionViewContext): boolean;
  /** The section's content, without the surrounding `section` element. */
  view(ctx: SectionViewContext): SafeHtml;
  /** Handlers of the section's own names; every name begins with "settings.". */
  readonly actions?: ActionTable;
  /** Run by the panel's load, after the settings were read; failures stay with the section. */
  load?(): Promise<void>;
  readonly operations?: Partial<Record<SectionOperationName, SectionOperation>>;
  /** Ends the section's timers and listeners. */
  stop?(): void;
}

export type SectionFactory = (api: SectionApi) => SettingsSection;

/**
 * The sections built from their factories, in navigation order; a second section with an id
 * already taken is left out (the list in registered.ts is checked by the tests).
 */
export function buildSections(factories: readonly SectionFactory[], api: SectionApi, order: readonly SectionId[]): SettingsSection[] {
  const byId = new Map<SectionId, SettingsSection>();
  for (const factory of factories) {
    const section = factory(api);
    if (!byId.has(section.id)) byId.set(section.id, section);
  }
  return order.flatMap((id) => (byId.has(id) ? [byId.get(id)!] : []));
}
