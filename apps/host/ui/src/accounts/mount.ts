// The account setup in the page: its layer drawn from the model once per animation frame, its
// actions, the typed values kept as they are typed, Escape, and the hand-offs to the frame. Focus
// in its dialogs is the frame's modal guard's, which watches the whole page. Main thread only.
import { installActionTable } from '../actions';
import { connectOnce, disconnect } from '../agent/adapters/account-connection';
import type { AgentClient } from '../agent/client';
import { createOAuthSignIn } from '../agent/adapters/oauth';
import { formFieldValue, syntheticElement, syntheticEvent } from '../dom';
import type { Texts } from '../frame/texts-type';
import { pageFilePicker } from '../settings/area';
import { createViewHost } from '../view';
import type { Account } from './model/account';
import { startAccountRowDrag } from './detail/drag';
import { createPairingPopup, pairingPopupView } from './pairing/popup';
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
  /** The device-linking pop-up runs when an identity configuration exists. */
  pairing?: boolean;
}

export interface MountedAccountSetup {
  setup: AccountSetup;
  /** Shows the device-linking pop-up again, with the requests put aside (the status-bar item). */
  showPairing(): void;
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
    // Through the page's shared connections, so that the mail view showing the new account next
    // takes this connection rather than starting a second one.
    connect: async (account) => (call ? connectOnce(client.connections, call, account as never) : false),
    disconnect: async (accountId) => {
      if (call) await disconnect(client.connections, call, accountId);
    },
    onAccountAdded: deps.onAccountAdded,
    openSettingsSection: deps.openSettingsSection,
    ...(call ? { knownElsewhere: async () => (await call('inventoryKnownElsewhere', {})) === true } : {}),
    ...deps.extra,
  });
  // The setup and the device-linking pop-up each draw into a box of their own in the layer.
  const doc = layer.ownerDocument;
  const setupBox = doc.createElement('div');
  const pairingBox = doc.createElement('div');
  layer.replaceChildren(setupBox, pairingBox);
  const host = createViewHost(setupBox);
  // The iCloud notice follows a closed wizard: its answer takes the keyboard when it appears and
  // when its result comes, unless the user has gone on elsewhere meanwhile.
  let icloudStatus: string | null = null;
  const focusIcloud = (): void => {
    const status = setup.getModel().icloud?.status ?? null;
    if (status === icloudStatus) return;
    icloudStatus = status;
    const answer = status === 'offered' ? 'accept' : status === 'done' ? 'later' : null;
    // The main region holds the focus when the modal guard found no control to give it back to:
    // the user has not gone on elsewhere then.
    const active = doc.activeElement;
    const free = active === null || active === doc.body || setupBox.contains(active) || active.matches('main, [role="main"]');
    if (answer && free) setupBox.querySelector<HTMLElement>(`[data-icloud-dav="${answer}"]`)?.focus();
  };
  // Typed secrets never enter the model: their fields are drawn empty, and the morph keeps what is
  // typed in them until a handler has read it (see readFormAndSecrets).
  const draw = (): void =>
    host.scheduleRender(() => {
      host.render(accountSetupView(deps.texts(), setup.getModel()));
      focusIcloud();
    });
  const stops: Array<() => void> = [setup.subscribe(draw)];
  stops.push(installActionTable(layer, setup.actions));

  // Typed values are kept as they are typed, so that a redraw shows them. A secret is not even
  // read: reading a password field spends what it holds (it would be emptied at the next drawing).
  const keep = (event: Event): void => {
    const el = event.target;
    if (!(el instanceof HTMLInputElement || el instanceof HTMLSelectElement || el instanceof HTMLTextAreaElement) || !el.name) return;
    if (el instanceof HTMLInputElement && el.type === 'password') return;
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

  // Account rows of the settings are reordered by dragging.
  stops.push(startAccountRowDrag(layer.parentElement ?? layer));

  let showPairing: () => void = () => undefined;
  if (call && deps.pairing) {
    const pairing = mountPairingPopup(pairingBox, call, deps);
    showPairing = pairing.reopen;
    stops.push(pairing.stop);
  }

  // The OAuth providers are read when a dialog or wizard opens, not at start.
  draw();
  return {
    setup,
    showPairing: () => showPairing(),
    stop() {
      setup.stop();
      for (const s of stops.splice(0)) s();
      host.dispose();
    },
  };
}

function mountPairingPopup(box: HTMLElement, call: NonNullable<ReturnType<AgentClient['agent']>>, deps: AccountSetupMountDeps): { reopen(): void; stop(): void } {
  const popup = createPairingPopup(call, (ms, fn) => {
    const t = setTimeout(fn, ms);
    return () => clearTimeout(t);
  });
  const host = createViewHost(box);
  let shownKey: string | null = null;
  // The focus goes to the primary (else the first enabled) button whenever the dialog changes.
  const draw = (): void =>
    host.scheduleRender(() => {
      host.render(pairingPopupView(deps.texts(), popup.getModel()));
      const dialog = box.querySelector('[data-component="device-pairing-popup"]');
      const key = dialog?.getAttribute('data-pairing-key') ?? null;
      if (key !== null && key !== shownKey) {
        const target = dialog!.querySelector<HTMLElement>('[data-autofocus]:not([disabled])') ?? dialog!.querySelector<HTMLElement>('button:not([disabled])');
        target?.focus();
      }
      shownKey = key;
    });
  const stops: Array<() => void> = [popup.subscribe(draw), installActionTable(box, popup.actions)];
  const onKey = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || !popup.getModel().shown) return;
    event.preventDefault();
    void popup.actions['app.devicePairing.later']!(syntheticElement({}), syntheticEvent());
  };
  const onVisible = (): void => {
    if (box.ownerDocument.visibilityState === 'visible') void popup.refresh();
  };
  box.addEventListener('keydown', onKey);
  box.ownerDocument.addEventListener('visibilitychange', onVisible);
  stops.push(() => {
    box.removeEventListener('keydown', onKey);
    box.ownerDocument.removeEventListener('visibilitychange', onVisible);
  });
  const mail = deps.client.mail;
  if (mail) stops.push(mail.onPairingRequest(() => void popup.refresh()));
  // The first read waits for the frame's own start (its accounts are read first).
  const first = setTimeout(() => void popup.refresh(), 0);
  stops.push(() => clearTimeout(first));
  return {
    reopen: () => void popup.reopen(),
    stop: () => {
      for (const s of stops.splice(0)) s();
      popup.stop();
      host.dispose();
    },
  };
}
