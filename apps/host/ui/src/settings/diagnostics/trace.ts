// The interface trace: what the page notices about its own responsiveness, in memory, at most 300
// lines: slow and failed agent calls (method names only, never parameters), repeated clicks,
// gesture timing, a frozen window, list timing, alerts shown and uncaught errors. The beta
// channel sends it, addresses masked. Main thread only.
import { redactAddresses } from './report';

export const TRACE_LINES = 300;
const SLOW_CALL_MS = 1_000;
const GESTURE_CONTEXT_MS = 10_000;
const REPEAT_MS = 1_500;
const QUIET_MS = 400;
const GESTURE_LIMIT_MS = 30_000;
const GESTURE_REPORT_MS = 300;
const BEAT_MS = 1_000;
const FROZEN_MS = 1_500;

export interface TraceClock {
  now(): number;
  iso(): string;
}

export interface InterfaceTrace {
  add(message: string): void;
  lines(): readonly string[];
  /** The lines as one text with every e-mail address masked. */
  text(): string;
  /** The agent client's call timing. */
  timing<T>(method: string, run: () => Promise<T>): Promise<T>;
  /** The gesture and focus context appended to slow things, or "". */
  context(): string;
  noteClick(action: string): void;
  noteFirstList(count: number, sinceOpenMs: number, scriptStartMs: number): void;
  noteListComputed(ms: number, count: number): void;
  noteMailView(view: string): void;
}

export interface TraceEnvironment {
  clock?: TraceClock;
  visible?: () => boolean;
  focused?: () => boolean;
}

const systemClock: TraceClock = { now: () => performance.now(), iso: () => new Date().toISOString() };

export function errorCode(error: unknown): string | null {
  const code = typeof error === 'object' && error !== null ? (error as { code?: unknown }).code : undefined;
  return typeof code === 'string' && /^[A-Za-z_]{2,40}$/.test(code) ? code : null;
}

export function createInterfaceTrace(env: TraceEnvironment = {}): InterfaceTrace {
  const clock = env.clock ?? systemClock;
  const visible = env.visible ?? (() => true);
  const focused = env.focused ?? (() => true);
  const kept: string[] = [];
  let lastGesture: { action: string; at: number } | null = null;
  let repeat: { action: string; at: number; count: number } | null = null;
  const add = (message: string): void => {
    kept.push(`${clock.iso()} [interface] ${message}`);
    if (kept.length > TRACE_LINES) kept.splice(0, kept.length - TRACE_LINES);
  };
  const context = (): string => {
    const parts: string[] = [];
    if (!focused()) parts.push('fenêtre sans le focus');
    if (lastGesture) {
      const ago = Math.round(clock.now() - lastGesture.at);
      if (ago <= GESTURE_CONTEXT_MS) parts.push(`dernier geste ${lastGesture.action} il y a ${ago} ms`);
    }
    return parts.length > 0 ? ` (${parts.join(', ')})` : '';
  };
  return {
    add,
    lines: () => kept,
    text: () => redactAddresses(kept.join('\n')),
    context,
    async timing(method, run) {
      const start = clock.now();
      const shownAtStart = visible();
      try {
        const result = await run();
        const ms = Math.round(clock.now() - start);
        if (ms >= SLOW_CALL_MS && shownAtStart && visible()) add(`${method} attendu ${ms} ms${context()}`);
        return result;
      } catch (error) {
        const ms = Math.round(clock.now() - start);
        const name = error instanceof Error && error.name ? error.name : 'erreur';
        const code = errorCode(error);
        add(`${method} ÉCHEC après ${ms} ms (${name}${code ? ` : ${code}` : ''})`);
        throw error;
      }
    },
    noteClick(action) {
      const at = clock.now();
      lastGesture = { action, at };
      repeat = repeat && repeat.action === action && at - repeat.at <= REPEAT_MS ? { action, at, count: repeat.count + 1 } : { action, at, count: 1 };
      if (repeat.count === 3) add(`clics répétés sur ${action} (le bouton ne semble pas répondre)`);
    },
    noteFirstList(count, sinceOpenMs, scriptStartMs) {
      add(`premier affichage : ${count} messages, ${Math.round(sinceOpenMs)} ms après l'ouverture de la fenêtre (script lancé à ${Math.round(scriptStartMs)} ms)${context()}`);
    },
    noteListComputed(ms, count) {
      if (ms >= 300) add(`liste recalculée ${Math.round(ms)} ms (${count} messages)${context()}`);
    },
    noteMailView(view) {
      add(`vue du courrier : ${view}`);
    },
  };
}

/** The action a click names for the trace, or null. */
export function clickedAction(target: Element): string | null {
  const el = target.closest('[data-action]');
  if (el) {
    const action = el.getAttribute('data-action')!;
    const panel = el.getAttribute('data-panel');
    return action === 'app.panel' && panel && /^[a-z-]{1,24}$/.test(panel) ? `${action}:${panel}` : action;
  }
  return target.closest('[data-component="message-row"], [data-message-id]') ? 'message.row' : null;
}

/** The key of an alert: nearest component (or "app"), "/", its role or the nearest one, or its tag. */
export function alertKey(alert: Element): string {
  const component = alert.closest('[data-component]')?.getAttribute('data-component') ?? 'app';
  const role = alert.getAttribute('data-role') ?? alert.closest('[data-role]')?.getAttribute('data-role') ?? alert.tagName.toLowerCase();
  return `${component}/${role}`.replace(/[^\w./-]/g, '').slice(0, 80);
}

