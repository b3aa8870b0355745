// LDAP directory records as stored in the settings, made safe to pass to the agent (which does
// the protocol work itself). Unusable entries give null.

export type LdapScope = 'base' | 'one' | 'sub';
export type LdapAttributeField =
  | 'displayName' | 'email' | 'phone' | 'organization' | 'title' | 'department' | 'givenName' | 'familyName';

export interface LdapDirectory {
  id: string;
  name: string;
  host: string;
  port: number;
  tls: { mode: 'implicit-tls' | 'starttls'; minVersion: 'TLS1.2' | 'TLS1.3'; rejectUnauthorized: true };
  baseDn: string;
  scope: LdapScope;
  bindDn?: string;
  passwordSecretRef?: string;
  maxResults: number;
  attributes: Record<LdapAttributeField, string[]>;
  enabled: boolean;
}

export const DEFAULT_LDAP_ATTRIBUTES: Record<LdapAttributeField, string[]> = {
  displayName: ['displayname', 'cn'],
  email: ['mail'],
  phone: ['telephonenumber', 'mobile'],
  organization: ['o', 'company'],
  title: ['title'],
  department: ['ou', 'department'],
  givenName: ['givenname'],
  familyName: ['sn'],
};

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

export function normaliseDirectory(stored: unknown): LdapDirectory | null {
  if (!stored || typeof stored !== 'object') return null;
  const s = stored as Record<string, unknown>;
  const id = text(s.id);
  const host = text(s.host);
  if (!id || !host) return null;
  const bindDn = text(s.bindDn);
  const secret = text(s.passwordSecretRef);
  // A bind name without its password reference could only fail at the server.
  if (bindDn && !secret) return null;
  const port = Number.isInteger(s.port) && (s.port as number) >= 1 && (s.port as number) <= 65535 ? (s.port as number) : 636;
  const scope = s.scope === 'base' || s.scope === 'one' || s.scope === 'sub' ? s.scope : 'sub';
  const max = Number.isInteger(s.maxResults) && (s.maxResults as number) > 0 ? Math.min(200, s.maxResults as number) : 25;
  const tls = (s.tls ?? {}) as Record<string, unknown>;
  const mode = tls.mode === 'starttls' || (tls.mode !== 'implicit-tls' && port === 389) ? 'starttls' : 'implicit-tls';
  const stored_attrs = (s.attributes ?? {}) as Record<string, unknown>;
  const attributes = { ...DEFAULT_LDAP_ATTRIBUTES };
  for (const key of Object.keys(DEFAULT_LDAP_ATTRIBUTES) as LdapAttributeField[]) {
    const list = stored_attrs[key];
    if (Array.isArray(list)) {
      const clean = list.map((x) => text(x).toLowerCase()).filter(Boolean);
      if (clean.length) attributes[key] = clean;
    }
  }
  const d: LdapDirectory = {
    id,
    name: text(s.name) || host,
    host,
    port,
    tls: { mode, minVersion: tls.minVersion === 'TLS1.3' ? 'TLS1.3' : 'TLS1.2', rejectUnauthorized: true },
    baseDn: text(s.baseDn),
    scope,
    maxResults: max,
    attributes,
    enabled: s.enabled !== false,
  };
  if (bindDn) {
    d.bindDn = bindDn;
    d.passwordSecretRef = secret;
  }
  return d;
}

export function isDirectoryQuery(q: string): boolean {
  return q.trim().length >= 3;
}
