// The account setup's markup: the first-account prompt, the add-account dialog with the
// Thunderbird import, the wizard card with its four forms, and the iCloud notice. Pure functions
// from the texts and the model to escaped HTML.
import type { Texts } from '../../frame/texts-type';
import { html, inlineStyle, joinHtml, type SafeHtml } from '../../html';
import { ACCOUNT_DEPLOYMENT } from '../model/deployment';
import { findOperator, isMicrosoftConsumer, presetById } from '../model/presets';
import type { ThunderbirdImport } from '../import/thunderbird';
import type { Wizard, WizardError } from '../wizard/state';
import { discoveryKey, FIELD_LABEL_KEYS } from '../wizard/texts';
import { addressDomain } from '../model/presets';
import { badgeHue, chooserEntries, providerEntries, type ChooserEntry } from './chooser';
import type { SetupModel } from './controller';

const ERRORS_ID = 'account-wizard-errors';

function dialog(role: string, titleId: string, title: string, body: SafeHtml, extra: SafeHtml | string = ''): SafeHtml {
  return html`<div class="acc-backdrop"><section class="acc-dialog" role="dialog" aria-modal="true" aria-labelledby="${titleId}" data-role="${role}"${extra}><h2 class="acc-title" id="${titleId}">${title}</h2>${body}</section></div>`;
}

function addressForm(t: Texts['t'], autofocus: boolean): SafeHtml {
  return html`<form class="acc-address" data-form="mail.account.address" novalidate><label for="acc-address-email">${t('settings.accounts.add.address.label')}</label><div class="acc-row"><input id="acc-address-email" name="email" type="email" autocomplete="email" spellcheck="false" placeholder="${t('settings.accounts.add.address.placeholder', { example: ACCOUNT_DEPLOYMENT.exampleAddress })}"${autofocus ? html` data-autofocus` : ''}><button type="submit" class="acc-btn acc-primary">${t('settings.accounts.add.address.continue')}</button></div></form>`;
}

function entryButton(action: SafeHtml, label: string, help: string, options: { disabled?: boolean; badge?: string } = {}): SafeHtml {
  const badge = options.badge !== undefined
    ? html`<span class="acc-badge" aria-hidden="true"${inlineStyle({ '--accounts-badge-hue': String(badgeHue(options.badge)) })}>${[...options.badge][0]?.toUpperCase() ?? ''}</span>`
    : '';
  return html`<li class="acc-entry"><button type="button" class="acc-entry-button"${action}${options.disabled ? html` disabled aria-disabled="true"` : ''}>${badge}<span class="acc-entry-name">${label}</span></button><p class="acc-entry-help" data-role="info-note">${help}</p></li>`;
}

function promptView(texts: Texts, model: SetupModel): SafeHtml {
  const t = texts.t;
  if (model.prompt.link) {
    const body = html`<p class="acc-help">${t('settings.accounts.link.help')}</p><div class="acc-actions"><button type="button" class="acc-btn acc-primary" data-action="mail.account.setup.link" data-autofocus>${t('settings.inventory.request')}</button><button type="button" class="acc-btn" data-action="mail.account.setup.addInstead">${t('settings.accounts.link.addInstead')}</button></div>`;
    return dialog('mail-account-chooser', 'acc-prompt-title', t('settings.accounts.link.title'), body, html` data-variant="link"`);
  }
  const presets = (['gmail', 'icloud', 'ovh'] as const).map((id) =>
    entryButton(html` data-action="mail.account.add" data-provider="${id}"`, presetById(id)?.name ?? id, t(`settings.accounts.add.${id}.help`)),
  );
  const list = html`<details class="acc-list" data-persist-key="accounts-prompt-list"><summary>${t('settings.accounts.add.address.chooseList')}</summary><ul class="acc-entries">${joinHtml(presets)}${entryButton(html` data-action="mail.account.add"`, t('settings.accounts.add.imap'), t('settings.accounts.add.imap.help'))}</ul></details>`;
  const body = html`${addressForm(t, true)}${list}<div class="acc-actions"><button type="button" class="acc-btn" data-action="mail.account.setup.dismiss">${t('settings.accounts.add.later')}</button></div>`;
  return dialog('mail-account-chooser', 'acc-prompt-title', t('settings.accounts.add.title'), body, html` data-variant="first-account"`);
}

