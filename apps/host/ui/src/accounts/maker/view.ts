// The maker-account section's markup. Pure.
import { dashboardUrl, type IssuerLine } from '../../agent/signin/config';
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { AccountEntry } from '../../settings/accounts';
import { groupedCode, type MakerState } from './section';

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

function hm(texts: Texts, iso: string | undefined): string {
  const d = iso ? new Date(iso) : null;
  if (!d || Number.isNaN(d.getTime())) return '';
  try {
    return new Intl.DateTimeFormat(texts.locale, { hour: '2-digit', minute: '2-digit' }).format(d);
  } catch {
    return iso!;
  }
}

function busy(on: boolean): SafeHtml {
  return on ? html` disabled aria-busy="true"` : html``;
}

function awaitingBlock(texts: Texts, state: MakerState, awaiting: readonly AccountEntry[]): SafeHtml {
  if (!awaiting.length) return html``;
  const t = texts.t;
  const rows = awaiting.map((e) => {
    const id = e.account.id;
    const name = str(e.account['displayName']) || str(e.account['email']);
    const auth = (e.account['auth'] ?? {}) as Record<string, unknown>;
    const password = auth['kind'] === 'password' && e.account['protocol'] !== 'exchange';
    const check = state.awaiting[id];
    const body = password
      ? html`<form novalidate class="settings-form acc-row" data-form="settings.inventory.unlock" data-account-id="${id}"><label for="acc-unlock-${id}">${name}</label><input type="password" id="acc-unlock-${id}" name="password" autocomplete="off"><button type="submit" class="acc-btn"${busy(check?.pending === true)}>${t(check?.pending ? 'settings.inventory.unlockPending' : 'settings.inventory.unlock')}</button></form>${check?.messageKey ? html`<p role="alert">${t(check.messageKey)}</p>` : ''}`
      : html`<p><strong>${name}</strong> — ${t('settings.inventory.awaitingSignIn')}</p>`;
    return html`<li data-key="${id}" data-account-id="${id}">${body}</li>`;
  });
  return html`<section class="acc-card" data-role="inventory-awaiting"><h4>${t('settings.inventory.awaitingTitle')}</h4><p class="settings-help">${t('settings.inventory.awaitingHint')}</p><ul class="acc-plain">${joinHtml(rows)}</ul></section>`;
}

function incomingBlock(texts: Texts, state: MakerState): SafeHtml {
  if (!state.incoming.length) return html``;
  const t = texts.t;
  const rows = state.incoming.map((r) => {
    const id = html` data-pairing-id="${r.id}"`;
    const middle = !r.claimed
      ? html`<button type="button" class="acc-btn acc-primary" data-action="settings.inventory.claim"${id}>${t('app.devicePairing.itsMe')}</button>`
      : r.code
        ? html`<p>${t('settings.inventory.incomingCode')} <strong data-role="pairing-code">${groupedCode(r.code)}</strong></p>`
        : html`<p>${t('settings.inventory.incomingWaitCode')}</p>`;
    const approve = r.claimed ? html`<button type="button" class="acc-btn acc-primary" data-action="settings.inventory.approve"${id}${r.code ? '' : html` disabled`}>${t('settings.inventory.approve')}</button>` : '';
    return html`<li data-key="${r.id}"><p>${t('settings.inventory.incomingTitle', { label: r.label })}</p>${middle}<div class="acc-row">${approve}<button type="button" class="acc-btn" data-action="settings.inventory.refuse"${id}>${t('settings.inventory.refuse')}</button></div></li>`;
  });
  return html`<ul class="acc-plain" data-role="pairing-incoming">${joinHtml(rows)}</ul>`;
}

function outgoingBlock(texts: Texts, state: MakerState): SafeHtml {
  const t = texts.t;
  const o = state.outgoing;
  const error = state.outgoingError ? html`<p role="alert">${t(state.outgoingError)}</p>` : '';
  if (o?.state === 'waiting' || o?.state === 'confirm') {
    const line = o.state === 'waiting' ? html`<p>${t('settings.inventory.waiting')}</p>` : html`<p>${t('settings.inventory.confirmCode')} <strong data-role="pairing-code">${groupedCode(o.code ?? '')}</strong></p>`;
    return html`<div data-role="pairing-request" data-state="${o.state}">${line}<button type="button" class="acc-btn" data-action="settings.inventory.requestCancel">${t('settings.inventory.cancel')}</button></div>`;
  }
  const after = o?.state === 'refused' ? html`<p>${t('settings.inventory.refused')}</p>` : o?.state === 'expired' ? html`<p>${t('settings.inventory.expired')}</p>` : '';
  return html`<div data-role="pairing-request" data-state="${o?.state ?? ''}">${after}${error}<button type="button" class="acc-btn acc-primary" data-action="settings.inventory.request">${t('settings.inventory.request')}</button><p class="settings-help">${t('settings.inventory.requestHint')}</p></div>`;
}

