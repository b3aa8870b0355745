// The setup wizard's state: one wizard at a time, its form values as texts, the references of the
// secrets it holds, the search status, the test result and the field errors. Plain functions.
import type { TlsMode } from '../model/deployment';
import { presetById, presetForDomain, type ProviderPreset } from '../model/presets';

export type WizardKind = 'imap' | 'mssante' | 'ews' | 'oauth';
export type OAuthWizardProvider = 'google' | 'microsoft';
export type WizardValues = Readonly<Record<string, string>>;

export type DiscoveryStatus =
  | 'pending'
  | 'provider'
  | 'domain-autoconfig'
  | 'dns-srv'
  | 'mx-provider'
  | 'ews-autodiscover'
  | 'ews-autodiscover-srv'
  | 'microsoft-365'
  | 'not-found'
  | 'invalid-email'
  | 'operator-unavailable';

export interface WizardError {
  field: string;
  /** The field's label key (a missing value) or the message key (an invalid one). */
  messageKey: string;
  invalid: boolean;
}

export interface Wizard {
  kind: WizardKind;
  provider?: string;
  oauthProvider?: OAuthWizardProvider;
  values: WizardValues;
  /** The secret of the last tested password. */
  passwordSecretRef?: string;
  clientCertificateSecretRef?: string;
  clientCertificateName?: string;
  discovery?: DiscoveryStatus;
  /** The connection test running, or its result's text key. */
  testing?: boolean;
  connectionTestMessageKey?: string;
  errors: readonly WizardError[];
  oauthStatus?: 'pending' | 'failed';
  /** A creation under way (the submit is busy). */
  creating?: boolean;
}

const IMAP_DEFAULTS: WizardValues = {
  displayName: '',
  email: '',
  imapHost: '',
  imapPort: '993',
  smtpHost: '',
  smtpPort: '465',
  tlsMode: 'implicit-tls',
  username: '',
};

/** The values a preset gives: its servers, ports and TLS mode. */
export function presetValues(preset: ProviderPreset): WizardValues {
  return {
    imapHost: preset.endpoints.imapHost,
    imapPort: String(preset.endpoints.imapPort),
    smtpHost: preset.endpoints.smtpHost,
    smtpPort: String(preset.endpoints.smtpPort),
    tlsMode: preset.tlsMode,
  };
}

/** The preset id the wizard records: only Gmail, iCloud and OVHcloud. */
export function wizardPresetId(id: string | undefined): string | undefined {
  return id === 'gmail' || id === 'icloud' || id === 'ovh' ? id : undefined;
}

export function imapWizard(options: { provider?: string; domain?: string; email?: string } = {}): Wizard {
  const preset = options.domain ? presetForDomain(options.domain) : presetById(options.provider);
  const values: Record<string, string> = { ...IMAP_DEFAULTS, ...(preset ? presetValues(preset) : {}) };
  if (options.email) values['email'] = options.email;
  const wizard: Wizard = { kind: 'imap', values, errors: [] };
  const provider = wizardPresetId(preset?.id);
  if (provider) wizard.provider = provider;
  if (options.domain && preset) wizard.discovery = 'provider';
  return wizard;
}

export function mssanteWizard(email = ''): Wizard {
  return {
    kind: 'mssante',
    values: { displayName: '', email, operatorName: '', imapHost: '', imapPort: '993', smtpHost: '', smtpPort: '465', tlsMode: 'implicit-tls', username: '', authMode: 'password', rpps: '', adeli: '' },
    errors: [],
  };
}

export function ewsWizard(email = ''): Wizard {
  return { kind: 'ews', values: { displayName: '', email, ewsUrl: '', username: '', sharedMailbox: '' }, errors: [] };
}

export function oauthWizard(provider: OAuthWizardProvider, email = ''): Wizard {
  return {
    kind: 'oauth',
    oauthProvider: provider,
    values: { email, tolvarenSource: '', exchangeGraph: '', sharedMailbox: '', sharedMailboxAddress: '', meetingResponse: '' },
    errors: [],
  };
}

/** The default incoming port of a protocol for a TLS mode. */
export function incomingDefault(protocol: 'imap' | 'pop3', mode: TlsMode): number {
  if (protocol === 'pop3') return mode === 'starttls' ? 110 : 995;
  return mode === 'starttls' ? 143 : 993;
}

/**
 * Switches the incoming protocol: an empty port takes the new protocol's default for the TLS
 * mode; a default of the old protocol becomes the matching default of the new one; other ports
 * stay. Going back to IMAP drops the leave-on-server choice.
 */
export function switchProtocol(values: WizardValues, to: 'imap' | 'pop3'): WizardValues {
  const from: 'imap' | 'pop3' = values['protocol'] === 'pop3' ? 'pop3' : 'imap';
  const mode: TlsMode = values['tlsMode'] === 'starttls' ? 'starttls' : 'implicit-tls';
  const port = (values['imapPort'] ?? '').trim();
  let next = port;
  if (port === '') next = String(incomingDefault(to, mode));
  else {
    for (const m of ['implicit-tls', 'starttls'] as const) if (port === String(incomingDefault(from, m))) next = String(incomingDefault(to, m));
  }
  const out: Record<string, string> = { ...values, protocol: to, imapPort: next };
  if (to === 'imap') delete out['pop3LeaveOnServer'];
  return out;
}

/** Values with the form's fields written over them (fields absent from the form stay). */
export function mergeValues(values: WizardValues, fields: Readonly<Record<string, string>>): WizardValues {
  return { ...values, ...fields };
}

/** A port text as a number, or NaN when it is not a plain whole number. */
export function portNumber(text: string | undefined): number {
  const t = (text ?? '').trim();
  return /^\d{1,5}$/u.test(t) ? Number(t) : Number.NaN;
}