/** A description of an error for the trace: its name, valid code and first script location. */
export function describeError(error: unknown, fallback?: { filename?: string; lineno?: number; colno?: number }): string {
  const parts: string[] = [];
  const name = error instanceof Error ? error.name : typeof error === 'object' && error !== null ? String((error as { name?: unknown }).name ?? 'erreur') : 'erreur';
  parts.push(name);
  const code = errorCode(error);
  if (code) parts.push(code);
  const stack = error instanceof Error && typeof error.stack === 'string' ? error.stack : '';
  const at = /([^\s/()@]+\.(?:js|mjs|cjs|ts)):(\d+):(\d+)/.exec(stack);
  if (at) parts.push(`${at[1]}:${at[2]}:${at[3]}`);
  else if (fallback?.filename) parts.push(`${fallback.filename.split('/').pop()}:${fallback.lineno ?? 0}:${fallback.colno ?? 0}`);
  return parts.join(', ');
}

export interface TraceWatchDeps {
  app: HTMLElement;
  trace: InterfaceTrace;
  /** The beta upload: betaInterfaceProbes then betaDiagnosticsStatus; undefined without an agent. */
  call?: ((method: string, params: Record<string, unknown>) => Promise<unknown>) | undefined;
  onBetaStatus?: (status: string) => void;
  /** Settles when the first upload may go (the frame's first load: the accounts come first). */
  firstUploadAfter?: () => Promise<unknown>;
}

/** Clicks, gestures, heartbeat, alerts, errors and the beta upload every 60 s. Answers the stop. */
export function watchInterface(deps: TraceWatchDeps): () => void {
  const { app, trace } = deps;
  const doc = app.ownerDocument;
  const view = doc.defaultView!;
  const stops: Array<() => void> = [];
  let gesture: { action: string; at: number; first: number | null; last: number | null; frame: number } | null = null;
  let changed = false;
  // An alert counts once each time it goes from empty (or absent) to showing a text.
  const shown = new WeakMap<Element, string>();
  const observer = new MutationObserver(() => {
    changed = true;
    for (const alert of doc.querySelectorAll('[role="alert"]')) {
      const text = alert.textContent?.trim() ?? '';
      const before = shown.get(alert) ?? '';
      shown.set(alert, text);
      if (text !== '' && before === '') trace.add(`alerte montrée : ${alertKey(alert)}`);
    }
  });
  observer.observe(doc.body, { subtree: true, childList: true, characterData: true, attributes: true });
  stops.push(() => observer.disconnect());

  const measure = (): void => {
    if (!gesture) return;
    const now = performance.now();
    if (changed) {
      changed = false;
      gesture.first ??= now;
      gesture.last = now;
    }
    const since = now - (gesture.last ?? gesture.at);
    if (since >= QUIET_MS || now - gesture.at >= GESTURE_LIMIT_MS) {
      const g = gesture;
      gesture = null;
      if (g.last !== null && g.last - g.at >= GESTURE_REPORT_MS) {
        const first = g.first !== null && g.first < g.last ? `, première image ${Math.round(g.first - g.at)} ms` : '';
        trace.add(`geste ${g.action} → écran ${Math.round(g.last - g.at)} ms${first}${trace.context()}`);
      }
      return;
    }
    gesture.frame = view.requestAnimationFrame(measure);
  };
  const onClick = (event: Event): void => {
    if (!(event.target instanceof Element)) return;
    const action = clickedAction(event.target);
    if (!action) return;
    trace.noteClick(action);
    if (gesture) view.cancelAnimationFrame(gesture.frame);
    changed = false;
    gesture = { action, at: performance.now(), first: null, last: null, frame: view.requestAnimationFrame(measure) };
  };
  app.addEventListener('click', onClick, true);
  stops.push(() => app.removeEventListener('click', onClick, true));

  let expected = performance.now() + BEAT_MS;
  const beat = view.setInterval(() => {
    const now = performance.now();
    const late = now - expected;
    expected = now + BEAT_MS;
    if (doc.visibilityState === 'visible' && doc.hasFocus() && late >= FROZEN_MS) trace.add(`fenêtre figée ${Math.round(late)} ms${trace.context()}`);
  }, BEAT_MS);
  stops.push(() => view.clearInterval(beat));

  const onError = (event: ErrorEvent): void => trace.add(`erreur de l'interface : ${describeError(event.error, event)}`);
  const onRejection = (event: PromiseRejectionEvent): void => trace.add(`erreur de l'interface : promesse rejetée (${describeError(event.reason)})`);
  view.addEventListener('error', onError);
  view.addEventListener('unhandledrejection', onRejection);
  stops.push(() => {
    view.removeEventListener('error', onError);
    view.removeEventListener('unhandledrejection', onRejection);
  });

  const call = deps.call;
  if (call) {
    const upload = async (): Promise<void> => {
      try {
        await call('betaInterfaceProbes', { text: trace.text() });
        const status = await call('betaDiagnosticsStatus', {});
        if (typeof status === 'string') deps.onBetaStatus?.(status);
      } catch {
        // The next round tries again.
      }
    };
    void Promise.resolve()
      .then(() => deps.firstUploadAfter?.())
      .then(upload, upload);
    const every = view.setInterval(() => void upload(), 60_000);
    stops.push(() => view.clearInterval(every));
  }
  return () => {
    for (const s of stops.splice(0)) s();
  };
}