function pairForm(texts: Texts, state: MakerState): SafeHtml {
  const t = texts.t;
  return html`<form novalidate class="settings-form acc-row" data-form="settings.inventory.pair"><label for="acc-pair-code">${t('settings.inventory.pairLabel')}</label><input id="acc-pair-code" name="code" autocomplete="off" spellcheck="false"><button type="submit" class="acc-btn"${busy(state.inventoryBusy)}>${t('settings.inventory.pair')}</button></form>`;
}

function credentialsBlock(texts: Texts, state: MakerState): SafeHtml {
  const c = state.credentials;
  if (!c || c.state === 'unavailable' || c.state === 'signed-out') return html``;
  const t = texts.t;
  const key = state.recoveryKey
    ? html`<div role="alert" class="acc-note" data-role="recovery-key"><p>${t('settings.credentials.recoveryTitle')}</p><code>${state.recoveryKey}</code><p>${t('settings.credentials.recoveryHint')}</p><button type="button" class="acc-btn acc-primary" data-action="settings.credentials.recoveryDone">${t('settings.credentials.recoveryDone')}</button></div>`
    : '';
  const error = state.credentialsError ? html`<p role="alert">${t(state.credentialsError)}</p>` : '';
  const body = c.state === 'ready'
    ? html`<p>${t('settings.credentials.active', { time: hm(texts, c.lastSyncAt) })}</p>${c.error ? html`<p class="acc-note">${t('settings.credentials.syncFailed')}</p>` : ''}<button type="button" class="acc-btn" data-action="settings.credentials.disable"${busy(state.credentialsBusy)}>${t('settings.credentials.disable')}</button>`
    : html`<p>${t('settings.credentials.intro')}</p><button type="button" class="acc-btn" data-action="settings.credentials.enable"${busy(state.credentialsBusy)}>${t('settings.credentials.enable')}</button><details><summary>${t('settings.credentials.restoreSummary')}</summary><form novalidate class="settings-form acc-row" data-form="settings.credentials.restore"><label for="acc-recovery">${t('settings.credentials.restoreLabel')}</label><input id="acc-recovery" name="recoveryKey" type="password" autocomplete="off" spellcheck="false"><button type="submit" class="acc-btn"${busy(state.credentialsBusy)}>${t('settings.credentials.restore')}</button></form></details>`;
  return html`<section class="acc-card" data-role="credentials-sync"><h4>${t('settings.credentials.title')}</h4>${key}${body}${error}</section>`;
}

function inventoryBlock(texts: Texts, state: MakerState, awaiting: readonly AccountEntry[], accountName: (id: string) => string): SafeHtml {
  const t = texts.t;
  const inv = state.inventory;
  const error = state.inventoryError ? html`<p role="alert">${t(state.inventoryError)}</p>` : '';
  let body: SafeHtml;
  if (inv?.state === 'ready') {
    const needs = inv.needsCredentials.length && !awaiting.length ? html`<p>${t('settings.inventory.needsCredentials', { names: inv.needsCredentials.map(accountName).join(', ') })}</p>` : '';
    const conflicts = inv.conflicts.map((c) => html`<p>${t(c.reason === 'edit-beats-delete' ? 'settings.inventory.conflictKeptAfterDelete' : 'settings.inventory.conflictFirstWins', { name: accountName(c.accountId) })}</p>`);
    const code = state.code ? html`<p data-role="inventory-code"><strong>${groupedCode(state.code)}</strong> ${t('settings.inventory.codeHint')}</p>` : '';
    body = html`<p>${t('settings.inventory.active')}${inv.lastSyncAt ? ` — ${t('settings.inventory.lastSync', { time: hm(texts, inv.lastSyncAt) })}` : ''}</p>${incomingBlock(texts, state)}${needs}${joinHtml(conflicts)}${code}<details><summary>${t('settings.inventory.otherMethod')}</summary><button type="button" class="acc-btn" data-action="settings.inventory.code"${busy(state.inventoryBusy)}>${t('settings.inventory.showCode')}</button></details><div class="acc-row"><button type="button" class="acc-btn" data-action="settings.inventory.syncNow"${busy(state.inventoryBusy)}>${t('settings.inventory.syncNow')}</button><button type="button" class="acc-btn" data-action="settings.inventory.disable"${busy(state.inventoryBusy)}>${t('settings.inventory.disable')}</button></div>${credentialsBlock(texts, state)}`;
  } else if (inv?.state === 'signed-out') body = html`<p>${t('settings.inventory.signedOut')}</p>`;
  else {
    body = html`<button type="button" class="acc-btn acc-primary" data-action="settings.inventory.enable"${busy(state.inventoryBusy)}>${t('settings.inventory.enable')}</button>${outgoingBlock(texts, state)}<details><summary>${t('settings.inventory.otherMethod')}</summary>${pairForm(texts, state)}</details>`;
  }
  return html`<section class="acc-card" data-role="inventory-sync"${state.inventoryBusy ? html` aria-busy="true"` : ''}><h3>${t('settings.inventory.title')}</h3><p class="settings-help">${t('settings.inventory.intro')}</p>${awaitingBlock(texts, state, awaiting)}${body}${error}</section>`;
}