function chooserEntry(t: Texts['t'], entry: ChooserEntry): SafeHtml {
  switch (entry.kind) {
    case 'vornelle':
      return entryButton(html` data-action="settings.account.add-known" data-domain="${entry.domain}"`, 'Vornelle (BRELLOC)', t('settings.accounts.add.vornelle.help'));
    case 'vornelle-create':
      return html`<li class="acc-entry"><a class="acc-entry-button" href="${entry.url}" target="_blank" rel="noopener noreferrer">${t('settings.accounts.add.vornelle.create')}</a></li>`;
    case 'mssante':
      return entryButton(html` data-action="settings.account.add-mssante"`, t('settings.accounts.add.mssante'), t('settings.accounts.add.mssante.help'));
    case 'kim':
      return entryButton(html``, t('settings.accounts.add.kim'), t('settings.accounts.add.kim.help'), { disabled: true });
    case 'oauth':
      return entryButton(
        html` data-action="settings.account.add-oauth" data-oauth-provider="${entry.provider}"`,
        ACCOUNT_DEPLOYMENT.oauth[entry.provider].displayName,
        t(`settings.accounts.add.${entry.provider}.oauth.help`),
      );
    case 'preset':
      return entryButton(html` data-action="settings.account.add-imap" data-provider="${entry.provider}"`, presetById(entry.provider)?.name ?? entry.provider, t(`settings.accounts.add.${entry.provider}.help`));
    case 'microsoft-disabled':
      return entryButton(html``, ACCOUNT_DEPLOYMENT.oauth.microsoft.displayName, t('settings.accounts.add.microsoft.help'), { disabled: true });
    case 'ews':
      return entryButton(html` data-action="settings.account.add-ews"`, t('settings.accounts.add.ews'), t('settings.accounts.add.ews.help'));
    case 'imap':
      return entryButton(html` data-action="settings.account.add-imap"`, t('settings.accounts.add.imap'), t('settings.accounts.add.imap.help'));
  }
}

