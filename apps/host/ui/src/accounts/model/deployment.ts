// Settings of the deployment for mail accounts: provider and MSSanté operator servers and domains,
// iCloud's mail host, the example address of the forms and the maker's portal. One table, so that
// a deployment changes them in one place; nothing else in the page names a host.

export type TlsMode = 'implicit-tls' | 'starttls';

export interface ProviderSetting {
  id: string;
  name: string;
  domains: readonly string[];
  imapHost: string;
  smtpHost: string;
  tlsMode?: TlsMode;
  imapPort?: number;
  smtpPort?: number;
  appPasswordRequired?: boolean;
  /** Interface languages whose add-account chooser lists the provider first; "UE" for the EU offer. */
  languages?: readonly string[];
  /** Shown in the chooser's list of named providers (the IMAP presets of the wizard are not). */
  listed?: boolean;
}

export interface OperatorSetting {
  id: string;
  name: string;
  domains: readonly string[];
  /** Absent for an operator without client access. */
  servers?: { imapHost: string; imapPort: number; smtpHost: string; smtpPort: number; tlsMode: TlsMode };
  proSanteConnectOnly?: boolean;
  /** The day client access ended ("YYYY-MM-DD"), when it has. */
  clientAccessEndedOn?: string;
}

/** What an OAuth provider's registered scopes allow beyond plain mail. */
export interface OAuthScopeSetting {
  displayName: string;
  /** The IMAP preset that gives the servers of an account signed in with this provider. */
  imapPreset: string;
  migrationSource: boolean;
  /** The migration scopes exist only through Microsoft Graph. */
  migrationNeedsGraph: boolean;
  graph: boolean;
  sharedMailbox: boolean;
  meetingResponse: boolean;
}

export interface AccountDeployment {
  providers: readonly ProviderSetting[];
  oauth: Readonly<Record<'google' | 'microsoft', OAuthScopeSetting>>;
  operators: readonly OperatorSetting[];
  icloudMailHost: string;
  exampleAddress: string;
  exampleEwsUrl: string;
  makerPortalUrl: string;
}

const p = (id: string, name: string, domains: string[], imapHost: string, smtpHost: string, more: Partial<ProviderSetting> = {}): ProviderSetting => ({
  id,
  name,
  domains,
  imapHost,
  smtpHost,
  listed: true,
  ...more,
});

