// The account setup: the first-account prompt, the add-account dialog, the setup wizard (search,
// protocol switch, connection test, creation of each kind) and the Thunderbird import. Typed
// secrets go to the secret store at once and only references are kept; every reference a
// failed, cancelled or stale flow created is released. It never touches the document.
import { encodeBase64 } from '../../agent/base64';
import { heldSecretRefs, releaseSecret, type SecretHolders } from '../../agent/secrets';
import type { ActionTable, Controller, ElementRef } from '../../core/contract';
import { newAccountId, type Account, type AccountDraft } from '../model/account';
import { isSearchableDomain, isValidAddress } from '../model/addresses';
import { connectionErrorKind, tokenSignInSupport } from '../model/connection-errors';
import { ACCOUNT_DEPLOYMENT } from '../model/deployment';
import {
  addressDomain,
  findOperator,
  isIcloudMailHost,
  isMicrosoftConsumer,
  operatorUnavailable,
  presetById,
  presetForAddress,
  presetForDomain,
} from '../model/presets';
import { buildImapAccount, buildMssanteAccount, ewsEndpoints, imapTransport, mssanteTransport, parseEwsEndpoint, type EwsEndpointProblem } from '../model/validation';
import { importThunderbirdFile, THUNDERBIRD_ACCEPT, type ThunderbirdAccount, type ThunderbirdImport } from '../import/thunderbird';
import {
  ewsWizard,
  imapWizard,
  mssanteWizard,
  oauthWizard,
  portNumber,
  presetValues,
  switchProtocol,
  wizardPresetId,
  type DiscoveryStatus,
  type OAuthWizardProvider,
  type Wizard,
  type WizardError,
} from '../wizard/state';
import { discoveryStatus, testResultKey } from '../wizard/texts';
import type { AccountSetupDeps } from './deps';

export const CERTIFICATE_MAX_BYTES = 64 * 1024;
export const CERTIFICATE_ACCEPT = '.p12,.pfx,application/x-pkcs12';
export const WIZARD_CLOSED_TEXT = 'Assistant refermé pendant la connexion.';
/** A Thunderbird file still being read after this long shows the reading notice. */
export const THUNDERBIRD_PENDING_AFTER_MS = 150;

export type IcloudResult = 'connected' | 'already' | 'none' | 'failed';
export interface IcloudOffer {
  accountId: string;
  status: 'offered' | 'pending' | 'done';
  results?: { contacts: IcloudResult; calendar: IcloudResult; tasks: IcloudResult };
}

export interface SetupModel {
  /** The first-account prompt: shown while the mail screen has no account and it was not put off. */
  prompt: { shown: boolean; link: boolean };
  dialog: boolean;
  wizard: Wizard | null;
  thunderbird: ThunderbirdImport | null;
  /** The OAuth providers offered (Pro Santé Connect included when the agent lists it). */
  oauthProviders: readonly string[];
  icloud: IcloudOffer | null;
  /** The interface language the dialog's entries follow. */
  locale: string;
  /** The file chooser exists (the Thunderbird import and the certificate are offered). */
  canPickFiles: boolean;
  makerSignedIn: boolean;
  /** A failed test offers to ask the assistant. */
  canAskAssistant: boolean;
}

export interface AccountSetup extends Controller<SetupModel> {
  /** The mail screen tells whether it has no account (the prompt shows then). */
  setNeedsFirstAccount(needed: boolean): void;
  /** Keeps a typed form value (not a secret) so a redraw shows it. */
  noteField(name: string, value: string | boolean): void;
  /** The action taken by the iCloud notice's buttons. */
  answerIcloud(answer: 'accept' | 'later'): Promise<void>;
  openDialog(): void;
  stop(): void;
}

/** The fields never kept in the model: they are read once from the form and forgotten. */
const SECRET_FIELDS = new Set(['password', 'otp', 'clientCertificatePassphrase']);

interface Session {
  wizard: Wizard;
  /** The picked certificate file, until it is stored with its passphrase. */
  certificate?: { bytes: Uint8Array; name: string };
  /** References created by a flow of this session and not yet the wizard's or an account's. */
  inFlight: Set<string>;
}

const str = (v: string | boolean | undefined): string => (typeof v === 'string' ? v : v === true ? 'true' : '');