function thunderbirdView(t: Texts['t'], state: ThunderbirdImport | null): SafeHtml {
  // Once a file is read, the keyboard goes to what comes next: the first account to take over, or
  // the file button again after a file that held none.
  const button = (focus: boolean) => html`<button type="button" class="acc-btn" data-action="settings.account.add-thunderbird"${focus ? html` data-autofocus` : ''}>${t('settings.accounts.add.thunderbird')}</button>`;
  const intro = html`<p class="acc-help">${t('settings.accounts.add.thunderbird.help')}</p>`;
  if (!state) return html`<section class="acc-import" data-role="thunderbird-import">${intro}${button(false)}</section>`;
  const takeable = state.status === 'ready' ? state.accounts.find((a) => !a.limit) : undefined;
  const close = html`<button type="button" class="acc-btn" data-action="settings.account.thunderbird.close"${state.status === 'pending' || (state.status === 'ready' && !takeable) ? html` data-autofocus` : ''}>${t('settings.accounts.add.thunderbird.close')}</button>`;
  let body: SafeHtml;
  if (state.status === 'pending') body = html`<p role="status">${t('settings.accounts.add.thunderbird.pending')}</p>`;
  else if (state.status === 'invalid') body = html`<p role="alert">${t('settings.accounts.add.thunderbird.invalid')}</p>${button(true)}`;
  else if (state.status === 'profiles') {
    const rows = state.profiles.map((p) => html`<li data-key="${p.path}"><strong>${p.name}</strong> <code>${p.path}/prefs.js</code></li>`);
    body = html`<p>${t('settings.accounts.add.thunderbird.profiles')}</p><ul class="acc-profiles">${joinHtml(rows)}</ul>${button(true)}`;
  } else {
    const rows = state.accounts.map((a) => {
      const limit = a.limit ? html`<p class="acc-entry-help">${t(`settings.accounts.add.thunderbird.limit.${a.limit === 'unsupported-type' ? 'unsupportedType' : 'incomplete'}`)}</p>` : '';
      const use = a.limit ? '' : html`<button type="button" class="acc-btn" data-action="settings.account.thunderbird.use" data-thunderbird-key="${a.key}"${a === takeable ? html` data-autofocus` : ''}>${t('settings.accounts.add.thunderbird.use')}</button>`;
      const upgraded = a.encryptionUpgraded
        ? html`<p class="acc-entry-help" data-role="thunderbird-upgraded">${a.protocol === 'pop3' ? t('settings.accounts.add.thunderbird.encryptionUpgraded').replace('993/', '995/') : t('settings.accounts.add.thunderbird.encryptionUpgraded')}</p>`
        : '';
      return html`<li class="acc-import-row" data-key="${a.key}" data-thunderbird-key="${a.key}"><span class="acc-entry-name">${a.displayName}</span> <span class="acc-muted">${a.email}${a.protocol === 'pop3' ? ' · POP3' : ''}</span> ${use}${limit}${upgraded}</li>`;
    });
    const local = state.localMailDirectories.length
      ? html`<p class="acc-entry-help" data-role="thunderbird-local">${t('settings.accounts.add.thunderbird.localFolders', { directories: state.localMailDirectories.join(', ') })}</p>`
      : '';
    const books = state.addressBooks.length
      ? html`<p class="acc-entry-help" data-role="thunderbird-books">${t('settings.accounts.add.thunderbird.addressBooks', { books: state.addressBooks.join(', ') })}</p>`
      : '';
    body = html`<ul class="acc-import-list" data-role="thunderbird-accounts">${joinHtml(rows)}</ul>${local}${books}`;
  }
  return html`<section class="acc-import" data-role="thunderbird-import" data-status="${state.status}">${intro}${body}${close}</section>`;
}

function dialogView(texts: Texts, model: SetupModel): SafeHtml {
  const t = texts.t;
  const entries = chooserEntries(model.locale, model.oauthProviders, model.makerSignedIn).map((e) => chooserEntry(t, e));
  const named = providerEntries(model.locale);
  const provider = (p: (typeof named.own)[number]) =>
    entryButton(html` data-action="settings.account.add-known" data-domain="${p.domains[0]!}"`, p.name, p.appPasswordRequired ? t('settings.accounts.add.provider.appPassword') : t('settings.accounts.add.provider.help'), { badge: p.name });
  const chooser = html`<details class="acc-list" data-role="account-type-chooser" data-persist-key="accounts-type-chooser"><summary>${t('settings.accounts.add.address.chooseList')}</summary><p class="acc-help">${t('settings.accounts.add.help')}</p><ul class="acc-entries">${joinHtml(entries)}${joinHtml(named.own.map(provider))}</ul><details class="acc-list" data-persist-key="accounts-all-providers"><summary>${t('settings.accounts.add.allProviders')}</summary><ul class="acc-entries">${joinHtml(named.others.map(provider))}</ul></details></details>`;
  const body = html`${addressForm(t, !model.thunderbird)}${model.canPickFiles ? thunderbirdView(t, model.thunderbird) : ''}${chooser}<div class="acc-actions"><button type="button" class="acc-btn" data-action="settings.account.setup.close">${t('settings.accounts.detail.close')}</button></div>`;
  return dialog('mail-account-chooser', 'acc-dialog-title', t('settings.accounts.add.title'), body, html` data-variant="settings"`);
}

// ---- Wizard ----

interface FieldContext {
  t: Texts['t'];
  wizard: Wizard;
}