export const ACCOUNT_DEPLOYMENT: AccountDeployment = {
  providers: [
    p('gmail', 'Gmail', ['gmail.com', 'googlemail.com'], 'imap.gmail.com', 'smtp.gmail.com', { appPasswordRequired: true, listed: false }),
    p('outlook', 'Outlook', ['outlook.com', 'hotmail.com', 'live.com', 'msn.com'], 'outlook.office365.com', 'smtp-mail.outlook.com', {
      tlsMode: 'starttls',
      smtpPort: 587,
      appPasswordRequired: true,
      listed: false,
    }),
    p('icloud', 'iCloud', ['icloud.com', 'me.com', 'mac.com'], 'imap.mail.me.com', 'smtp.mail.me.com', {
      tlsMode: 'starttls',
      smtpPort: 587,
      appPasswordRequired: true,
      listed: false,
    }),
    p('vornelle', 'Vornelle (BRELLOC)', ['vornelle.eu'], 'imap.vornelle.eu', 'smtp.vornelle.eu', { listed: false }),
    p('ovh', 'OVHcloud', ['ovh.com', 'ovh.net', 'ovhcloud.com'], 'ssl0.ovh.net', 'ssl0.ovh.net', { listed: false }),
    p('free', 'Free', ['free.fr'], 'imap.free.fr', 'smtp.free.fr', { languages: ['fr'] }),
    p('orange', 'Orange', ['orange.fr', 'wanadoo.fr'], 'imap.orange.fr', 'smtp.orange.fr', { languages: ['fr'] }),
    p('sfr', 'SFR', ['sfr.fr', 'neuf.fr'], 'imap.sfr.fr', 'smtp.sfr.fr', { languages: ['fr'] }),
    p('bouygues', 'Bouygues Telecom', ['bbox.fr'], 'imap4.bbox.fr', 'smtp.bbox.fr', { languages: ['fr'] }),
    p('laposte', 'La Poste', ['laposte.net'], 'imap.laposte.net', 'smtp.laposte.net', { languages: ['fr'] }),
    p('mailo', 'Mailo', ['mailo.com'], 'mail.mailo.com', 'mail.mailo.com', { languages: ['fr'] }),
    p('gandi', 'Gandi', ['gandi.net'], 'mail.gandi.net', 'mail.gandi.net', { languages: ['fr'] }),
    p('infomaniak', 'Infomaniak', ['ik.me', 'infomaniak.com'], 'mail.infomaniak.com', 'mail.infomaniak.com', { languages: ['fr', 'de', 'it'] }),
    p('ionos', 'IONOS', ['ionos.fr'], 'imap.ionos.fr', 'smtp.ionos.fr', { languages: ['fr'] }),
    p('scaleway', 'Scaleway (Online)', ['online.net'], 'imap.online.net', 'smtpauth.online.net', { languages: ['fr'] }),
    p('gmx', 'GMX', ['gmx.de', 'gmx.net'], 'imap.gmx.net', 'mail.gmx.net', { languages: ['de'] }),
    p('telekom', 'Telekom (t-online)', ['t-online.de'], 'secureimap.t-online.de', 'securesmtp.t-online.de', { languages: ['de'] }),
    p('posteo', 'Posteo', ['posteo.de'], 'posteo.de', 'posteo.de', { languages: ['de'] }),
    p('webde', 'web.de', ['web.de'], 'imap.web.de', 'smtp.web.de', { languages: ['de'], tlsMode: 'starttls', smtpPort: 587 }),
    p('freenet', 'freenet.de', ['freenet.de'], 'mx.freenet.de', 'mx.freenet.de', { languages: ['de'] }),
    p('libero', 'Libero', ['libero.it'], 'imapmail.libero.it', 'smtp.libero.it', { languages: ['it'] }),
    p('aruba', 'Aruba', ['aruba.it'], 'imaps.aruba.it', 'smtps.aruba.it', { languages: ['it'] }),
    p('telenet', 'Telenet', ['telenet.be'], 'imap.telenet.be', 'smtp.telenet.be', { languages: ['nl', 'fr'] }),
    p('swisscom', 'Swisscom (Bluewin)', ['bluewin.ch'], 'imaps.bluewin.ch', 'smtpauths.bluewin.ch', { languages: ['de', 'fr', 'it'] }),
    p('kpn', 'KPN', ['kpnmail.nl'], 'imap.kpnmail.nl', 'smtp.kpnmail.nl', { languages: ['nl'] }),
    p('xs4all', 'XS4ALL', ['xs4all.nl'], 'imap.xs4all.nl', 'smtp.xs4all.nl', { languages: ['nl'] }),
    p('zoho-eu', 'Zoho Mail (UE)', ['zoho.eu'], 'imap.zoho.eu', 'smtp.zoho.eu', { languages: ['UE'] }),
    p('fastmail', 'Fastmail', ['fastmail.com', 'fastmail.fm'], 'imap.fastmail.com', 'smtp.fastmail.com'),
    p('zoho', 'Zoho Mail', ['zoho.com', 'zohomail.com'], 'imap.zoho.com', 'smtp.zoho.com'),
    p('hostinger', 'Hostinger', ['hostinger.com'], 'imap.hostinger.com', 'smtp.hostinger.com'),
    p('yahoo', 'Yahoo!', ['yahoo.com', 'yahoo.fr', 'ymail.com'], 'imap.mail.yahoo.com', 'smtp.mail.yahoo.com', { appPasswordRequired: true }),
    p('aol', 'AOL', ['aol.com'], 'imap.aol.com', 'smtp.aol.com', { appPasswordRequired: true }),
  ],
  oauth: {
    google: {
      displayName: 'Google (Gmail, Workspace)',
      imapPreset: 'gmail',
      migrationSource: true,
      migrationNeedsGraph: false,
      graph: false,
      sharedMailbox: false,
      meetingResponse: false,
    },
    microsoft: {
      displayName: 'Microsoft 365 / Outlook / Exchange Online',
      imapPreset: 'outlook',
      migrationSource: true,
      migrationNeedsGraph: true,
      graph: true,
      sharedMailbox: true,
      meetingResponse: true,
    },
  },
  operators: [
    {
      id: 'mailiz',
      name: 'Mailiz (ANS)',
      domains: [
        'medecin.mssante.fr',
        'pharmacien.mssante.fr',
        'chirurgien-dentiste.mssante.fr',
        'sage-femme.mssante.fr',
        'infirmier.mssante.fr',
        'masseur-kinesitherapeute.mssante.fr',
        'pedicure-podologue.mssante.fr',
        'mssante.fr',
      ],
      servers: { imapHost: 'imap.mssante.fr', imapPort: 143, smtpHost: 'smtp.mssante.fr', smtpPort: 587, tlsMode: 'starttls' },
      proSanteConnectOnly: true,
    },
    {
      id: 'monsisra',
      name: 'MonSisra (GCS SARA)',
      domains: ['sante-ara.mssante.fr'],
      servers: { imapHost: 'imap.sante-ara.mssante.fr', imapPort: 143, smtpHost: 'smtp.sante-ara.mssante.fr', smtpPort: 587, tlsMode: 'starttls' },
    },
    { id: 'lifen', name: 'Lifen', domains: ['lifen.mssante.fr'], clientAccessEndedOn: '2026-10-18' },
  ],
  icloudMailHost: 'mail.me.com',
  exampleAddress: 'prenom.nom@exemple.fr',
  exampleEwsUrl: 'https://mail.exemple.fr/EWS/Exchange.asmx',
  makerPortalUrl: 'https://compte.brelloc.eu/vornelle',
};
