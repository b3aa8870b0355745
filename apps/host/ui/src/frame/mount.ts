// Mounting the frame into #app: the header, the navigation, the mail view with its banners, the
// other panels' view and the status bar, each drawn from its model once per animation frame.
// Main thread only.
import { installActionTable } from '../actions';
import type { AgentClient } from '../agent/client';
import type { LocaleStore } from '../i18n';
import { mountHeader, mountStatusBar, startBackgroundColour, startSidebarLayout, type Frameless } from '../layout';
import type { Platform } from '../socle/platform';
import type { KeyValueStorage } from '../socle/storage';
import type { Activity } from '../socle/status-bar';
import { createViewHost } from '../view';
import { frameSheet } from './frame-sheet';
import { absentHooks, type FrameHooks } from './hooks';
import { firstSyncText } from './first-sync';
import { bannersView, inboxView } from './mail-view';
import { createMailboxController, type MailboxModel } from './mailbox-controller';
import { createShellModel, type ShellModel } from './shell-model';
import type { Texts } from './texts-type';

export interface SessionInfo {
  label: string;
  expired: boolean;
  deconnecter(): Promise<void>;
}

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
  /** The shell's text when the agent was reported down at boot (the frame then runs on the demo). */
  agentDown?: string | null;
}

export interface MountedFrame {
  shell: ShellModel;
  hooks: FrameHooks;
  mailbox: ReturnType<typeof createMailboxController>;
  /** Settles when the first load of the mail view has ended (never rejects). */
  loaded: Promise<void>;
}

function element<K extends keyof HTMLElementTagNameMap>(doc: Document, tag: K, classes: string): HTMLElementTagNameMap[K] {
  const el = doc.createElement(tag);
  if (classes) el.className = classes;
  return el;
}

function installSheet(doc: Document): void {
  if (doc.head.querySelector('style[data-ql-frame]')) return;
  const style = doc.createElement('style');
  style.setAttribute('data-ql-frame', '');
  style.textContent = frameSheet();
  doc.head.appendChild(style);
}

function activities(texts: Texts, model: MailboxModel): Activity[] {
  const pending = model.banners.pending.map((p): Activity => ({ label: p.subject || p.kind, state: p.attempts > 0 ? 'failed' : 'running', detail: p.accountName }));
  const syncs = model.firstSync.filter((f) => f.status.state === 'running').map((f): Activity => ({ label: firstSyncText(texts, f.name, f.status), state: 'running' }));
  return [...pending, ...syncs];
}

export function mountFrame(app: HTMLElement, deps: FrameDeps): MountedFrame {
  const doc = app.ownerDocument;
  const { client, locale } = deps;
  installSheet(doc);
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
  const inboxBox = element(doc, 'div', 'app-shell-inbox');
  mailView.append(bannerBox, inboxBox);
  const otherView = element(doc, 'main', 'app-shell-view');
  otherView.hidden = true;
  app.append(header, sessionBanner, navBox, mailView, otherView);

  const frameless = deps.frameless();
  const { bar: statusBar } = mountStatusBar(app, t);
  const head = mountHeader(header, t, deps.platform, frameless);
  const sidebar = startSidebarLayout(doc, app, deps.storage, deps.platform, () => false, (shown) => head.setSidebarPressed(shown));
  startBackgroundColour(doc, deps.scope);

  const shell = createShellModel();
  const mailbox = createMailboxController({
    call: client.agent(),
    inMemory: client.inMemory,
    mail: client.mail,
    accounts: client.settings,
    storage: deps.storage,
    unavailable: deps.agentDown ?? null,
  });

  const navHost = createViewHost(navBox);
  const otherHost = createViewHost(otherView);
  const bannerHost = createViewHost(bannerBox);
  const inboxHost = createViewHost(inboxBox);

  const drawShell = (): void => {
    navHost.scheduleRender(() => navHost.render(shell.renderNav(texts())));
    const state = shell.getModel();
    const mail = state.active === 'mail';
    mailView.hidden = !mail;
    otherView.hidden = mail;
    if (!mail) otherHost.scheduleRender(() => otherHost.render(shell.renderPanel(texts(), state.active)));
  };
  let shownSyncItems = new Set<string>();
  const drawMail = (): void => {
    const model = mailbox.getModel();
    bannerHost.scheduleRender(() => bannerHost.render(bannersView(texts(), model.banners)));
    inboxHost.scheduleRender(() => inboxHost.render(inboxView(texts(), model.inbox)));
    inboxBox.setAttribute('aria-busy', String(model.inbox.phase === 'busy'));
    statusBar.setActivities(activities(texts(), model));
    // Retrying and stopped first synchronisations also sit on the left of the status bar.
    const items = new Set<string>();
    for (const f of model.firstSync) {
      if (f.status.state !== 'retrying' && f.status.state !== 'stopped') continue;
      const id = `first-sync:${f.accountId}`;
      items.add(id);
      statusBar.setItem(id, { side: 'left', text: firstSyncText(texts(), f.name, f.status), tone: f.status.state === 'retrying' ? 'warning' : 'error', title: t('app.firstSync.resume') });
    }
    for (const id of shownSyncItems) if (!items.has(id)) statusBar.setItem(id, null);
    shownSyncItems = items;
    shell.setMailUnread(model.unread);
  };
  shell.subscribe(drawShell);
  mailbox.subscribe(drawMail);
  locale.subscribe(() => {
    drawShell();
    drawMail();
  });

  installActionTable(app, {
    'app.panel': (el) => {
      const id = el.getAttribute('data-panel') ?? '';
      const sub = el.getAttribute('data-sub');
      if (id === 'mail' && shell.getModel().active === 'mail' && !sub) sidebar.toggle();
      else shell.setActivePanel(id, sub ?? undefined);
    },
    'app.layout.toggleSidebar': () => sidebar.toggle(),
    'app.help.toggle': () => shell.toggleHelp(),
  });
  installActionTable(mailView, mailbox.actions);

  drawShell();
  drawMail();
  // The accounts are read first, then the settings once.
  const loaded = mailbox.load().catch(() => undefined);
  void client.settings.getSettings().then(
    (settings) => {
      const health = (settings as Record<string, unknown>)['health'];
      const crValidation = typeof health === 'object' && health !== null && (health as Record<string, unknown>)['crValidation'] === true;
      shell.setRules({ crValidation });
    },
    () => undefined,
  );

  return { shell, hooks: { ...absentHooks(), openSettingsSection: () => shell.setActivePanel('settings') }, mailbox, loaded };
}