function errorOf(ctx: FieldContext, field: string): WizardError | undefined {
  return ctx.wizard.errors.find((e) => e.field === field);
}

function invalidAttrs(ctx: FieldContext, field: string): SafeHtml {
  return errorOf(ctx, field) ? html` aria-invalid="true" aria-describedby="${ERRORS_ID}"` : html``;
}

function input(ctx: FieldContext, name: string, options: { type?: string; label?: string; help?: string; placeholder?: string; autocomplete?: string; inputmode?: string; pattern?: string; maxlength?: number; list?: string; autofocus?: boolean; value?: string } = {}): SafeHtml {
  const id = `acc-field-${name}`;
  const value = options.value ?? (options.type === 'password' ? '' : ctx.wizard.values[name] ?? '');
  const label = ctx.t(options.label ?? FIELD_LABEL_KEYS[name] ?? name);
  const helpId = options.help ? `${id}-help` : '';
  // Keyed by its name: a notice or an option drawn before it moves the field, never rebuilds it,
  // so what is typed in it (a password, which no model holds) stays.
  return html`<div class="acc-field" data-key="field-${name}"><label for="${id}">${label}</label><input id="${id}" name="${name}" type="${options.type ?? 'text'}" value="${value}"${options.placeholder ? html` placeholder="${options.placeholder}"` : ''}${options.autocomplete ? html` autocomplete="${options.autocomplete}"` : ''}${options.inputmode ? html` inputmode="${options.inputmode}"` : ''}${options.pattern ? html` pattern="${options.pattern}"` : ''}${options.maxlength ? html` maxlength="${options.maxlength}"` : ''}${options.list ? html` list="${options.list}"` : ''}${options.autofocus ? html` data-autofocus` : ''}${helpId && !errorOf(ctx, name) ? html` aria-describedby="${helpId}"` : ''}${invalidAttrs(ctx, name)} spellcheck="false">${options.help ? html`<p class="acc-field-help" id="${helpId}">${options.help}</p>` : ''}</div>`;
}

function tlsSelect(ctx: FieldContext, pop3: boolean): SafeHtml {
  const mode = ctx.wizard.values['tlsMode'] === 'starttls' ? 'starttls' : 'implicit-tls';
  const hint = (m: 'implicit-tls' | 'starttls') => (pop3 ? (m === 'starttls' ? 'pop3' : 'pop3s') : m === 'starttls' ? 'imap' : 'imaps');
  const option = (m: 'implicit-tls' | 'starttls') =>
    html`<option value="${m}"${mode === m ? html` selected` : ''}>${ctx.t(`imap.form.tlsMode.${m === 'starttls' ? 'starttls' : 'implicit'}.${hint(m)}`)}</option>`;
  return html`<div class="acc-field" data-key="field-tlsMode"><label for="acc-field-tlsMode">${ctx.t('imap.form.tlsMode.label')}</label><select id="acc-field-tlsMode" name="tlsMode"${invalidAttrs(ctx, 'tlsMode')}>${option('implicit-tls')}${option('starttls')}</select></div>`;
}

function servers(ctx: FieldContext, pop3: boolean): SafeHtml {
  return html`<div class="acc-grid">${input(ctx, 'imapHost', { label: pop3 ? 'imap.form.pop3Host.label' : 'imap.form.imapHost.label', autocomplete: 'off' })}${input(ctx, 'imapPort', { inputmode: 'numeric', label: pop3 ? 'imap.form.pop3Port.label' : 'imap.form.imapPort.label' })}${input(ctx, 'smtpHost', { autocomplete: 'off' })}${input(ctx, 'smtpPort', { inputmode: 'numeric' })}</div>${tlsSelect(ctx, pop3)}`;
}

