// The text keys of the wizard's statuses and results.
import type { DiscoveryStatus, WizardKind } from './state';

const DISCOVERY_KEYS: Record<DiscoveryStatus, string> = {
  pending: 'imap.form.discover.pending',
  provider: 'imap.form.discover.found.provider',
  'domain-autoconfig': 'imap.form.discover.found.autoconfig',
  'dns-srv': 'imap.form.discover.found.srv',
  'mx-provider': 'imap.form.discover.found.mx',
  'ews-autodiscover': 'ews.form.discover.found.autodiscover',
  'ews-autodiscover-srv': 'ews.form.discover.found.srv',
  'microsoft-365': 'ews.form.discover.microsoft365',
  'not-found': 'imap.form.discover.notFound',
  'invalid-email': 'imap.form.discover.invalidEmail',
  'operator-unavailable': 'mssante.form.discover.operatorUnavailable',
};

export function discoveryKey(status: DiscoveryStatus, kind: WizardKind): string {
  if (kind === 'ews' && status === 'pending') return 'ews.form.discover.pending';
  if (kind === 'ews' && status === 'not-found') return 'ews.form.discover.notFound';
  return DISCOVERY_KEYS[status];
}

/** A discovery source as a status, or null for a source this page does not know. */
export function discoveryStatus(source: unknown): DiscoveryStatus | null {
  return typeof source === 'string' && source in DISCOVERY_KEYS && source !== 'pending' ? (source as DiscoveryStatus) : null;
}

const RESULT_KEYS: Record<string, string> = {
  ok: 'imap.test.success',
  'host-unreachable': 'imap.error.hostUnreachable',
  'auth-failed': 'imap.error.authFailed',
  'tls-certificate-untrusted': 'imap.error.tlsUntrusted',
  timeout: 'imap.error.timeout',
  unsupported: 'imap.error.pop3Unsupported',
  'token-not-offered': 'imap.error.tokenNotOffered',
};

/**
 * The text of a test result. An IMAP sign-in refused by a Microsoft consumer server, or by a
 * provider that wants an app password, gets the text that says what to do.
 */
export function testResultKey(kind: string, context: { wizardKind: WizardKind; microsoft: boolean; appPasswordPreset: string | null }): string {
  if (kind === 'auth-failed' && context.wizardKind === 'imap') {
    if (context.microsoft) return 'imap.error.password.microsoft';
    if (context.appPasswordPreset === 'gmail') return 'imap.error.appPassword.gmail';
    if (context.appPasswordPreset === 'icloud') return 'imap.error.appPassword.icloud';
    if (context.appPasswordPreset) return 'imap.error.appPassword';
  }
  return RESULT_KEYS[kind] ?? 'imap.error.unknown';
}

/** The label keys of the form fields (an error item names the field by its label). */
export const FIELD_LABEL_KEYS: Readonly<Record<string, string>> = {
  displayName: 'imap.form.displayName.label',
  email: 'imap.form.email.label',
  operatorName: 'mssante.form.operator.label',
  imapHost: 'imap.form.imapHost.label',
  imapPort: 'imap.form.imapPort.label',
  smtpHost: 'imap.form.smtpHost.label',
  smtpPort: 'imap.form.smtpPort.label',
  tlsMode: 'imap.form.tlsMode.label',
  username: 'imap.form.username.label',
  password: 'imap.form.password.label',
  authMode: 'mssante.form.authMode.label',
  rpps: 'mssante.form.rpps.label',
  adeli: 'mssante.form.adeli.label',
  ewsUrl: 'ews.form.ewsUrl.label',
  sharedMailboxAddress: 'settings.accounts.oauth.sharedMailbox.address',
  clientCertificate: 'mssante.form.clientCertificate.legend',
};
