// Mounting the frame into #app: the header, the session banner, the navigation, the mail view with
// its banners, the other panels' view and the status bar, each drawn from its model once per
// animation frame; the layout's behaviours and the appearance; the agent's events, the periodic
// work and the frame hooks. Main thread only.
import { startDockTabKeys } from '../socle/dock-tabs';
import { startLostFocus } from '../socle/lost-focus';
import { installEscapeKey, startListArrowKeys, startModalVeil } from '../behaviours';
import { callAction, installActionTable } from '../actions';
import type { AgentClient } from '../agent/client';
import { heldByAccountsOr, type SecretHolders } from '../agent/secrets';
import type { LocaleStore } from '../i18n';
import {
  applyAppearance,
  followSettings,
  mountHeader,
  mountStatusBar,
  showBetaStatusItem,
  startBackgroundColour,
  startPaneSplitters,
  startReadingDock,
  startRememberedDisclosure,
  startSidebarLayout,
  type Frameless,
} from '../layout';
import type { Platform } from '../socle/platform';
import type { KeyValueStorage } from '../socle/storage';
import type { Pop3RelayStatus } from '../agent/mail-types';
import { OFFLINE_RETENTION_DAYS, type SettingsRecord } from '../settings/record';
import { pageBridge } from '../start/bridge';
import { createViewHost } from '../view';
import { mountSettingsArea } from '../settings/area';
import { createAppLock, type AppLock } from '../settings/lock/app-lock';
import type { UpdateController } from '../updates/client';
import { startDiagnostics, type InterfaceTrace } from '../settings/diagnostics';
import { pageFileSaver } from '../settings/area';
import { APP_VERSION, PRODUCT_NAME, SUPPORT_ADDRESS } from '../updates/version';
import { createAccountHealthStore, readQuota, type HealthSummary } from './account-health';
import { createFrameBanners, type FrameBanners } from './frame-banners';
import { MINUTE_MS, startPeriodicWork } from './periodic';
import { createModelStore } from '../core/store';
import { createAgendaPanel, organizerIdentity } from '../calendar/agenda-panel';
import { createContactsPanel } from '../contacts/contacts-panel';
import { createTasksPanel } from '../tasks/tasks-panel';
import { listAllTasks } from '../tasks/tasks-controller';
import { createPageReminders, startRemindersAfter } from '../calendar/reminders';
import { startPageFlagReminders } from '../mail/message-actions/flag-reminders';
import { createValidationPanel } from '../health/validation-panel';
import { createNotesPanel } from '../notes/notes-panel';
import { createFeedsPanel } from '../feeds/feeds-panel';
import type { Published } from './published';
import type { IssuerLine } from '../agent/signin/config';
import { sessionBannerView, type SessionInfo } from './session-banner';
import { FIRST_SYNC_ITEM, frameActivities, frameStatusItems } from './status-items';
import { focusWhenDrawn } from './focus-follow';
import { panelReloads, routeSyncDomains, type MountedPanels } from './sync-domains';
import type { UpdateChecks } from './update-banners';
import { absentHooks, type FrameHooks } from './hooks';
import type { ListController, MailboxController } from '../mail';
import { mountMailScreen } from '../mail/screen';
import { provideReadingServices } from '../mail/reading/part';
import { startDesktopIntegration, type DesktopIntegration } from '../desktop';
import { bannersView } from './banner-strip';
import { chooseMailbox } from '../mail/mailbox-controller';
import { mountAccountSetup } from '../accounts/mount';
import { createShellModel, type ShellModel } from './shell-model';
import type { Texts } from './texts-type';

export type { SessionInfo } from './session-banner';

/** The frame's periods. */
export const FRAME_PERIODS = {
  mailRefreshMs: MINUTE_MS,
  unsupportedCheckMs: 15 * MINUTE_MS,
  quotaFirstMs: 45_000,
  quotaEveryMs: 16 * MINUTE_MS,
} as const;