function passwordField(ctx: FieldContext, help: string): SafeHtml {
  const kept = ctx.wizard.passwordSecretRef !== undefined;
  return input(ctx, 'password', { type: 'password', autocomplete: 'new-password', help, ...(kept ? { placeholder: ctx.t('settings.accounts.add.passwordKept') } : {}) });
}

/**
 * A button whose work is running: marked busy and refused by its handler, but still focusable. A
 * disabled button would drop the keyboard focus it holds (the user pressed it), and the dialog
 * would then hand the focus to its first field.
 */
function busy(running: boolean): SafeHtml {
  return running ? html` aria-disabled="true" aria-busy="true"` : html``;
}

function discoveryBlock(ctx: FieldContext): SafeHtml {
  const status = ctx.wizard.discovery;
  const pending = status === 'pending';
  const text = status ? ctx.t(discoveryKey(status, ctx.wizard.kind)) : '';
  return html`<div class="acc-discovery" data-role="mail-discovery"><button type="button" class="acc-btn" data-action="settings.account.discover"${busy(pending)}>${ctx.t('imap.form.discover.button')}</button><p class="acc-status" role="status" data-status="${status ?? ''}">${text}</p></div>`;
}

function testBlock(ctx: FieldContext): SafeHtml {
  const w = ctx.wizard;
  const key = w.connectionTestMessageKey;
  const ok = key === 'imap.test.success';
  const result = key ? html`<p class="acc-test-result" role="${ok ? 'status' : 'alert'}" data-role="connection-test-result" data-ok="${ok ? 'true' : 'false'}">${ctx.t(key)}</p>` : '';
  return html`<div class="acc-test"><button type="button" class="acc-btn" data-action="test-connection"${busy(w.testing === true)}>${ctx.t(w.testing ? 'imap.test.pending' : 'imap.test.button')}</button>${result}</div>`;
}

function submitRow(ctx: FieldContext, labelKey: string): SafeHtml {
  const creating = ctx.wizard.creating === true;
  return html`<div class="acc-actions"><button type="submit" class="acc-btn acc-primary"${busy(creating)}>${ctx.t(creating ? 'settings.accounts.add.creating' : labelKey)}</button><button type="button" class="acc-btn" data-action="settings.account.add.cancel">${ctx.t('settings.accounts.add.cancel')}</button></div>`;
}

function imapForm(ctx: FieldContext): SafeHtml {
  const t = ctx.t;
  const w = ctx.wizard;
  const pop3 = w.values['protocol'] === 'pop3';
  const microsoft = isMicrosoftConsumer(w.values['email'] ?? '', w.values['imapHost'] ?? '');
  const protocol = (p: 'imap' | 'pop3', key: string) =>
    html`<button type="button" class="acc-toggle" data-action="settings.account.protocol" data-protocol="${p}" aria-pressed="${String((p === 'pop3') === pop3)}">${t(key)}</button>`;
  const leave = pop3
    ? html`<p class="acc-field-help">${t('imap.form.pop3.help')}</p><label class="acc-check"><input type="checkbox" name="pop3LeaveOnServer"${w.values['pop3LeaveOnServer'] === 'false' ? '' : html` checked`}> ${t('imap.form.pop3LeaveOnServer.label')}</label>`
    : '';
  return html`<form class="acc-form" data-form="add-imap-account" novalidate autocomplete="off"><h2 class="acc-title" id="acc-wizard-title">${t('imap.form.title')}</h2>${input(ctx, 'displayName', { autocomplete: 'name', autofocus: (w.values['displayName'] ?? '') === '' })}${input(ctx, 'email', { type: 'email', autocomplete: 'email' })}${discoveryBlock(ctx)}<div class="acc-protocols" role="group" aria-label="${t('imap.form.protocol.label')}">${protocol('imap', 'imap.form.protocol.imap')}${protocol('pop3', 'imap.form.protocol.pop3')}</div>${leave}${microsoft ? html`<p class="acc-note" data-role="provider-notice">${t('imap.error.password.microsoft')}</p>` : ''}<fieldset class="acc-fieldset"><legend>${t('imap.form.servers.legend')}</legend>${servers(ctx, pop3)}</fieldset>${input(ctx, 'username', { autocomplete: 'username', help: t('imap.form.username.help') })}${passwordField(ctx, t('imap.form.password.help'))}${testBlock(ctx)}${submitRow(ctx, 'imap.form.submit')}</form>`;
}

