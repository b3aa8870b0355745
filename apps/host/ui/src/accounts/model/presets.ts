// Provider presets and MSSanté operators, read from the deployment table: found by the part of an
// address after its last "@", lower-cased (an operator also by the name typed or its id).
import { ACCOUNT_DEPLOYMENT, type AccountDeployment, type OperatorSetting, type ProviderSetting, type TlsMode } from './deployment';

export interface Endpoints {
  imapHost: string;
  imapPort: number;
  smtpHost: string;
  smtpPort: number;
}

export interface ProviderPreset {
  id: string;
  name: string;
  domains: readonly string[];
  endpoints: Endpoints;
  tlsMode: TlsMode;
  appPasswordRequired: boolean;
  languages: readonly string[];
  listed: boolean;
}

/** The presets whose id the IMAP wizard records on the account. */
export const WIZARD_PRESET_IDS = ['gmail', 'icloud', 'ovh'] as const;

function presetOf(s: ProviderSetting): ProviderPreset {
  return {
    id: s.id,
    name: s.name,
    domains: s.domains,
    endpoints: { imapHost: s.imapHost, imapPort: s.imapPort ?? 993, smtpHost: s.smtpHost, smtpPort: s.smtpPort ?? 465 },
    tlsMode: s.tlsMode ?? 'implicit-tls',
    appPasswordRequired: s.appPasswordRequired === true,
    languages: s.languages ?? [],
    listed: s.listed === true,
  };
}

export function providerPresets(deployment: AccountDeployment = ACCOUNT_DEPLOYMENT): ProviderPreset[] {
  return deployment.providers.map(presetOf);
}

/** The domain of an address: after its last "@", trimmed and lower-cased ("" without "@"). */
export function addressDomain(email: string): string {
  const at = email.lastIndexOf('@');
  return at < 0 ? '' : email.slice(at + 1).trim().toLowerCase();
}

export function presetForAddress(email: string, deployment: AccountDeployment = ACCOUNT_DEPLOYMENT): ProviderPreset | null {
  return presetForDomain(addressDomain(email), deployment);
}

export function presetForDomain(domain: string, deployment: AccountDeployment = ACCOUNT_DEPLOYMENT): ProviderPreset | null {
  const d = domain.trim().toLowerCase();
  if (d === '') return null;
  const found = deployment.providers.find((s) => s.domains.includes(d));
  return found ? presetOf(found) : null;
}

export function presetById(id: string | undefined, deployment: AccountDeployment = ACCOUNT_DEPLOYMENT): ProviderPreset | null {
  const found = deployment.providers.find((s) => s.id === id);
  return found ? presetOf(found) : null;
}

/** A Microsoft consumer address or server: its failed sign-ins get the Microsoft password text. */
export function isMicrosoftConsumer(email: string, imapHost: string, deployment: AccountDeployment = ACCOUNT_DEPLOYMENT): boolean {
  const outlook = presetById('outlook', deployment);
  if (!outlook) return false;
  return outlook.domains.includes(addressDomain(email)) || imapHost.trim().toLowerCase() === outlook.endpoints.imapHost;
}

export type MssanteOperator = OperatorSetting;

/** The operator by the name typed (case-insensitive) or its id, else by the address's domain. */
export function findOperator(typed: string, email: string, deployment: AccountDeployment = ACCOUNT_DEPLOYMENT): MssanteOperator | null {
  const name = typed.trim().toLowerCase();
  if (name !== '') {
    const byName = deployment.operators.find((o) => o.name.toLowerCase() === name || o.id === name);
    if (byName) return byName;
  }
  const domain = addressDomain(email);
  return deployment.operators.find((o) => o.domains.includes(domain)) ?? null;
}

/** True for an operator whose client access has ended. */
export function operatorUnavailable(operator: MssanteOperator): boolean {
  return operator.servers === undefined || operator.clientAccessEndedOn !== undefined;
}

/** True when the host is iCloud's mail host or one of its subdomains. */
export function isIcloudMailHost(host: string, deployment: AccountDeployment = ACCOUNT_DEPLOYMENT): boolean {
  const h = host.trim().toLowerCase().replace(/\.$/, '');
  const base = deployment.icloudMailHost.toLowerCase();
  return h === base || h.endsWith(`.${base}`);
}
