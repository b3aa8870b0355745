// The device-linking pop-up shown on every screen: the incoming requests read at start, when the
// page becomes visible, on the agent's "pairing-request" event and then every 3 s while one is
// shown (15 s otherwise); "later" puts a request aside until it is claimed or its code arrives.
// One answer at a time. No document.
import type { AgentCall } from '../../agent/call';
import type { ActionTable } from '../../core/contract';
import type { Texts } from '../../frame/texts-type';
import { html, type SafeHtml } from '../../html';
import { groupedCode, readIncoming, type IncomingRequest } from '../maker/section';

export const SHOWN_POLL_MS = 3_000;
export const IDLE_POLL_MS = 15_000;

export interface PairingPopupModel {
  shown: IncomingRequest | null;
  busy: boolean;
}

export interface PairingPopup {
  getModel(): PairingPopupModel;
  subscribe(listener: () => void): () => void;
  readonly actions: ActionTable;
  refresh(): Promise<void>;
  /** Shows the requests again, those put aside included (the status-bar item). */
  reopen(): Promise<void>;
  stop(): void;
}

/** The key a put-aside request is remembered by: it comes back when it changes. */
export const asideKey = (r: IncomingRequest): string => `${r.id}|${r.claimed}|${r.code}`;

/** The request shown: the first claimed one not put aside, else the first not put aside. */
export function shownRequest(list: readonly IncomingRequest[], aside: ReadonlySet<string>): IncomingRequest | null {
  const open = list.filter((r) => !aside.has(asideKey(r)));
  return open.find((r) => r.claimed) ?? open[0] ?? null;
}

export function createPairingPopup(call: AgentCall, after: (ms: number, fn: () => void) => () => void): PairingPopup {
  let list: IncomingRequest[] = [];
  const aside = new Set<string>();
  let model: PairingPopupModel = { shown: null, busy: false };
  const listeners = new Set<() => void>();
  let cancel: () => void = () => undefined;
  let stopped = false;
  const set = (patch: Partial<PairingPopupModel>): void => {
    model = { ...model, ...patch };
    for (const l of [...listeners]) l();
  };
  const schedule = (): void => {
    cancel();
    if (!stopped) cancel = after(model.shown ? SHOWN_POLL_MS : IDLE_POLL_MS, () => void refresh());
  };
  const refresh = async (): Promise<void> => {
    try {
      list = readIncoming(await call('devicePairingIncoming', {}));
    } catch {
      // The list stays; the next read tries again.
    }
    set({ shown: shownRequest(list, aside) });
    schedule();
  };
  const answer = (method: string) => async (el: { getAttribute(n: string): string | null }) => {
    const id = el.getAttribute('data-pairing-id') ?? '';
    if (model.busy || !id) return;
    set({ busy: true });
    try {
      await call(method, { id });
    } catch {
      // The fresh read shows what stands.
    }
    set({ busy: false });
    await refresh();
  };
  const later = (): void => {
    if (model.shown) aside.add(asideKey(model.shown));
    set({ shown: shownRequest(list, aside) });
    schedule();
  };
  return {
    getModel: () => model,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    actions: {
      'app.devicePairing.claim': answer('devicePairingClaim'),
      'app.devicePairing.approve': answer('devicePairingApprove'),
      'app.devicePairing.refuse': answer('devicePairingRefuse'),
      'app.devicePairing.later': () => later(),
    },
    refresh,
    reopen() {
      aside.clear();
      return refresh();
    },
    stop() {
      stopped = true;
      cancel();
      listeners.clear();
    },
  };
}

function hm(texts: Texts, iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return '';
  try {
    return new Intl.DateTimeFormat(texts.locale, { hour: '2-digit', minute: '2-digit' }).format(d);
  } catch {
    return iso;
  }
}

/** The pop-up, or nothing while no request is shown. The primary button carries data-autofocus. */
export function pairingPopupView(texts: Texts, model: PairingPopupModel): SafeHtml {
  const r = model.shown;
  if (!r) return html``;
  const t = texts.t;
  const id = html` data-pairing-id="${r.id}"${model.busy ? html` disabled aria-busy="true"` : ''}`;
  const button = (action: string, key: string, primary = false) =>
    html`<button type="button" class="acc-btn${primary ? ' acc-primary' : ''}" data-action="${action}"${id}${primary ? html` data-autofocus` : ''}>${t(key)}</button>`;
  let body: SafeHtml;
  if (r.claimed && r.code) {
    body = html`<p>${t('app.devicePairing.compare')}</p><p class="acc-code" data-role="pairing-code">${groupedCode(r.code)}</p><div class="acc-actions">${button('app.devicePairing.approve', 'app.devicePairing.approve', true)}${button('app.devicePairing.refuse', 'app.devicePairing.refuse')}</div>`;
  } else if (r.claimed) {
    body = html`<p>${t('app.devicePairing.waitCode')}</p><div class="acc-actions">${button('app.devicePairing.refuse', 'app.devicePairing.refuse')}${button('app.devicePairing.later', 'app.devicePairing.later')}</div>`;
  } else {
    body = html`<p>${t('app.devicePairing.question')}</p><div class="acc-actions">${button('app.devicePairing.claim', 'app.devicePairing.itsMe', true)}${button('app.devicePairing.refuse', 'app.devicePairing.notMe')}${button('app.devicePairing.later', 'app.devicePairing.later')}</div>`;
  }
  return html`<div class="acc-backdrop" data-role="device-pairing-layer"><section class="acc-dialog" role="dialog" aria-modal="true" aria-labelledby="acc-pairing-title" data-component="device-pairing-popup" data-pairing-key="${asideKey(r)}"><h2 class="acc-title" id="acc-pairing-title">${t('app.devicePairing.popupTitle')}</h2><p><strong>${r.label}</strong> · ${t('app.devicePairing.askedAt', { time: hm(texts, r.createdAt) })}</p>${body}</section></div>`;
}