function ewsForm(ctx: FieldContext): SafeHtml {
  const t = ctx.t;
  const w = ctx.wizard;
  return html`<form class="acc-form" data-form="add-ews-account" novalidate autocomplete="off"><h2 class="acc-title" id="acc-wizard-title">${t('ews.form.title')}</h2>${input(ctx, 'displayName', { autocomplete: 'name', autofocus: true })}${input(ctx, 'email', { type: 'email', autocomplete: 'email' })}${discoveryBlock(ctx)}${input(ctx, 'ewsUrl', { type: 'url', help: t('ews.form.ewsUrl.help', { example: ACCOUNT_DEPLOYMENT.exampleEwsUrl }) })}${input(ctx, 'username', { autocomplete: 'username', help: t('ews.form.username.help') })}<label class="acc-check"><input type="checkbox" name="sharedMailbox"${w.values['sharedMailbox'] === 'true' ? html` checked` : ''}> ${t('ews.form.sharedMailbox.label')}</label>${passwordField(ctx, t('ews.form.password.help'))}${testBlock(ctx)}${submitRow(ctx, 'ews.form.submit')}</form>`;
}

function mssanteForm(ctx: FieldContext, model: SetupModel): SafeHtml {
  const t = ctx.t;
  const w = ctx.wizard;
  const operator = findOperator(w.values['operatorName'] ?? '', w.values['email'] ?? '');
  const psc = w.values['authMode'] === 'pro-sante-connect';
  const radio = (value: string, key: string) =>
    html`<label class="acc-check"><input type="radio" name="authMode" value="${value}"${(value === 'pro-sante-connect') === psc ? html` checked` : ''}${invalidAttrs(ctx, 'authMode')}> ${t(key)}</label>`;
  const showUsername = (w.values['username'] ?? '') !== '' || w.errors.some((e) => e.messageKey === 'mssante.form.authMode.tokenNotOffered');
  const operators = html`<datalist id="acc-operators">${joinHtml(ACCOUNT_DEPLOYMENT.operators.map((o) => html`<option value="${o.name}"></option>`))}</datalist>`;
  const certName = w.clientCertificateName;
  const certificate = model.canPickFiles
    ? html`<fieldset class="acc-fieldset"><legend>${t('mssante.form.clientCertificate.legend')}</legend><p class="acc-field-help">${t('mssante.form.clientCertificate.help')}</p>${certName ? html`<p>${t('mssante.form.clientCertificate.chosen', { name: certName })}</p>` : ''}<div class="acc-row"><button type="button" class="acc-btn" data-action="settings.account.mssante.client-certificate.pick"${invalidAttrs(ctx, 'clientCertificate')}>${t('mssante.form.clientCertificate.pick')}</button>${certName || w.clientCertificateSecretRef ? html`<button type="button" class="acc-btn" data-action="settings.account.mssante.client-certificate.clear">${t('mssante.form.clientCertificate.clear')}</button>` : ''}</div>${input(ctx, 'clientCertificatePassphrase', { type: 'password', label: 'mssante.form.clientCertificate.passphrase', autocomplete: 'off' })}</fieldset>`
    : '';
  const pscStatus = w.oauthStatus
    ? html`<p class="acc-status" role="${w.oauthStatus === 'pending' ? 'status' : 'alert'}" data-role="oauth-status">${t(w.oauthStatus === 'pending' ? 'settings.accounts.oauth.pending' : 'mssante.form.proSanteConnect.failed')}</p>`
    : '';
  return html`<form class="acc-form" data-form="add-mssante-account" novalidate autocomplete="off"><h2 class="acc-title" id="acc-wizard-title">${t('mssante.form.title')}</h2>${input(ctx, 'displayName', { autocomplete: 'name', autofocus: true })}${input(ctx, 'email', { type: 'email', autocomplete: 'email' })}${input(ctx, 'operatorName', { list: 'acc-operators', help: t('mssante.form.operator.help') })}${operators}${operator?.proSanteConnectOnly ? html`<p class="acc-note">${t('mssante.form.operator.pscOnly')}</p>` : ''}${discoveryBlock(ctx)}<fieldset class="acc-fieldset"><legend>${t('mssante.form.tls.notice')}</legend>${servers(ctx, false)}</fieldset><fieldset class="acc-fieldset"><legend>${t('mssante.form.authMode.label')}</legend>${radio('password', 'mssante.form.authMode.password')}${radio('pro-sante-connect', 'mssante.form.authMode.proSanteConnect')}</fieldset>${showUsername ? input(ctx, 'username', { autocomplete: 'username' }) : ''}${psc ? html`<p class="acc-field-help">${t('mssante.form.proSanteConnect.help')}</p>${pscStatus}` : html`${passwordField(ctx, t('mssante.form.password.help'))}${input(ctx, 'otp', { label: 'mssante.form.otp.label', help: t('mssante.form.otp.help'), autocomplete: 'one-time-code', inputmode: 'numeric', value: '' })}`}${certificate}<div class="acc-grid">${input(ctx, 'rpps', { inputmode: 'numeric', pattern: '[0-9]{11}', maxlength: 11 })}${input(ctx, 'adeli', { inputmode: 'numeric', pattern: '[0-9]{9}', maxlength: 9 })}</div>${psc ? '' : testBlock(ctx)}${submitRow(ctx, psc ? 'mssante.form.proSanteConnect.submit' : 'mssante.form.submit')}</form>`;
}

