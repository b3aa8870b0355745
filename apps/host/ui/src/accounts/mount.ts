// The account setup in the page: its layer drawn from the model once per animation frame, its
// actions, the typed values kept as they are typed, Escape, focus held in its dialogs, and the
// hand-offs to the frame. Main thread only.
import { installActionTable } from '../actions';
import { connectAccount } from '../agent/adapters/account-connection';
import type { AgentClient } from '../agent/client';
import { createOAuthSignIn } from '../agent/adapters/oauth';
import { formFieldValue, syntheticElement, syntheticEvent } from '../dom';
import type { Texts } from '../frame/texts-type';
import { guardModal, MODAL_CLOSED, type ModalState } from '../socle';
import { microtaskBatch } from '../behaviours/batch';
import { pageFilePicker } from '../settings/area';
import { createViewHost } from '../view';
import type { Account } from './model/account';
import { startAccountRowDrag } from './detail/drag';
import { createAccountSetup, type AccountSetup } from './setup/controller';
import type { AccountSetupDeps } from './setup/deps';
import { accountSetupView } from './setup/view';

export interface AccountSetupMountDeps {
  client: AgentClient;
  texts: () => Texts;
  /** The frame shows the new account's mailbox. */
  onAccountAdded(account: Account): void;
  openSettingsSection(section: string): void;
  pickFile?: ((accept: string) => Promise<File | null>) | undefined;
  extra?: Partial<AccountSetupDeps>;
}

export interface MountedAccountSetup {
  setup: AccountSetup;
  stop(): void;
}

export function mountAccountSetup(layer: HTMLElement, deps: AccountSetupMountDeps): MountedAccountSetup {
  const { client } = deps;
  const call = client.agent();
  const setup = createAccountSetup({
    call,
    secrets: client.secrets,
    settings: client.settings,
    tester: client.connectionTests,
    oauth: call ? createOAuthSignIn(call) : undefined,
    locale: () => deps.texts().locale,
    t: (key) => deps.texts().t(key),
    pickFile: deps.pickFile ?? pageFilePicker(layer.ownerDocument),
    connect: async (account) => (call ? connectAccount(call, account as never) : false),
    disconnect: async (accountId) => {
      await call?.('removeAccount', { accountId }).catch(() => undefined);
    },
    onAccountAdded: deps.onAccountAdded,
    openSettingsSection: deps.openSettingsSection,
    ...(call ? { knownElsewhere: async () => (await call('inventoryKnownElsewhere', {})) === true } : {}),
    ...deps.extra,
  });
  const host = createViewHost(layer);
  const draw = (): void => host.scheduleRender(() => host.render(accountSetupView(deps.texts(), setup.getModel())));
  const stops: Array<() => void> = [setup.subscribe(draw)];
  stops.push(installActionTable(layer, setup.actions));

  // Typed values are kept as they are typed, so that a redraw shows them (secrets excepted).
  const keep = (event: Event): void => {
    const el = event.target;
    if (!(el instanceof HTMLInputElement || el instanceof HTMLSelectElement || el instanceof HTMLTextAreaElement) || !el.name) return;
    const value = formFieldValue(el, el.name);
    if (value !== undefined) setup.noteField(el.name, value);
  };
  const onClick = (event: Event): void => {
    const button = event.target instanceof Element ? event.target.closest('[data-icloud-dav]') : null;
    if (!button || !layer.contains(button)) return;
    const answer = button.getAttribute('data-icloud-dav');
    if (answer === 'accept' || answer === 'later') void setup.answerIcloud(answer);
  };
  const onKey = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    const m = setup.getModel();
    const name = m.wizard ? 'settings.account.add.cancel' : m.dialog ? 'settings.account.setup.close' : m.prompt.shown ? 'mail.account.setup.dismiss' : null;
    if (!name) return;
    event.preventDefault();
    void setup.actions[name]!(syntheticElement({}), syntheticEvent());
  };
  layer.addEventListener('input', keep);
  layer.addEventListener('change', keep);
  layer.addEventListener('click', onClick);
  layer.addEventListener('keydown', onKey);
  stops.push(() => {
    layer.removeEventListener('input', keep);
    layer.removeEventListener('change', keep);
    layer.removeEventListener('click', onClick);
    layer.removeEventListener('keydown', onKey);
  });

  // Focus stays inside an open dialog of the layer; everything beside it is inert meanwhile.
  const root = layer.parentElement ?? layer;
  let modal: ModalState = MODAL_CLOSED;
  const observer = new MutationObserver(microtaskBatch(() => (modal = guardModal(root, modal))));
  observer.observe(layer, { childList: true, subtree: true });
  stops.push(() => observer.disconnect());
  // Account rows of the settings are reordered by dragging.
  stops.push(startAccountRowDrag(root));

  // The OAuth providers are read when a dialog or wizard opens, not at start.
  draw();
  return {
    setup,
    stop() {
      setup.stop();
      for (const s of stops.splice(0)) s();
      host.dispose();
    },
  };
}