export interface FrameDeps {
  client: AgentClient;
  locale: LocaleStore;
  platform: Platform;
  /** Starts the frameless set-up on #app once the frame has emptied it (the resize edges live there). */
  frameless: () => Frameless;
  storage: KeyValueStorage | null | undefined;
  /** The scope that holds the page bridge (the window). */
  scope: object;
  session?: SessionInfo | null;
  /** The identity server in force, for the maker-account section. */
  issuer?: IssuerLine | null;
  /** The shell's text when the agent was reported down at boot (the frame then runs on the demo). */
  agentDown?: string | null;
  /** The update client's checks; absent, the unsupported-version banner stays hidden. */
  updates?: (UpdateChecks & { controller?: UpdateController }) | null;
  /** The interface trace that times the agent calls; absent, the page keeps none. */
  trace?: InterfaceTrace | null;
}

export interface MountedFrame {
  shell: ShellModel;
  hooks: FrameHooks;
  mailbox: MailboxController;
  /** The message list over the shown mailbox's listing. */
  list: ListController;
  banners: FrameBanners;
  /** Settles when the first load of the mail view has ended (never rejects). */
  loaded: Promise<void>;
  /** The account health summary, for the contextual help and the settings screens. */
  health: Published<HealthSummary>;
  /** The POP3 relay status of each account, for the settings screens. */
  pop3Relay: Published<Readonly<Record<string, Pop3RelayStatus>>>;
  /** The session summary the boot handed over, or null without an identity configuration. */
  session: SessionInfo | null;
  /** The settings section last asked for, while the settings screens are not there to show it. */
  settingsSection(): string | null;
  /** Settles once the offline cache clean-up of this mount has run or been skipped (never rejects). */
  cleaned: Promise<void>;
  /** Stops the periodic work, timers and listeners (for tests; the page never unmounts). */
  stop(): void;
}

function element<K extends keyof HTMLElementTagNameMap>(doc: Document, tag: K, classes: string): HTMLElementTagNameMap[K] {
  const el = doc.createElement(tag);
  if (classes) el.className = classes;
  return el;
}

/** The retention setting as read: one of the allowed day counts, anything else 0. */
export function offlineRetentionDays(settings: SettingsRecord): number {
  const value = settings['storage']?.['offlineRetentionDays'];
  return (OFFLINE_RETENTION_DAYS as readonly unknown[]).includes(value) ? (value as number) : 0;
}