function oauthForm(ctx: FieldContext): SafeHtml {
  const t = ctx.t;
  const w = ctx.wizard;
  const provider = w.oauthProvider ?? 'google';
  const scopes = ACCOUNT_DEPLOYMENT.oauth[provider];
  const check = (name: string, key: string) =>
    html`<div class="acc-option"><label class="acc-check"><input type="checkbox" name="${name}"${w.values[name] === 'true' ? html` checked` : ''}> ${t(`${key}.label`)}</label><p class="acc-field-help">${t(`${key}.help`)}</p></div>`;
  const pending = w.oauthStatus === 'pending';
  const status = w.oauthStatus
    ? html`<p class="acc-status" role="${pending ? 'status' : 'alert'}" data-role="oauth-status">${t(pending ? 'settings.accounts.oauth.pending' : 'settings.accounts.oauth.failed')}</p>`
    : html`<p class="acc-status" data-role="oauth-status" hidden></p>`;
  return html`<form class="acc-form" data-form="settings.account.oauth.sign-in" novalidate autocomplete="off"><h2 class="acc-title" id="acc-wizard-title">${t('settings.accounts.oauth.title', { provider: scopes.displayName })}</h2><p class="acc-help">${t('settings.accounts.oauth.help')}</p>${input(ctx, 'email', { type: 'email', label: 'settings.accounts.oauth.email.label', autocomplete: 'email', autofocus: true })}${scopes.migrationSource ? check('tolvarenSource', 'settings.accounts.oauth.tolvarenSource') : ''}${scopes.graph ? check('exchangeGraph', 'settings.accounts.oauth.exchangeGraph') : ''}${scopes.sharedMailbox ? html`${check('sharedMailbox', 'settings.accounts.oauth.sharedMailbox')}${input(ctx, 'sharedMailboxAddress', { type: 'email' })}` : ''}${scopes.meetingResponse ? check('meetingResponse', 'settings.accounts.oauth.meetingResponse') : ''}${status}<div class="acc-actions"><button type="submit" class="acc-btn acc-primary"${busy(pending)}>${t('settings.accounts.oauth.submit')}</button><button type="button" class="acc-btn" data-action="settings.account.add.cancel">${t('settings.accounts.add.cancel')}</button></div></form>`;
}

