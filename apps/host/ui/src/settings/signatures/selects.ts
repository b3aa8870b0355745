// The identity form's signature choices (the account detail): the default of new messages and of
// replies, each "main", an entry or "none", and the way to the signatures screen. Pure.
import { MAIN, NONE, storedEntries } from '../../compose/signatures/model';
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';

export function signatureSelects(texts: Texts, identity: Readonly<Record<string, unknown>>): SafeHtml {
  const t = texts.t;
  const choices: [string, string][] = [[MAIN, t('compose.signature.main')], ...storedEntries(identity).map((e): [string, string] => [e.id, e.name || e.id]), [NONE, t('compose.signature.none')]];
  const one = (name: string, label: string): SafeHtml => {
    const stored = typeof identity[name] === 'string' && identity[name] !== '' ? String(identity[name]) : MAIN;
    const current = choices.some(([id]) => id === stored) ? stored : MAIN;
    const id = `acc-identity-${name}`;
    return html`<div class="settings-field"><label for="${id}">${t(label)}</label><select id="${id}" name="${name}">${joinHtml(choices.map(([v, l]) => html`<option value="${v}"${v === current ? html` selected` : ''}>${l}</option>`))}</select></div>`;
  };
  return html`<fieldset class="settings-fieldset" data-role="identity-signatures"><legend>${t('settings.signatures.title')}</legend>${one('newMessageSignature', 'settings.accounts.identity.signatures.newMessages')}${one('replySignature', 'settings.accounts.identity.signatures.replies')}<button type="button" class="acc-btn" data-action="settings.section" data-section="signatures">${t('settings.accounts.identity.signatures.edit')}</button></fieldset>`;
}