export function mountFrame(app: HTMLElement, deps: FrameDeps): MountedFrame {
  const doc = app.ownerDocument;
  const { client, locale } = deps;
  app.replaceChildren();
  app.setAttribute('data-layout', 'rail');

  const texts = (): Texts => ({ locale: locale.getLocale(), t: (k, p) => locale.t(k, p), plural: (k, n, p) => locale.plural(k, n, p) });
  const t = (key: string, params?: Readonly<Record<string, string | number>>): string => locale.t(key, params);

  const header = element(doc, 'header', '');
  const sessionBanner = element(doc, 'div', 'app-shell-banner');
  sessionBanner.hidden = true;
  const navBox = element(doc, 'div', 'app-shell-nav');
  const mailView = element(doc, 'main', 'app-shell-view app-shell-mail');
  const bannerBox = element(doc, 'div', 'app-shell-banners');
  mailView.append(bannerBox);
  const otherView = element(doc, 'main', 'app-shell-view');
  otherView.hidden = true;
  const settingsView = element(doc, 'main', 'app-shell-view app-shell-settings');
  settingsView.hidden = true;
  app.append(header, sessionBanner, navBox, mailView, otherView, settingsView);

  const frameless = deps.frameless();
  const { bar: statusBar } = mountStatusBar(app, t);
  const head = mountHeader(header, t, deps.platform, frameless);
  const sidebar = startSidebarLayout(doc, app, deps.storage, deps.platform, () => false, (shown) => head.setSidebarPressed(shown));
  // The assistant panel is not built yet: once it is, its open state goes to head.setAssistant.
  const stopBackground = startBackgroundColour(doc, deps.scope);

  const shell = createShellModel();
  // The desktop integration starts once the hooks exist; the mail view asks it for the counts.
  let desktop: DesktopIntegration | null = null;
  const call = client.agent();
  const view = doc.defaultView;
  const healthStore = createAccountHealthStore();
  const screen = mountMailScreen(mailView, {
    client,
    texts,
    onLocale: (listener) => locale.subscribe(listener),
    storage: deps.storage,
    scope: deps.scope,
    agentDown: deps.agentDown ?? null,
    health: healthStore,
    onChecked: () => void readQuotas(),
  });
  const { mailbox, list } = screen;
  const bridge = pageBridge(deps.scope);
  const banners = createFrameBanners({
    updates: deps.updates ?? null,
    invoke: bridge ? (command) => bridge.invoke(command) : undefined,
    writeSettings: (patch) => client.settings.updateSettings(patch),
  });
  const session = deps.session ?? null;
  let sessionDismissed = false;
  let settingsSection: string | null = null;
  let pairingCount = 0;

  const health = createModelStore<HealthSummary>(healthStore.summary([], view?.navigator.onLine !== false));
  const publishHealth = (): void => health.set(healthStore.summary(mailbox.accountLabels(), view?.navigator.onLine !== false));
  const pop3Relay = createModelStore<Readonly<Record<string, Pop3RelayStatus>>>({});

  // The settings the frame keeps a copy of (read once; the agenda starts from it).
  let lastSettings: SettingsRecord | null = null;
  const mailAccounts = (): SecretHolders['accounts'] => client.settings.listAccounts() as SecretHolders['accounts'];
  const agenda = call
    ? createAgendaPanel({
      call,
      settings: client.settings,
      readOptions: () => lastSettings?.['calendar'],
      doc,
      texts,
      secrets: client.secrets,
      invoke: bridge ? (command, args) => bridge.invoke(command, args) : undefined,
      identity: () => organizerIdentity(client.settings.listAccounts(), mailbox.getModel().shown),
      sendRaw: client.mail ? (accountId, message) => client.mail!.sendRaw(accountId, message) : null,
      heldElsewhere: heldByAccountsOr(mailAccounts, (ref): boolean => Boolean(tasks?.holdsSecret(ref) || contacts?.sources.holdsSecret(ref))),
      contacts: async () => (contacts ? contacts.service.list() : []),
    })
    : null;

  // Compose hand-offs reach the hooks once these exist; a Bcc hand-off is a draft.
  let composeHooks: FrameHooks | null = null;
  const contacts = call
    ? createContactsPanel({
      call,
      settings: client.settings,
      readGroup: (group) => lastSettings?.[group],
      doc,
      texts,
      secrets: client.secrets,
      invoke: bridge ? (command, args) => bridge.invoke(command, args) : undefined,
      composeTo: (to, bcc) => {
        const accepted = bcc ? composeHooks?.composeDraft({ to: [], bcc: to }) : composeHooks?.composeTo(to);
        if (accepted) shell.setActivePanel('mail');
        return accepted === true;
      },
      heldElsewhere: heldByAccountsOr(mailAccounts, (ref): boolean => Boolean(agenda?.sources.holdsSecret(ref) || tasks?.holdsSecret(ref))),
      composeWithAttachment: (file) => {
        const accepted = composeHooks?.composeWithAttachment(file) === true;
        if (accepted) shell.setActivePanel('mail');
        return accepted;
      },
    })
    : null;

  const tasks = call
    ? createTasksPanel({ call, settings: client.settings, readGroup: (group) => lastSettings?.[group], texts, secrets: client.secrets, heldElsewhere: heldByAccountsOr(mailAccounts, (ref): boolean => Boolean(agenda?.sources.holdsSecret(ref) || contacts?.sources.holdsSecret(ref))) })
    : null;
  const notes = call ? createNotesPanel({ call, texts }) : null;
  const feeds = call ? createFeedsPanel({ call, settings: client.settings, readGroup: (group) => lastSettings?.[group], doc, invoke: bridge ? (command, args) => bridge.invoke(command, args) : undefined }) : null;

  const validation = createValidationPanel(client);
  const navHost = createViewHost(navBox);
  const otherHost = createViewHost(otherView);
  const bannerHost = createViewHost(bannerBox);
  const sessionHost = createViewHost(sessionBanner);

  const drawShell = (): void => {
    navHost.scheduleRender(() => navHost.render(shell.renderNav(texts())));
    const state = shell.getModel();
    const mail = state.active === 'mail';
    const settingsShown = state.active === 'settings';
    mailView.hidden = !mail;
    settingsView.hidden = !settingsShown;
    otherView.hidden = mail || settingsShown;
    const panel = (): ReturnType<typeof shell.renderPanel> => {
      if (agenda && state.active === 'agenda') return agenda.render(texts());
      if (contacts && state.active === 'contacts') return contacts.render(texts());
      if (tasks && state.active === 'tasks') return tasks.render(texts());
      if (state.active === 'validation') return validation.render(texts());
      if (notes && state.active === 'notes') return notes.render(texts());
      if (feeds && state.active === 'feeds') return feeds.render(texts());
      return shell.renderPanel(texts(), state.active);
    };
    if (!mail && !settingsShown) otherHost.scheduleRender(() => otherHost.render(panel()));
  };
  const drawSession = (): void => {
    const markup = sessionBannerView(texts(), session, sessionDismissed);
    sessionBanner.hidden = markup.html === '';
    sessionHost.scheduleRender(() => sessionHost.render(markup));
  };
  const drawBanners = (): void => {
    bannerHost.scheduleRender(() => bannerHost.render(bannersView(texts(), mailbox.getModel().banners, banners.getModel())));
  };
  // Items shown last, so that those gone are removed.
  let shownItems = new Set<string>();
  const drawStatus = (): void => {
    const model = mailbox.getModel();
    statusBar.setActivities(frameActivities(texts(), model));
    const items = frameStatusItems(texts(), model, pairingCount);
    for (const [id, item] of items) statusBar.setItem(id, item);
    for (const id of shownItems) if (!items.has(id)) statusBar.setItem(id, null);
    shownItems = new Set(items.keys());
  };
  const drawMail = (): void => {
    drawBanners();
    drawStatus();
    desktop?.refreshBadge();
    agenda?.identityChanged();
    publishHealth();
  };
  shell.subscribe(drawShell);
  agenda?.controller.subscribe((m) => {
    shell.setBadge('agenda', m.todayCount);
    if (shell.getModel().active === 'agenda') drawShell();
  });
  contacts?.controller.subscribe(() => {
    if (shell.getModel().active === 'contacts') drawShell();
  });
  tasks?.controller.subscribe(() => {
    shell.setBadge('tasks', tasks.controller.overdueCount());
    if (shell.getModel().active === 'tasks') drawShell();
  });
  validation.controller.subscribe((m) => { shell.setBadge('validation', m.entries.length); if (shell.getModel().active === 'validation') drawShell(); });
  notes?.controller.subscribe(() => {
    if (shell.getModel().active === 'notes') drawShell();
  });
  feeds?.controller.subscribe(() => {
    shell.setBadge('feeds', feeds.controller.unreadTotal());
    if (shell.getModel().active === 'feeds') drawShell();
  });
  mailbox.subscribe(drawMail);
  banners.subscribe(drawBanners);
  // lastSettings: the settings last applied, so that the items they give follow the language.
  const drawSettingsItems = (): void => {
    if (lastSettings) showBetaStatusItem(statusBar, lastSettings, t);
  };
  const stopLocale = locale.subscribe(() => {
    drawShell();
    drawMail();
    drawSession();
    drawSettingsItems();
  });

  const openSettingsSection = (section: string): void => {
    settingsSection = section;
    settingsArea.panel.openSection(section);
    shell.setActivePanel('settings');
  };
  const hooks: FrameHooks = {
    ...absentHooks(),
    ...screen.hooks,
    openSettingsSection,
    openMailboxByAddress: (address) => mailbox.openMailboxByAddress(address),
    createEventFromMessage: (message) => {
      if (!agenda?.createEventFromMessage(message)) return false;
      shell.setActivePanel('agenda');
      return true;
    },
    createTaskFromMessage: (message) => {
      if (!tasks?.taskFromMessage(message)) return false;
      shell.setActivePanel('tasks');
      return true;
    },
    createContactFromMessage: (message) => {
      if (!contacts?.contactFromMessage(message)) return false;
      shell.setActivePanel('contacts');
      return true;
    },
    lockApplication: () => appLock?.lock() ?? false,
  };
  provideReadingServices(client, { hooks, invitations: agenda?.invitations ?? null, tasksArea: tasks !== null });
  // The account setup: the first-account prompt while the mail view has no account, the
  // add-account dialog and the wizard, in a layer of their own above the panels.
  let stopFocusFollow: () => void = () => undefined;
  // The selected folder of the mail view once it shows that account as the current one.
  const shownInboxOf = (accountId: string): Element | null => {
    const current = [...mailView.querySelectorAll('.ql-account.is-current')].some((el) => el.getAttribute('data-account-id') === accountId);
    return current ? mailView.querySelector('[data-action="folder.select"][aria-current="true"]') : null;
  };
  const accountLayer = element(doc, 'div', 'app-shell-accounts');
  accountLayer.setAttribute('data-component', 'account-setup');
  app.append(accountLayer);
  const accounts = mountAccountSetup(accountLayer, {
    client,
    texts,
    openSettingsSection,
    pairing: session !== null,
    extra: {
      connectDav: async (area, server, ref) => (area === 'contacts' ? contacts?.sources : area === 'calendar' ? agenda?.sources : tasks)?.connectServer(server, ref) ?? 'failed',
      reloadRules: async (accountId) => void (await settingsArea.panel.operation('reloadRules', accountId)),
    },
    onAccountAdded: (account) => {
      chooseMailbox(deps.storage, account.id);
      shell.setActivePanel('mail');
      // The keyboard goes with the user to the new mailbox: its inbox in the folder list, once the
      // mail view shows it, unless the setup shows what comes next itself (the iCloud offer).
      stopFocusFollow();
      if (accounts.setup.getModel().icloud?.accountId !== account.id) stopFocusFollow = focusWhenDrawn(doc, () => shownInboxOf(account.id));
      void mailbox.selectMailbox();
    },
  });
  composeHooks = hooks;
  const settingsArea = mountSettingsArea(settingsView, {
    client,
    hooks,
    texts,
    setLocale: (code) => locale.setLocale(code),
    invoke: bridge ? (command, args) => bridge.invoke(command, args) : undefined,
    onSettingsChanged: (settings) => followAll(settings),
    accountStates: health,
    onLocaleChange: (listener) => locale.subscribe(listener),
    services: { accountSetup: accounts.setup, pop3Relay, session, issuer: deps.issuer ?? null, ...(deps.updates?.controller ? { updates: { controller: deps.updates.controller, betaStatus: () => betaStatus, showMail: () => shell.setActivePanel('mail') } } : {}) },
  });
  let betaStatus: string | null = null;
  const stopDiagnostics = startDiagnostics({
    app,
    texts,
    trace: deps.trace ?? null,
    invoke: bridge ? (command, args) => bridge.invoke(command, args) : undefined,
    call,
    saveFile: pageFileSaver(doc, bridge ? (command, args) => bridge.invoke(command, args) : undefined),
    composeMail: (draft) => hooks.composeDraft(draft),
    showMail: () => shell.setActivePanel('mail'),
    product: PRODUCT_NAME,
    version: APP_VERSION,
    supportAddress: SUPPORT_ADDRESS,
    onBetaStatus: (status) => void (betaStatus = status),
    // Read once mountFrame has returned, when the first load exists.
    firstUploadAfter: () => loaded,
  });
  const signOut = async (): Promise<void> => {
    if (session) await session.deconnecter();
  };
  installActionTable(app, {
    'app.panel': (el) => {
      const id = el.getAttribute('data-panel') ?? '';
      const sub = el.getAttribute('data-sub');
      if (id === 'mail' && shell.getModel().active === 'mail' && !sub) sidebar.toggle();
      else shell.setActivePanel(id, sub ?? undefined);
    },
    'app.layout.toggleSidebar': () => sidebar.toggle(),
    'app.help.toggle': () => shell.toggleHelp(),
    'app.settings.open': (el) => openSettingsSection(el.getAttribute('data-section') ?? ''),
    // The folder pane's account settings: the accounts section, at that account's detail.
    'mail.account.settings': (el) => {
      openSettingsSection('accounts');
      callAction([settingsArea.panel.actions], 'settings.account.open', { 'data-account-id': el.getAttribute('data-account-id') ?? '' });
    },
    'app.devicePairing.open': () => {
      accounts.showPairing();
      openSettingsSection('brelloc');
    },
    'app.firstSync.resume': async (el) => {
      const item = el.getAttribute('data-ql-status-item') ?? '';
      if (call && item.startsWith(FIRST_SYNC_ITEM)) await call('firstSyncResume', { accountId: item.slice(FIRST_SYNC_ITEM.length) });
    },
    'session.reconnect': async () => {
      openSettingsSection('brelloc');
      await signOut();
    },
    'session.dismiss': () => {
      sessionDismissed = true;
      drawSession();
    },
  });
  installActionTable(bannerBox, banners.actions);
  installActionTable(otherView, { ...agenda?.actions, ...contacts?.actions, ...tasks?.actions, ...validation.actions, ...notes?.actions, ...feeds?.actions, 'settings.brelloc.signOut': signOut });
  installActionTable(settingsView, { 'settings.brelloc.signOut': signOut });

  // The settings the frame keeps a copy of: the validation panel's rule, the notification pause
  // and the beta item of the status bar.
  // The app lock starts with the first settings applied (locked at once when one is set) and then
  // follows every change.
  let appLock: AppLock | null = null;
  const applySettings = (settings: SettingsRecord): void => {
    const lockValue = settings['security']?.['appLock'];
    if (appLock) appLock.setSetting(lockValue);
    else appLock = createAppLock({ app, texts, storage: deps.storage, setting: lockValue });
    const crValidation = settings['health']?.['crValidation'] === true;
    shell.setRules({ crValidation });
    banners.setNotifications(settings['notifications']);
    lastSettings = settings;
    drawSettingsItems();
  };
  // One follower serves the appearance and the frame's copy: saved patches reach both, and a read
  // that lands after a newer save (a pause written meanwhile) is dropped for both alike.
  const followAll = (settings: SettingsRecord): void => {
    applyAppearance(doc.documentElement, settings, deps.platform);
    applySettings(settings);
    screen.applySettings(settings);
    feeds?.controller.refreshAppearance();
    desktop?.refreshBadge();
  };
  const settingsFollower = followSettings(client.settings, followAll);
  const reloadSettings = (): Promise<void> => settingsFollower.applyRead(client.settings.getSettings());
  desktop = startDesktopIntegration({
    doc, scope: deps.scope, bridge, client, texts,
    composeMailto: (url) => hooks.composeMailto(url),
    showMail: () => shell.setActivePanel('mail'),
    setNavUnread: (count) => shell.setMailUnread(count),
    locked: () => appLock?.isLocked() ?? false,
    settings: () => lastSettings,
  });
  const stops: Array<() => void> = [() => stopFocusFollow(), desktop.stop, settingsFollower.stop, stopBackground, sidebar.stop, stopLocale, settingsArea.stop, () => appLock?.stop(), stopDiagnostics];
  // Side panels will hand their resolver and sizes here once they are mounted.
  stops.push(
    startPaneSplitters(app, { settings: client.settings, toggleSidebar: () => sidebar.toggle() }),
    startRememberedDisclosure(app),
    startReadingDock(app, { settings: client.settings }),
    startDockTabKeys(app),
    startModalVeil(app),
    startLostFocus(app),
    installEscapeKey(doc, { otherPanelsShown: () => !settingsView.hidden, settingsEscape: () => settingsArea.panel.escape() }),
    // Down and Up walk the contact and task lists.
    startListArrowKeys(app),
  );

  const mail = client.mail;
  if (mail) {
    stops.push(mail.onAccountsChanged(() => void reloadSettings().then(() => desktop?.accountsChanged())));
    // Data synchronised from elsewhere: the settings screens, and every mounted panel showing it.
    const panels: MountedPanels = { contacts: contacts?.controller, agenda: agenda?.controller, tasks: tasks?.controller, notes: notes?.controller, feeds: feeds?.controller };
    const reloads = { ...panelReloads(panels), settings: reloadSettings };
    stops.push(mail.onSyncDomainsChanged((domains) => routeSyncDomains(domains, reloads)));
    stops.push(mail.onPairingRequest((count) => {
      pairingCount = count;
      drawStatus();
    }));
    stops.push(mail.onPop3Relay((accountId, status) => pop3Relay.set({ ...pop3Relay.get(), [accountId]: status })));
  }
  // A version downloaded meanwhile shows as ready at mount, on focus and when the page shows again.
  const updateController = deps.updates?.controller;
  if (updateController) {
    const refresh = (): void => void updateController.refreshPending().catch(() => undefined);
    const onVisible = (): void => {
      if (doc.visibilityState === 'visible') refresh();
    };
    refresh();
    view?.addEventListener('focus', refresh);
    doc.addEventListener('visibilitychange', onVisible);
    stops.push(() => {
      view?.removeEventListener('focus', refresh);
      doc.removeEventListener('visibilitychange', onVisible);
    });
  }
  const onOnline = (): void => publishHealth();
  view?.addEventListener('online', onOnline);
  view?.addEventListener('offline', onOnline);
  stops.push(() => {
    view?.removeEventListener('online', onOnline);
    view?.removeEventListener('offline', onOnline);
  });

  drawShell();
  drawMail();
  drawSession();
  // The accounts are read first, then the settings once.
  const loaded = screen.load();
  void loaded.then(() => desktop?.flushMailto());
  const settingsRead = reloadSettings();
  if (agenda) void settingsRead.then(() => agenda.start());
  if (contacts) void settingsRead.then(() => contacts.start());
  if (tasks) void settingsRead.then(() => tasks.start());
  void notes?.start();
  if (feeds) void settingsRead.then(() => feeds.controller.load());
  if (call) void settingsRead.then(() => stops.push(startPageFlagReminders({ client, readGroup: () => lastSettings?.['notifications'], onDue: (due) => desktop?.flagReminders(due), onPending: (pending) => screen.showFlagReminders(pending) })));
  // The one reminder loop of events and tasks, from the stored instant once the settings are read.
  if (call) stops.push(startRemindersAfter(settingsRead, createPageReminders({
    call,
    listTasks: () => listAllTasks(call),
    readGroup: async () => (lastSettings ?? (await client.settings.getSettings()))['calendar'],
    writeGroup: async (patch) => void (await client.settings.updateSettings({ calendar: { ...patch } })),
    onEvents: (due) => desktop?.eventReminders(due),
    onTasks: (due) => desktop?.taskReminders(due),
  })));
  // The panel starts from the mount's one read (or what a save gave since).
  void settingsRead.then(() => settingsArea.panel.load(lastSettings ?? undefined));
  void banners.load();
  validation.onQueued();
  if (mail) {
    void mail.pop3RelayStatuses().then((all) => pop3Relay.set({ ...all, ...pop3Relay.get() }), () => undefined);
  }

  const readQuotas = async (): Promise<void> => {
    if (!mail) return;
    await Promise.all(mailbox.accountLabels().map(async ({ id }) => {
      try {
        healthStore.noteQuota(id, readQuota(await mail.mailboxQuota(id)));
      } catch {
        healthStore.noteQuota(id, null);
      }
    }));
    publishHealth();
  };
  if (agenda) stops.push(agenda.attach(otherView));
  if (contacts) stops.push(contacts.attach(otherView));
  if (tasks) stops.push(tasks.attach(otherView));
  if (feeds) stops.push(feeds.controller.start(), feeds.attach(otherView));
  stops.push(banners.stop, screen.stop, startPeriodicWork([
    ...(agenda?.jobs ?? []),
    ...(contacts?.jobs ?? []),
    ...(tasks?.jobs ?? []),
    { name: 'mail-refresh', firstMs: FRAME_PERIODS.mailRefreshMs, everyMs: FRAME_PERIODS.mailRefreshMs, run: () => mailbox.requestRefresh() },
    { name: 'unsupported-version', firstMs: FRAME_PERIODS.unsupportedCheckMs, everyMs: FRAME_PERIODS.unsupportedCheckMs, run: () => banners.checkUnsupported() },
    { name: 'quotas', firstMs: FRAME_PERIODS.quotaFirstMs, everyMs: FRAME_PERIODS.quotaEveryMs, run: readQuotas },
  ]));

  // Offline cache clean-up, once per mount, after every connection has settled.
  const services = client.services;
  const cleaned = (async (): Promise<void> => {
    if (!services) return;
    await loaded;
    await mailbox.connectionsSettled();
    // The mount's one read, or what a later save or re-read gave: no second read for this.
    await settingsRead;
    const keepDays = lastSettings ? offlineRetentionDays(lastSettings) : 0;
    if (keepDays !== 0) await services.cleanOfflineCache(keepDays);
  })().catch(() => undefined);

  const followSetup = (): void => accounts.setup.setNeedsFirstAccount(mailbox.getModel().inbox.phase === 'setup');
  stops.push(mailbox.subscribe(followSetup), accounts.stop);
  followSetup();

  return {
    shell,
    hooks,
    mailbox,
    list,
    banners,
    loaded,
    health,
    pop3Relay,
    session,
    settingsSection: () => settingsSection,
    cleaned,
    stop() {
      for (const s of stops.splice(0)) s();
    },
  };
}
