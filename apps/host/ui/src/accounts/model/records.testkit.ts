// For the page's tests: an IMAP account record of the registry on the cabinet's servers.
export function cabinetRecord(id: string, account: Record<string, unknown> = {}) {
  return {
    account: {
      id,
      type: 'imap',
      displayName: id,
      email: `${id}@cabinet.fr`,
      endpoints: { imapHost: 'imap.cabinet.fr', imapPort: 993, smtpHost: 'smtp.cabinet.fr', smtpPort: 465 },
      tls: { mode: 'implicit-tls', minVersion: 'TLS1.2', rejectUnauthorized: true },
      auth: { kind: 'password', passwordSecretRef: `ref-${id}` },
      ...account,
    },
    identity: {},
    includeInUnifiedInbox: true,
    specialFolderOverrides: {},
    order: 0,
  };
}