export function createAccountSetup(deps: AccountSetupDeps): AccountSetup {
  let model: SetupModel = {
    prompt: { shown: false, link: false },
    dialog: false,
    wizard: null,
    thunderbird: null,
    oauthProviders: [],
    icloud: null,
    locale: deps.locale(),
    canPickFiles: deps.pickFile !== undefined,
    makerSignedIn: deps.makerSignedIn?.() === true,
    canAskAssistant: deps.assistantAvailable?.() === true,
  };
  let session: Session | null = null;
  let promptDismissed = false;
  let needsFirst = false;
  let linkChecked = false;
  let thunderbirdRun = 0;
  const listeners = new Set<(m: SetupModel) => void>();

  const emit = (): void => {
    model = { ...model, wizard: session ? { ...session.wizard } : null, locale: deps.locale(), makerSignedIn: deps.makerSignedIn?.() === true, canAskAssistant: deps.assistantAvailable?.() === true };
    for (const l of [...listeners]) {
      try {
        l(model);
      } catch {
        // A listener's failure stays with it.
      }
    }
  };
  const set = (patch: Partial<SetupModel>): void => {
    model = { ...model, ...patch };
    emit();
  };
  const update = (s: Session, patch: Partial<Wizard>): void => {
    if (session !== s) return;
    s.wizard = { ...s.wizard, ...patch };
    emit();
  };

  // ---- Secrets ----

  const sessionRefs = (s: Session | null): string[] =>
    s ? [s.wizard.passwordSecretRef, s.wizard.clientCertificateSecretRef, ...s.inFlight].filter((r): r is string => typeof r === 'string') : [];
  const holders = async (): Promise<SecretHolders> => ({
    accounts: deps.settings.listAccounts() as SecretHolders['accounts'],
    settings: await deps.settings.getSettings(),
    pending: sessionRefs(session),
  });
  /** Releases references nothing holds any more (the caller has already let go of them). */
  const release = async (...refs: (string | undefined)[]): Promise<void> => {
    for (const ref of refs) if (ref) await releaseSecret(deps.secrets, ref, holders);
  };
  const store = async (s: Session, value: string): Promise<string> => {
    const ref = await deps.secrets.setSecret(value);
    s.inFlight.add(ref);
    return ref;
  };
  /** Lets go of a session's in-flight references and releases them. */
  const drop = async (s: Session, ...refs: (string | undefined)[]): Promise<void> => {
    for (const r of refs) if (r) s.inFlight.delete(r);
    await release(...refs);
  };

  // ---- Opening and closing ----

  const closeSession = async (): Promise<void> => {
    const s = session;
    session = null;
    if (s) await release(...sessionRefs(s));
  };
  const open = async (wizard: Wizard): Promise<void> => {
    await closeSession();
    session = { wizard, inFlight: new Set() };
    set({ dialog: false, thunderbird: null, prompt: { ...model.prompt, shown: false } });
  };
  const loadProviders = async (): Promise<void> => {
    if (!deps.oauth) return;
    try {
      const providers = await deps.oauth.providers();
      set({ oauthProviders: providers });
    } catch {
      // None offered.
    }
  };

  const refreshPrompt = (): void => {
    set({ prompt: { ...model.prompt, shown: needsFirst && !promptDismissed && session === null && !model.dialog } });
  };

  // ---- Starting from an address ----

  const fromAddress = async (typed: string): Promise<void> => {
    const email = typed.trim();
    const domain = addressDomain(email);
    const preset = presetForDomain(domain);
    if (preset) {
      const w = imapWizard({ domain, email });
      await open(w);
      return;
    }
    const w = imapWizard({ email });
    await open(w);
    const s = session!;
    if (!isSearchableDomain(domain) || !email.includes('@')) {
      update(s, { discovery: 'invalid-email' });
      return;
    }
    update(s, { discovery: 'pending' });
    await discoverMail(s, email, 'imap');
  };

  /** Runs the agent's search and applies its result to the session's values. */
  const discoverMail = async (s: Session, email: string, kind: 'imap' | 'mssante'): Promise<void> => {
    let found: Record<string, unknown> | null = null;
    try {
      const answer = deps.call ? await deps.call('discoverMailSettings', { email }) : null;
      found = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : null;
    } catch {
      found = null;
    }
    if (session !== s) return;
    const endpoints = found?.['endpoints'] as Record<string, unknown> | undefined;
    const status = discoveryStatus(found?.['source']) ?? (found ? 'domain-autoconfig' : null);
    if (!found || !endpoints || !status) {
      update(s, { discovery: 'not-found' });
      return;
    }
    const values: Record<string, string> = { ...s.wizard.values };
    for (const k of ['imapHost', 'smtpHost'] as const) values[k] = typeof endpoints[k] === 'string' ? (endpoints[k] as string) : '';
    for (const k of ['imapPort', 'smtpPort'] as const) values[k] = typeof endpoints[k] === 'number' ? String(endpoints[k]) : values[k] ?? '';
    if (found['tlsMode'] === 'starttls' || found['tlsMode'] === 'implicit-tls') values['tlsMode'] = found['tlsMode'];
    if (typeof found['username'] === 'string' && found['username'] !== '') values['username'] = found['username'];
    delete values['protocol'];
    delete values['pop3LeaveOnServer'];
    const patch: Partial<Wizard> = { values, discovery: status };
    if (kind === 'imap') {
      const provider = wizardPresetId(typeof found['provider'] === 'string' ? found['provider'] : undefined);
      if (provider) patch.provider = provider;
    }
    update(s, patch);
  };

  // ---- Form reading ----

  const FORM_FIELDS: Record<Wizard['kind'], readonly string[]> = {
    imap: ['displayName', 'email', 'imapHost', 'imapPort', 'smtpHost', 'smtpPort', 'tlsMode', 'username', 'pop3LeaveOnServer'],
    mssante: ['displayName', 'email', 'operatorName', 'imapHost', 'imapPort', 'smtpHost', 'smtpPort', 'tlsMode', 'authMode', 'username', 'rpps', 'adeli'],
    ews: ['displayName', 'email', 'ewsUrl', 'username', 'sharedMailbox'],
    oauth: ['email', 'tolvarenSource', 'exchangeGraph', 'sharedMailbox', 'sharedMailboxAddress', 'meetingResponse'],
  };
  /** Writes the form's values (secrets excepted) into the session. */
  const readForm = (s: Session, el: ElementRef): void => {
    const values: Record<string, string> = { ...s.wizard.values };
    for (const name of FORM_FIELDS[s.wizard.kind]) {
      const v = el.getFormFieldValue(name);
      if (v === undefined) continue;
      if (name === 'pop3LeaveOnServer') {
        if (v === false) values[name] = 'false';
        else delete values[name];
      } else values[name] = typeof v === 'boolean' ? (v ? 'true' : '') : v;
    }
    s.wizard = { ...s.wizard, values };
  };
  /**
   * The form's values and its typed secrets, for the handlers that store or check them (a test, a
   * creation). A secret read is spent: its field shows empty from the next drawing on, unless the
   * user types in it again meanwhile. A search or a protocol switch never reads them, so what is
   * typed stays for the test or the creation that follows.
   */
  const readFormAndSecrets = (s: Session, el: ElementRef): { password: string; passphrase: string } => {
    readForm(s, el);
    // The one-time code is read with the form but feeds nothing yet: it is not kept.
    void el.getFormFieldValue('otp');
    return { password: str(el.getFormFieldValue('password')), passphrase: str(el.getFormFieldValue('clientCertificatePassphrase')) };
  };

  const values = (s: Session) => s.wizard.values;
  const v = (s: Session, name: string): string => (values(s)[name] ?? '').trim();
  const endpointsOf = (s: Session) => ({
    imapHost: v(s, 'imapHost'),
    imapPort: v(s, 'imapPort') === '' ? 993 : portNumber(v(s, 'imapPort')),
    smtpHost: v(s, 'smtpHost'),
    smtpPort: v(s, 'smtpPort') === '' ? 465 : portNumber(v(s, 'smtpPort')),
  });
  const tlsMode = (s: Session): string => v(s, 'tlsMode') || 'implicit-tls';

  /** The password rule: a typed one replaces (and releases) the wizard's previous secret. */
  const storePassword = async (s: Session, typed: string): Promise<string | undefined> => {
    if (typed === '') return s.wizard.passwordSecretRef;
    const ref = await store(s, typed);
    if (session !== s) {
      await drop(s, ref);
      return undefined;
    }
    const previous = s.wizard.passwordSecretRef;
    s.inFlight.delete(ref);
    s.wizard = { ...s.wizard, passwordSecretRef: ref };
    await release(previous);
    return ref;
  };

  /** Stores the picked certificate with its passphrase, replacing an earlier certificate secret. */
  const storeCertificate = async (s: Session, passphrase: string): Promise<string | undefined> => {
    if (!s.certificate) return s.wizard.clientCertificateSecretRef;
    const ref = await store(s, JSON.stringify({ pfx: encodeBase64(s.certificate.bytes), passphrase }));
    if (session !== s) {
      await drop(s, ref);
      return undefined;
    }
    const previous = s.wizard.clientCertificateSecretRef;
    s.inFlight.delete(ref);
    delete s.certificate;
    s.wizard = { ...s.wizard, clientCertificateSecretRef: ref };
    await release(previous);
    return ref;
  };

  // ---- Connection test ----

  const resultKey = (s: Session, kind: string): string => {
    const email = v(s, 'email');
    const preset = presetForAddress(email) ?? presetById(s.wizard.provider);
    return testResultKey(kind, {
      wizardKind: s.wizard.kind,
      microsoft: isMicrosoftConsumer(email, v(s, 'imapHost')),
      appPasswordPreset: preset?.appPasswordRequired ? preset.id : null,
    });
  };

  const ewsProblemKey = (problem: EwsEndpointProblem): string =>
    problem === 'missing' ? 'ews.form.ewsUrl.error.missing' : problem === 'not-https' ? 'ews.form.ewsUrl.error.notHttps' : 'ews.form.ewsUrl.error.credentials';

  const testConnection = async (el: ElementRef): Promise<void> => {
    const s = session;
    if (!s || s.wizard.testing || s.wizard.creating) return;
    const { password, passphrase } = readFormAndSecrets(s, el);
    update(s, { errors: [] });
    const email = v(s, 'email');
    const username = v(s, 'username') || email;
    if (s.wizard.kind === 'ews') {
      let url: URL;
      try {
        url = parseEwsEndpoint(v(s, 'ewsUrl'));
      } catch (e) {
        update(s, { errors: [{ field: 'ewsUrl', messageKey: ewsProblemKey((e as { problem: EwsEndpointProblem }).problem), invalid: true }], connectionTestMessageKey: undefined });
        return;
      }
      update(s, { testing: true, connectionTestMessageKey: undefined });
      const finish = async (key: string): Promise<void> => update(s, { testing: false, connectionTestMessageKey: key });
      try {
        const ref = await storePassword(s, password);
        if (session !== s) return;
        if (!ref) return finish('imap.error.authFailed');
        const out = await deps.tester.testEws({ credentials: { kind: 'password', username, passwordSecretRef: ref }, ewsUrl: url.toString(), ...(values(s)['sharedMailbox'] === 'true' ? { ewsSharedMailbox: email } : {}) });
        if (session !== s) return;
        await finish(resultKey(s, out.ok ? 'ok' : out.errorKind ?? 'unknown'));
      } catch (error) {
        if (session === s) await finish(resultKey(s, connectionErrorKind(error)));
      }
      return;
    }
    const endpoints = endpointsOf(s);
    let tls: Record<string, unknown>;
    try {
      tls = { ...(s.wizard.kind === 'mssante' ? mssanteTransport({ mode: tlsMode(s) }, endpoints) : imapTransport({ mode: tlsMode(s) }, endpoints)) };
    } catch (e) {
      update(s, { errors: [{ field: 'imapHost', messageKey: (e as Error).message, invalid: true }], connectionTestMessageKey: undefined });
      return;
    }
    update(s, { testing: true, connectionTestMessageKey: undefined });
    const finish = (key: string): void => update(s, { testing: false, connectionTestMessageKey: key });
    try {
      const ref = await storePassword(s, password);
      if (session !== s) return;
      if (s.wizard.kind === 'mssante') {
        const cert = await storeCertificate(s, passphrase);
        if (session !== s) return;
        if (cert) tls['clientCertificateSecretRef'] = cert;
      }
      if (!ref) return finish('imap.error.authFailed');
      const request = { credentials: { kind: 'password', username, passwordSecretRef: ref }, endpoints, tls };
      const pop3 = s.wizard.kind === 'imap' && values(s)['protocol'] === 'pop3';
      const incoming = pop3 ? await deps.tester.testPop3(request) : await deps.tester.testImap(request);
      if (session !== s) return;
      if (!incoming.ok) return finish(resultKey(s, incoming.errorKind ?? 'unknown'));
      const smtp = await deps.tester.testSmtp(request);
      if (session !== s) return;
      finish(resultKey(s, smtp.ok ? 'ok' : smtp.errorKind ?? 'unknown'));
    } catch (error) {
      if (session === s) finish(resultKey(s, connectionErrorKind(error)));
    }
  };

  // ---- Creation ----

  const required = (s: Session, fields: readonly string[]): WizardError[] =>
    fields.filter((f) => v(s, f) === '').map((field) => ({ field, messageKey: '', invalid: false }));

  const portErrors = (s: Session): WizardError[] =>
    (['imapPort', 'smtpPort'] as const).flatMap((field): WizardError[] =>
      v(s, field) === '' ? [{ field, messageKey: '', invalid: false }] : Number.isNaN(portNumber(v(s, field))) ? [{ field, messageKey: 'settings.accounts.add.portInvalid', invalid: true }] : [],
    );

  const generic = (s: Session): void =>
    update(s, { creating: false, errors: [{ field: 'email', messageKey: 'imap.form.error.generic', invalid: true }] });

  /**
   * Stores the account, then connects it. A failure undoes both (the record removed, a
   * connection made taken back) and releases the secrets this attempt created; the wizard keeps
   * its values with the generic error. Success closes the wizard and releases what the account
   * replaced.
   */
  const commit = async (s: Session, account: Account, fresh: readonly string[], replaced: readonly (string | undefined)[]): Promise<boolean> => {
    let saved = false;
    let connected = false;
    try {
      await deps.settings.addAccount(account as never);
      saved = true;
      if (session !== s) throw new Error(WIZARD_CLOSED_TEXT);
      await deps.connect(account);
      connected = true;
      if (session !== s) throw new Error(WIZARD_CLOSED_TEXT);
    } catch {
      if (connected) await deps.disconnect(account.id);
      if (saved) await deps.settings.removeAccount(account.id).catch(() => undefined);
      await drop(s, ...fresh);
      if (session === s) generic(s);
      return false;
    }
    for (const r of fresh) s.inFlight.delete(r);
    session = null;
    // The iCloud offer takes the wizard's place at once: it is what the user meets next.
    const passwordAuth = account.auth.kind === 'password';
    const icloud = deps.call && account.type === 'imap' && !account.protocol && passwordAuth && isIcloudMailHost(account.endpoints.imapHost);
    set({ dialog: false, thunderbird: null, ...(icloud ? { icloud: { accountId: account.id, status: 'offered' as const } } : {}) });
    await release(...replaced.filter((r) => !fresh.includes(r ?? '')));
    deps.onAccountAdded(account);
    void deps.reloadRules?.(account.id).catch(() => undefined);
    return true;
  };

  /** A typed password stored for this attempt (the wizard's tested one otherwise). */
  const attemptPassword = async (s: Session, typed: string): Promise<{ ref: string | undefined; fresh: string[] }> => {
    if (typed === '') return { ref: s.wizard.passwordSecretRef, fresh: [] };
    const ref = await store(s, typed);
    return { ref, fresh: [ref] };
  };

  const createImap = async (el: ElementRef): Promise<void> => {
    const s = session;
    if (!s || s.wizard.kind !== 'imap' || s.wizard.creating) return;
    const { password } = readFormAndSecrets(s, el);
    const errors = [...required(s, ['displayName', 'email', 'imapHost', 'smtpHost']), ...(password === '' && !s.wizard.passwordSecretRef ? [{ field: 'password', messageKey: '', invalid: false }] : []), ...portErrors(s)];
    if (errors.length) return update(s, { errors });
    update(s, { errors: [], creating: true });
    let fresh: string[] = [];
    try {
      const attempt = await attemptPassword(s, password);
      fresh = attempt.fresh;
      const pop3 = values(s)['protocol'] === 'pop3';
      const draft: AccountDraft = {
        id: newAccountId(),
        type: 'imap',
        displayName: v(s, 'displayName'),
        email: v(s, 'email'),
        endpoints: endpointsOf(s),
        tls: { mode: tlsMode(s) },
        auth: { kind: 'password', username: v(s, 'username'), passwordSecretRef: attempt.ref ?? '' },
      };
      if (s.wizard.provider) draft.provider = s.wizard.provider;
      if (pop3) {
        draft.protocol = 'pop3';
        if (values(s)['pop3LeaveOnServer'] === 'false') draft.pop3DeleteAfterFetch = true;
      }
      await commit(s, buildImapAccount(draft), fresh, fresh.length ? [s.wizard.passwordSecretRef] : []);
    } catch {
      await drop(s, ...fresh);
      if (session === s) generic(s);
    }
  };

  const createEws = async (el: ElementRef): Promise<void> => {
    const s = session;
    if (!s || s.wizard.kind !== 'ews' || s.wizard.creating) return;
    const { password } = readFormAndSecrets(s, el);
    const errors: WizardError[] = [...required(s, ['displayName', 'email', 'ewsUrl']), ...(password === '' && !s.wizard.passwordSecretRef ? [{ field: 'password', messageKey: '', invalid: false }] : [])];
    let url: URL | null = null;
    if (v(s, 'ewsUrl') !== '') {
      try {
        url = parseEwsEndpoint(v(s, 'ewsUrl'));
      } catch (e) {
        errors.push({ field: 'ewsUrl', messageKey: ewsProblemKey((e as { problem: EwsEndpointProblem }).problem), invalid: true });
      }
    }
    const email = v(s, 'email');
    const username = v(s, 'username');
    if ((username || email).includes(':')) errors.push({ field: 'username', messageKey: 'ews.form.username.error.colon', invalid: true });
    const shared = values(s)['sharedMailbox'] === 'true';
    if (shared && (username === '' || username.toLowerCase() === email.toLowerCase())) errors.push({ field: 'username', messageKey: 'ews.form.sharedMailbox.error.username', invalid: true });
    if (errors.length || !url) return update(s, { errors });
    update(s, { errors: [], creating: true });
    let fresh: string[] = [];
    try {
      const attempt = await attemptPassword(s, password);
      fresh = attempt.fresh;
      const draft: AccountDraft = {
        id: newAccountId(),
        type: 'imap',
        displayName: v(s, 'displayName'),
        email,
        endpoints: ewsEndpoints(url),
        auth: { kind: 'password', username, passwordSecretRef: attempt.ref ?? '' },
        protocol: 'ews',
        ewsUrl: url.toString(),
      };
      if (shared) draft.sharedMailbox = true;
      await commit(s, buildImapAccount(draft), fresh, fresh.length ? [s.wizard.passwordSecretRef] : []);
    } catch {
      await drop(s, ...fresh);
      if (session === s) generic(s);
    }
  };

  const createMssante = async (el: ElementRef): Promise<void> => {
    const s = session;
    if (!s || s.wizard.kind !== 'mssante' || s.wizard.creating || s.wizard.oauthStatus === 'pending') return;
    const { password, passphrase } = readFormAndSecrets(s, el);
    const method = v(s, 'authMode') === 'pro-sante-connect' ? 'pro-sante-connect' : 'password';
    const operator = findOperator(v(s, 'operatorName'), v(s, 'email'));
    const errors: WizardError[] = [
      ...required(s, ['displayName', 'email', 'imapHost', 'smtpHost']),
      ...portErrors(s),
      ...(method === 'password' && password === '' && !s.wizard.passwordSecretRef ? [{ field: 'password', messageKey: '', invalid: false }] : []),
    ];
    if (method === 'pro-sante-connect' && !model.oauthProviders.includes('pro-sante-connect')) {
      errors.push({ field: 'authMode', messageKey: 'mssante.form.proSanteConnect.notice', invalid: true });
    }
    if (method === 'password' && operator?.proSanteConnectOnly) errors.push({ field: 'authMode', messageKey: 'mssante.form.operator.pscOnly', invalid: true });
    if (errors.length) return update(s, { errors });
    const identitePro = { rpps: v(s, 'rpps'), adeli: v(s, 'adeli') };
    const base = {
      id: newAccountId(),
      type: 'mssante' as const,
      displayName: v(s, 'displayName'),
      email: v(s, 'email'),
      endpoints: endpointsOf(s),
      identitePro,
      ...(v(s, 'operatorName') ? { operatorName: v(s, 'operatorName') } : {}),
    };
    if (method === 'password') {
      update(s, { errors: [], creating: true });
      let fresh: string[] = [];
      try {
        const attempt = await attemptPassword(s, password);
        fresh = attempt.fresh;
        const previousCert = s.wizard.clientCertificateSecretRef;
        let cert = previousCert;
        if (s.certificate) {
          cert = await store(s, JSON.stringify({ pfx: encodeBase64(s.certificate.bytes), passphrase }));
          fresh.push(cert);
        }
        const draft: AccountDraft = {
          ...base,
          tls: { mode: tlsMode(s), ...(cert ? { clientCertificateSecretRef: cert } : {}) },
          auth: { kind: 'password', username: v(s, 'username'), passwordSecretRef: attempt.ref ?? '' },
        };
        const replaced = [attempt.fresh.length ? s.wizard.passwordSecretRef : undefined, cert !== previousCert ? previousCert : undefined];
        await commit(s, buildMssanteAccount(draft), fresh, replaced);
      } catch {
        await drop(s, ...fresh);
        if (session === s) generic(s);
      }
      return;
    }
    // Pro Santé Connect: the server must offer a token sign-in, then the browser sign-in.
    update(s, { errors: [], oauthStatus: 'pending' });
    let token: string | undefined;
    try {
      const tls = mssanteTransport({ mode: tlsMode(s) }, base.endpoints);
      let mechanisms: unknown = null;
      try {
        mechanisms = await deps.tester.readAuthMechanisms(base.endpoints, { ...tls });
      } catch {
        mechanisms = null;
      }
      if (session !== s) return;
      if (tokenSignInSupport(mechanisms).kind === 'password') {
        update(s, { oauthStatus: undefined, errors: [{ field: 'authMode', messageKey: 'mssante.form.authMode.tokenNotOffered', invalid: true }] });
        return;
      }
      const signedIn = await deps.oauth!.signIn('pro-sante-connect', { loginHint: base.email, returnPage: returnPage() });
      token = signedIn.tokenSecretRef || undefined;
      if (token) s.inFlight.add(token);
      if (session !== s) throw new Error(WIZARD_CLOSED_TEXT);
      if (!token) throw new Error('Connexion Pro Santé Connect sans jeton.');
      const account = buildMssanteAccount({ ...base, tls: { mode: tlsMode(s) }, auth: { kind: 'pro-sante-connect', tokenSecretRef: token } });
      update(s, { creating: true });
      if (!(await commit(s, account, [token], []))) update(s, { oauthStatus: 'failed', creating: false });
    } catch {
      await drop(s, token);
      update(s, { oauthStatus: 'failed', creating: false });
    }
  };

  const returnPage = () => ({ title: deps.t('settings.accounts.oauth.returnPage.title'), message: deps.t('settings.accounts.oauth.returnPage.message') });

  const signInOAuth = async (el: ElementRef): Promise<void> => {
    const s = session;
    if (!s || s.wizard.kind !== 'oauth' || s.wizard.oauthStatus === 'pending' || !deps.oauth) return;
    readForm(s, el);
    const provider = s.wizard.oauthProvider!;
    const scopes = ACCOUNT_DEPLOYMENT.oauth[provider];
    const on = (name: string) => values(s)[name] === 'true';
    const loginHint = v(s, 'email');
    const tolvaren = scopes.migrationSource && on('tolvarenSource');
    const shared = scopes.sharedMailbox && on('sharedMailbox');
    const sharedAddress = v(s, 'sharedMailboxAddress');
    const meeting = scopes.meetingResponse && on('meetingResponse');
    const errors: WizardError[] = [];
    if (shared) {
      if (!isValidAddress(sharedAddress)) errors.push({ field: 'sharedMailboxAddress', messageKey: 'settings.accounts.oauth.sharedMailbox.error.address', invalid: true });
      else if (loginHint !== '' && sharedAddress.toLowerCase() === loginHint.toLowerCase()) {
        errors.push({ field: 'sharedMailboxAddress', messageKey: 'settings.accounts.oauth.sharedMailbox.error.same', invalid: true });
      }
      if (tolvaren) errors.push({ field: 'sharedMailboxAddress', messageKey: 'settings.accounts.oauth.sharedMailbox.error.tolvaren', invalid: true });
    }
    if (errors.length) return update(s, { errors });
    const graph = scopes.graph && (on('exchangeGraph') || shared || meeting || (tolvaren && scopes.migrationNeedsGraph));
    const purpose = shared ? 'exchange-shared' : graph && tolvaren ? 'exchange-tolvaren-source' : graph ? 'exchange' : tolvaren ? 'tolvaren-source' : undefined;
    update(s, { errors: [], oauthStatus: 'pending' });
    let token: string | undefined;
    try {
      const options: Record<string, unknown> = { loginHint, returnPage: returnPage() };
      if (purpose) options['purpose'] = purpose;
      if (meeting && graph) options['meetingResponse'] = true;
      const signedIn = await deps.oauth.signIn(provider, options);
      token = signedIn.tokenSecretRef || undefined;
      if (token) s.inFlight.add(token);
      if (session !== s) throw new Error(WIZARD_CLOSED_TEXT);
      if (!token) throw new Error('Connexion OAuth sans jeton.');
      if (!signedIn.email) throw new Error('Connexion OAuth sans boîte associée.');
      const preset = presetById(scopes.imapPreset)!;
      const address = shared ? sharedAddress : signedIn.email;
      const draft: AccountDraft = {
        id: newAccountId(),
        type: 'imap',
        displayName: address,
        email: address,
        endpoints: { ...preset.endpoints },
        tls: { mode: preset.tlsMode },
        auth: { kind: 'oauth2', username: signedIn.email, tokenSecretRef: token },
      };
      // The provider's preset is recorded (the Microsoft one is what offers calendar replies).
      draft.provider = preset.id;
      if (graph) draft.protocol = 'exchange';
      if (shared) draft.sharedMailbox = true;
      if (meeting && graph) draft.meetingResponse = true;
      const account = buildImapAccount(draft);
      update(s, { creating: true });
      if (!(await commit(s, account, [token], []))) update(s, { oauthStatus: 'failed', creating: false });
    } catch {
      await drop(s, token);
      update(s, { oauthStatus: 'failed', creating: false });
    }
  };

  // ---- Search ----

  const discover = async (el: ElementRef): Promise<void> => {
    const s = session;
    if (!s || s.wizard.discovery === 'pending') return;
    readForm(s, el);
    const email = v(s, 'email');
    if (!isValidAddress(email)) return update(s, { discovery: 'invalid-email' });
    if (s.wizard.kind === 'ews') {
      update(s, { discovery: 'pending' });
      let found: Record<string, unknown> | null = null;
      try {
        const answer = deps.call ? await deps.call('discoverEwsEndpoint', { email }) : null;
        found = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : null;
      } catch {
        found = null;
      }
      if (session !== s) return;
      if (found?.['microsoft365'] === true) return update(s, { discovery: 'microsoft-365' });
      if (found && typeof found['ewsUrl'] === 'string') {
        const status: DiscoveryStatus = found['source'] === 'ews-autodiscover-srv' ? 'ews-autodiscover-srv' : 'ews-autodiscover';
        return update(s, { discovery: status, values: { ...values(s), ewsUrl: found['ewsUrl'] } });
      }
      return update(s, { discovery: 'not-found' });
    }
    if (s.wizard.kind === 'mssante') {
      const operator = findOperator(v(s, 'operatorName'), email);
      if (operator) {
        s.wizard = { ...s.wizard, values: { ...values(s), operatorName: operator.name } };
        if (operatorUnavailable(operator) && operator.domains.includes(addressDomain(email))) return update(s, { discovery: 'operator-unavailable' });
        if (operator.servers) {
          const o = operator.servers;
          return update(s, {
            discovery: 'provider',
            values: { ...values(s), imapHost: o.imapHost, imapPort: String(o.imapPort), smtpHost: o.smtpHost, smtpPort: String(o.smtpPort), tlsMode: o.tlsMode },
          });
        }
      }
    } else {
      const preset = presetForAddress(email);
      if (preset) {
        const next: Partial<Wizard> = { discovery: 'provider', values: { ...values(s), ...presetValues(preset) } };
        const id = wizardPresetId(preset.id);
        if (id) next.provider = id;
        return update(s, next);
      }
    }
    update(s, { discovery: 'pending' });
    await discoverMail(s, email, s.wizard.kind === 'mssante' ? 'mssante' : 'imap');
  };

  // ---- MSSanté certificate ----

  const pickCertificate = async (): Promise<void> => {
    const s = session;
    if (!s || s.wizard.kind !== 'mssante' || !deps.pickFile) return;
    let file: File | null;
    try {
      file = await deps.pickFile(CERTIFICATE_ACCEPT);
    } catch {
      return;
    }
    if (!file || session !== s) return;
    const others = s.wizard.errors.filter((e) => e.field !== 'clientCertificate');
    if (file.size === 0 || file.size > CERTIFICATE_MAX_BYTES) {
      return update(s, { errors: [...others, { field: 'clientCertificate', messageKey: 'mssante.form.clientCertificate.invalid', invalid: true }] });
    }
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      return;
    }
    if (session !== s) return;
    s.certificate = { bytes, name: file.name };
    update(s, { errors: others, clientCertificateName: file.name });
  };

  const clearCertificate = async (): Promise<void> => {
    const s = session;
    if (!s) return;
    const ref = s.wizard.clientCertificateSecretRef;
    delete s.certificate;
    const wizard: Wizard = { ...s.wizard };
    delete wizard.clientCertificateSecretRef;
    delete wizard.clientCertificateName;
    s.wizard = wizard;
    emit();
    await release(ref);
  };

  // ---- Thunderbird ----

  const importThunderbird = async (): Promise<void> => {
    if (!deps.pickFile) return;
    const run = ++thunderbirdRun;
    let file: File | null;
    try {
      file = await deps.pickFile(THUNDERBIRD_ACCEPT);
    } catch {
      return;
    }
    if (!file || run !== thunderbirdRun) return;
    // A profile read at once goes straight to its accounts: drawing "Lecture…" first would make
    // the list wait for the engine to paint a notice that nobody has time to read.
    const slow = setTimeout(() => {
      if (run === thunderbirdRun) set({ thunderbird: { status: 'pending' } });
    }, THUNDERBIRD_PENDING_AFTER_MS);
    const result = await importThunderbirdFile(file);
    clearTimeout(slow);
    if (run === thunderbirdRun) set({ thunderbird: result });
  };

  const useThunderbird = async (key: string): Promise<void> => {
    const t = model.thunderbird;
    if (t?.status !== 'ready') return;
    const entry = t.accounts.find((a: ThunderbirdAccount) => a.key === key);
    if (!entry || entry.limit || !entry.endpoints) return;
    const w = imapWizard({ email: entry.email });
    const e = entry.endpoints;
    const vals: Record<string, string> = {
      ...w.values,
      displayName: entry.displayName,
      email: entry.email,
      imapHost: e.imapHost,
      imapPort: String(e.imapPort),
      smtpHost: e.smtpHost,
      smtpPort: String(e.smtpPort),
      tlsMode: entry.tlsMode ?? 'implicit-tls',
      username: entry.username ?? '',
    };
    if (entry.protocol === 'pop3') vals['protocol'] = 'pop3';
    const preset = presetForAddress(entry.email);
    const provider = wizardPresetId(preset?.id);
    await open({ ...w, values: vals, ...(provider ? { provider } : {}) });
  };

  // ---- iCloud ----

  const answerIcloud = async (answer: 'accept' | 'later'): Promise<void> => {
    const offer = model.icloud;
    if (!offer || offer.status === 'pending') return;
    if (answer === 'later') return set({ icloud: null });
    set({ icloud: { ...offer, status: 'pending' } });
    const results = { contacts: 'failed' as IcloudResult, calendar: 'failed' as IcloudResult, tasks: 'failed' as IcloudResult };
    try {
      for (const area of ['contacts', 'calendar', 'tasks'] as const) {
        // One reference per area: an area that fails releases only its own.
        const answered = (await deps.call!('icloudDavCredentials', { accountId: offer.accountId })) as { credentialsSecretRef?: unknown; servers?: Record<string, unknown> } | null;
        const ref = typeof answered?.credentialsSecretRef === 'string' ? answered.credentialsSecretRef : '';
        const server = String(answered?.servers?.[area === 'contacts' ? 'contacts' : 'calendar'] ?? '');
        let result: IcloudResult = 'failed';
        if (ref && deps.connectDav) {
          try {
            const r = await deps.connectDav(area, server, ref);
            result = r === 'connected' || r === 'already' || r === 'none' ? r : 'failed';
          } catch {
            result = 'failed';
          }
        }
        results[area] = result;
        if (result !== 'connected') await release(ref);
      }
    } catch {
      // A thrown failure shows all three as failed (what connected stays connected).
    }
    if (model.icloud?.accountId === offer.accountId) set({ icloud: { accountId: offer.accountId, status: 'done', results } });
  };

  // ---- Actions ----

  const startKind = async (w: Wizard): Promise<void> => {
    await open(w);
    void loadProviders();
  };

  const actions: ActionTable = {
    'settings.account.setup.open': () => openDialog(),
    'settings.account.setup.close': () => {
      thunderbirdRun += 1;
      set({ dialog: false, thunderbird: null });
      refreshPrompt();
    },
    'mail.account.setup.dismiss': () => {
      promptDismissed = true;
      refreshPrompt();
    },
    'mail.account.setup.addInstead': () => set({ prompt: { ...model.prompt, link: false } }),
    'mail.account.setup.link': () => {
      promptDismissed = true;
      refreshPrompt();
      deps.openSettingsSection('brelloc');
      deps.startDeviceLink?.();
    },
    'mail.account.address': (el) => fromAddress(str(el.getFormFieldValue('email'))),
    'mail.account.add': (el) => startKind(imapWizard({ provider: el.getAttribute('data-provider') ?? undefined })),
    'settings.account.add-known': (el) => {
      const domain = el.getAttribute('data-domain') ?? '';
      return startKind(imapWizard({ domain }));
    },
    'settings.account.add-imap': (el) => startKind(imapWizard({ provider: el.getAttribute('data-provider') ?? undefined })),
    'settings.account.add-mssante': () => startKind(mssanteWizard()),
    'settings.account.add-ews': () => startKind(ewsWizard()),
    'settings.account.add-oauth': (el) => {
      const p = el.getAttribute('data-oauth-provider');
      if (p !== 'google' && p !== 'microsoft') return;
      return startKind(oauthWizard(p as OAuthWizardProvider));
    },
    'settings.account.add.cancel': async () => {
      await closeSession();
      emit();
      refreshPrompt();
    },
    'settings.account.discover': (el) => discover(el),
    'settings.account.protocol': (el) => {
      const s = session;
      const to = el.getAttribute('data-protocol');
      if (!s || s.wizard.kind !== 'imap' || (to !== 'imap' && to !== 'pop3')) return;
      readForm(s, el);
      update(s, { values: switchProtocol(values(s), to) });
    },
    'test-connection': (el) => testConnection(el),
    'add-imap-account': (el) => createImap(el),
    'add-ews-account': (el) => createEws(el),
    'add-mssante-account': (el) => createMssante(el),
    'settings.account.oauth.sign-in': (el) => signInOAuth(el),
    'settings.account.mssante.client-certificate.pick': () => pickCertificate(),
    'settings.account.mssante.client-certificate.clear': () => clearCertificate(),
    'settings.account.add-thunderbird': () => importThunderbird(),
    'settings.account.thunderbird.use': (el) => useThunderbird(el.getAttribute('data-thunderbird-key') ?? ''),
    'settings.account.thunderbird.close': () => {
      thunderbirdRun += 1;
      set({ thunderbird: null });
    },
  };

  function openDialog(): void {
    set({ dialog: true, prompt: { ...model.prompt, shown: false } });
    void loadProviders();
  }

  return {
    getModel: () => model,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    actions,
    async load() {
      await loadProviders();
    },
    setNeedsFirstAccount(needed) {
      needsFirst = needed;
      if (needed && !linkChecked && deps.knownElsewhere) {
        linkChecked = true;
        void deps.knownElsewhere().then(
          (known) => set({ prompt: { ...model.prompt, link: known === true } }),
          () => undefined,
        );
      }
      refreshPrompt();
    },
    noteField(name, value) {
      const s = session;
      if (!s || SECRET_FIELDS.has(name) || !FORM_FIELDS[s.wizard.kind].includes(name)) return;
      const vals: Record<string, string> = { ...s.wizard.values };
      if (name === 'pop3LeaveOnServer') {
        if (value === false) vals[name] = 'false';
        else delete vals[name];
      } else vals[name] = typeof value === 'boolean' ? (value ? 'true' : '') : value;
      // No redraw: the field already shows what was typed.
      s.wizard = { ...s.wizard, values: vals };
      model = { ...model, wizard: { ...s.wizard } };
    },
    answerIcloud,
    openDialog,
    stop() {
      thunderbirdRun += 1;
      void closeSession();
      listeners.clear();
    },
  };
}

/** The references a setup still holds, for the shared check of other areas. */
export function setupHeldRefs(model: SetupModel): Set<string> {
  const w = model.wizard;
  return heldSecretRefs({ pending: [w?.passwordSecretRef, w?.clientCertificateSecretRef].filter((r): r is string => typeof r === 'string') });
}