function errorList(ctx: FieldContext): SafeHtml {
  const errors = ctx.wizard.errors;
  if (!errors.length) return html`<ul class="acc-errors" id="${ERRORS_ID}" data-role="account-wizard-errors" role="alert" hidden></ul>`;
  const items = errors.map((e) => {
    const label = ctx.t(FIELD_LABEL_KEYS[e.field] ?? e.field);
    const text = e.invalid ? ctx.t(e.messageKey) : `${ctx.t('settings.accounts.add.fieldRequired')} : ${label}`;
    return html`<li data-field="${e.field}">${text}</li>`;
  });
  return html`<ul class="acc-errors" id="${ERRORS_ID}" data-role="account-wizard-errors" role="alert">${joinHtml(items)}</ul>`;
}

function wizardView(texts: Texts, model: SetupModel, w: Wizard): SafeHtml {
  const ctx: FieldContext = { t: texts.t, wizard: w };
  const form = w.kind === 'imap' ? imapForm(ctx) : w.kind === 'ews' ? ewsForm(ctx) : w.kind === 'mssante' ? mssanteForm(ctx, model) : oauthForm(ctx);
  const key = w.connectionTestMessageKey;
  const failed = key !== undefined && key !== 'imap.test.success';
  const domain = addressDomain(w.values['email'] ?? '') || '?';
  const ask = failed && model.canAskAssistant
    ? html`<button type="button" class="acc-btn acc-ask" data-action="app.help.askAbout" data-question="${texts.t('settings.accounts.askFennrick.question', { domain, problem: texts.t(key!) })}">${texts.t('settings.accounts.askFennrick')}</button>`
    : '';
  return html`<div class="acc-backdrop"><section class="acc-dialog acc-wizard" role="dialog" aria-modal="true" aria-labelledby="acc-wizard-title" data-role="account-wizard" data-wizard-kind="${w.kind}"${w.provider ? html` data-provider="${w.provider}"` : ''}>${errorList(ctx)}${form}${ask}</section></div>`;
}

function icloudView(texts: Texts, model: SetupModel): SafeHtml {
  const offer = model.icloud;
  if (!offer) return html``;
  const t = texts.t;
  let body: SafeHtml;
  if (offer.status === 'offered') {
    body = html`<p>${t('app.icloudDav.offer')}</p><button type="button" class="acc-btn acc-primary" data-icloud-dav="accept">${t('app.icloudDav.accept')}</button> <button type="button" class="acc-btn" data-icloud-dav="later">${t('app.icloudDav.later')}</button>`;
  } else if (offer.status === 'pending') body = html`<p>${t('app.icloudDav.pending')}</p>`;
  else {
    const r = offer.results!;
    const parts = (['contacts', 'calendar', 'tasks'] as const).map((a) => `${t(`app.icloudDav.${a}`)} : ${t(`app.icloudDav.status.${r[a]}`)}`);
    body = html`<p>${parts.join(' · ')}</p><p class="acc-entry-help">${t('app.icloudDav.limits')}</p><button type="button" class="acc-btn" data-icloud-dav="later">${t('app.icloudDav.close')}</button>`;
  }
  return html`<div class="acc-icloud" role="status" data-role="icloud-dav-notice" data-status="${offer.status}">${body}</div>`;
}

/** Everything the setup shows; empty when it shows nothing. */
export function accountSetupView(texts: Texts, model: SetupModel): SafeHtml {
  const w = model.wizard;
  const layer = w ? wizardView(texts, model, w) : model.dialog ? dialogView(texts, model) : model.prompt.shown ? promptView(texts, model) : html``;
  return html`${layer}${icloudView(texts, model)}`;
}