/** The identity server in force and where it was set, or the installation's refusal with its reason. */
function issuerView(texts: Texts, issuer: IssuerLine | null): SafeHtml {
  const t = texts.t;
  if (!issuer) return html``;
  if (issuer.kind === 'refused') return html`<p role="alert" data-role="brelloc-issuer" data-state="refused">${t('settings.brelloc.issuer.refused')} <code>${issuer.reason}</code></p>`;
  return html`<p class="settings-help" data-role="brelloc-issuer" data-state="${issuer.installation ? 'installation' : 'default'}">${t('settings.brelloc.issuer.label')} : <code>${issuer.url}</code> (${t(issuer.installation ? 'settings.brelloc.issuer.installation' : 'settings.brelloc.issuer.default')})</p>`;
}

/** The dashboard opens in the browser (the page's links to a new window go there); absent for an address not allowed. */
function dashboardLink(texts: Texts, issuer: IssuerLine | null): SafeHtml {
  const url = dashboardUrl(issuer);
  return url ? html`<p><a class="acc-link" data-role="brelloc-dashboard" href="${url}" target="_blank" rel="noopener noreferrer">${texts.t('settings.brelloc.open')}</a></p>` : html``;
}

export function makerSectionView(texts: Texts, state: MakerState, awaiting: readonly AccountEntry[], hasAgent: boolean): SafeHtml {
  const t = texts.t;
  const title = html`<h2 class="settings-section-title" id="settings-section-title">${t('settings.brelloc.title')}</h2>`;
  const s = state.session;
  const names = new Map(awaiting.map((e) => [e.account.id, str(e.account['displayName']) || str(e.account['email'])]));
  const hints = html`<p class="settings-help">${t('settings.brelloc.hint')}</p><p class="settings-help">${t('settings.brelloc.hub')}</p>`;
  if (!s) {
    return html`<div class="acc-settings" data-component="account-settings" data-section-body="brelloc">${title}<p>${t('settings.brelloc.unavailable')}</p>${issuerView(texts, state.issuer)}${hints}${dashboardLink(texts, state.issuer)}</div>`;
  }
  const initial = [...s.label][0]?.toUpperCase() ?? '';
  const identity = html`<div class="acc-row" data-role="brelloc-identity"><span class="acc-badge" aria-hidden="true">${initial}</span><div><strong>${s.label}</strong><p>${t(s.expired ? 'settings.brelloc.expired' : 'settings.brelloc.signedInAs')}</p>${dashboardLink(texts, state.issuer)}</div>${s.expired ? html`<button type="button" class="acc-btn" data-action="settings.brelloc.signOut">${t('settings.brelloc.reconnect')}</button>` : ''}</div>`;
  return html`<div class="acc-settings" data-component="account-settings" data-section-body="brelloc">${title}${identity}${hasAgent ? inventoryBlock(texts, state, awaiting, (id) => names.get(id) ?? id) : ''}${issuerView(texts, state.issuer)}${hints}<button type="button" class="acc-btn" data-variant="danger" data-action="settings.brelloc.signOut">${t('settings.brelloc.signOut')}</button><p class="settings-help">${t('settings.brelloc.signOut.hint')}</p></div>`;
}
