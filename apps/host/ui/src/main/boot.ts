// The page's boot: the agent client, the installation's sign-in answer raced against 5 s, the
// sign-in gate when a configuration is in force, then the frame in #app. The update is confirmed
// healthy at most once, and only on the gate's paths (without a gate the start script does it).
// Main thread only; never rejects.
import { AgentError, type AgentCall } from '../agent/call';
import { createAgentClient, type AgentClient } from '../agent/client';
import { inPageDraftStore } from '../agent/adapters/compose-stores';
import { createAssistantTransport } from '../agent/adapters/services';
import { createInMemoryMail } from '../agent/demo-seed';
import { createSettingsService } from '../settings/service';
import { startInlineStyleApplier } from '../behaviours';
import { mountFrame, type MountedFrame, type SessionInfo } from '../frame';
import { bindDocumentLang, createAppLocaleStore, type LocaleStore } from '../i18n';
import { mountGateTitlebar, startFrameless, type Frameless } from '../layout';
import { createHealthConfirmation, followGate, mountAuthScreen, prepareSignIn, signInOptionsForPage, type SignInSetup } from '../signin';
import { markPlatform } from '../socle/platform';
import { startTooltips } from '../socle/tooltips';
import type { KeyValueStorage } from '../socle/storage';
import { pageBridge } from '../start/bridge';
import { createUpdateClient } from '../updates/client';
import { createInterfaceTrace } from '../settings/diagnostics/trace';

export interface BootResult {
  client: AgentClient;
  locale: LocaleStore;
  setup: SignInSetup;
  /** Settles with the frame once it is mounted (after sign-in when a gate shows). */
  frame: Promise<MountedFrame>;
}

const DOWN_CODES = new Set(['AgentUnavailable', 'AgentStopped', 'AgentWriteFailed']);

/** The client as outside the shell: no agent, the demonstration mailbox, in-page settings and drafts, no agent services. */
function withoutAgent(client: AgentClient): AgentClient {
  return {
    ...client,
    agent: () => undefined,
    hasAgent: false,
    mail: undefined,
    inMemory: createInMemoryMail(false),
    settings: createSettingsService(undefined),
    drafts: inPageDraftStore(),
    services: undefined,
    assistant: createAssistantTransport(undefined),
  };
}

function pageStorage(w: Window): KeyValueStorage | null {
  try {
    return w.localStorage;
  } catch {
    return null;
  }
}

/** Boots the page in `w`. Answers null when the document has no #app. */
export interface BootOptions {
  /** The issuer race's limit (5 s). */
  raceMs?: number;
  /** The gate's pause between reads of a session while the agent starts. */
  sleep?: (ms: number) => Promise<void>;
}

export async function boot(w: Window, options: BootOptions = {}): Promise<BootResult | null> {
  const doc = w.document;
  const app = doc.getElementById('app');
  if (!app) return null;
  // The trace times every agent call from the first one on.
  const trace = createInterfaceTrace({ visible: () => doc.visibilityState === 'visible', focused: () => doc.hasFocus() });
  const shellClient = createAgentClient(w, { timing: (method, run) => trace.timing(method, run) });
  const locale = createAppLocaleStore();
  // The document's language follows the interface's, for its whole life.
  bindDocumentLang(locale, doc);
  // The shell may report the agent down (not started, stopped, unwritable): then the page runs as
  // without an agent, on the demonstration mailbox, and says why.
  let agentDown: string | null = null;
  const raw = shellClient.agent();
  const watched: AgentCall | undefined = raw
    ? (method, params) =>
        raw(method, params).catch((error: unknown) => {
          if (error instanceof AgentError && error.code !== undefined && DOWN_CODES.has(error.code)) agentDown = error.message;
          throw error;
        })
    : undefined;
  // The page's own options carry a pending in-page login across the trip to the identity service
  // and complete it when the page comes back with its code and state.
  const setup = await prepareSignIn({
    ...signInOptionsForPage(w, watched),
    ...(options.raceMs !== undefined ? { raceMs: options.raceMs } : {}),
    ...(options.sleep ? { sleep: options.sleep } : {}),
  });
  const client: AgentClient = agentDown === null ? shellClient : withoutAgent(shellClient);
  startInlineStyleApplier(doc.documentElement);
  startTooltips(doc);
  const platform = markPlatform(doc);
  const storage = pageStorage(w);
  const bridge = pageBridge(w);
  const confirmHealthy = createHealthConfirmation(bridge ? (command) => bridge.invoke(command) : undefined);
  let current: Frameless | null = null;
  const frameless = (): Frameless => {
    current?.remove();
    current = startFrameless(doc, app, w, platform);
    return current;
  };
  const agentCall: AgentCall | undefined = client.agent() ? (method, params) => client.agent()!(method, params) : undefined;
  const updates = createUpdateClient({ call: agentCall, invoke: bridge ? (command, args) => bridge.invoke(command, args) : undefined, settings: client.settings });
  const mount = (session: SessionInfo | null): MountedFrame => mountFrame(app, { client, locale, platform, frameless, storage, scope: w, session, issuer: setup.issuer, agentDown, updates, trace });

  if (!setup.gate || !setup.redirect) return { client, locale, setup, frame: Promise.resolve(mount(null)) };

  const gate = setup.gate;
  app.replaceChildren();
  const removeBar = mountGateTitlebar(app, (k, p) => locale.t(k, p), platform, frameless());
  const screen = doc.createElement('div');
  screen.setAttribute('data-role', 'sign-in');
  app.append(screen);
  const removeScreen = mountAuthScreen(screen, gate, setup.redirect);
  const frame = new Promise<MountedFrame>((resolve) => {
    const leaveGate = (session: SessionInfo | null): MountedFrame => {
      removeScreen();
      removeBar();
      const mounted = mount(session);
      resolve(mounted);
      return mounted;
    };
    followGate(
      setup,
      {
        onSignedOut: confirmHealthy,
        onSignedIn: (summary) => {
          const mounted = leaveGate(summary);
          void mounted.loaded.then(confirmHealthy);
        },
        // The gate could never complete: the user gets the frame rather than a dead end.
        onUnreachable: () => void leaveGate(null),
      },
      () => w.location.reload(),
    );
  });
  return { client, locale, setup, frame };
}
