// Validation of an account before it is stored: the MSSanté and IMAP-type rules, each in its
// order (the first failing rule wins), the transport policies and the EWS endpoint.
import type { Account, AccountDraft, AccountTls } from './account';
import { isAccountAddress } from './addresses';

export class TlsPolicyViolationError extends Error {
  override readonly name = 'TlsPolicyViolationError';
}
export class ImapTlsPolicyViolationError extends Error {
  override readonly name = 'ImapTlsPolicyViolationError';
}
export class InvalidMssanteAccountError extends Error {
  override readonly name = 'InvalidMssanteAccountError';
}
export class InvalidImapAccountError extends Error {
  override readonly name = 'InvalidImapAccountError';
}

export type EwsEndpointProblem = 'missing' | 'not-https' | 'credentials';

const EWS_PROBLEM_TEXT: Record<EwsEndpointProblem, string> = {
  missing: "point d'entrée EWS absent ou illisible (attendu : https://…/EWS/Exchange.asmx)",
  'not-https': "point d'entrée EWS sans TLS — identifiants et courriels partiraient en clair",
  credentials: "le point d'entrée EWS ne doit pas contenir d'identifiant",
};

export class InvalidEwsEndpointError extends Error {
  override readonly name = 'InvalidEwsEndpointError';
  constructor(readonly problem: EwsEndpointProblem) {
    super(EWS_PROBLEM_TEXT[problem]);
  }
}

/** The normalised EWS URL; fails with InvalidEwsEndpointError. */
export function parseEwsEndpoint(text: unknown): URL {
  let url: URL;
  try {
    url = new URL(typeof text === 'string' ? text.trim() : '');
  } catch {
    throw new InvalidEwsEndpointError('missing');
  }
  if (url.protocol !== 'https:') throw new InvalidEwsEndpointError('not-https');
  if (url.username !== '' || url.password !== '') throw new InvalidEwsEndpointError('credentials');
  return url;
}

/** An EWS account's servers: the URL's host, IMAP on 993 and SMTP on 465. */
export function ewsEndpoints(url: URL): Account['endpoints'] {
  return { imapHost: url.hostname, imapPort: 993, smtpHost: url.hostname, smtpPort: 465 };
}

const blank = (v: unknown): boolean => typeof v !== 'string' || v.trim() === '';
const isPort = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= 65535;
const portText = (side: 'IMAP' | 'SMTP', v: unknown): string => `Port ${side} invalide : ${String(v)}.`;

type Fail = new (message: string) => Error;

function checkPorts(endpoints: AccountDraft['endpoints'], fail: Fail): void {
  if (!isPort(endpoints.imapPort)) throw new fail(portText('IMAP', endpoints.imapPort));
  if (!isPort(endpoints.smtpPort)) throw new fail(portText('SMTP', endpoints.smtpPort));
}

/** The MSSanté TLS settings with their defaults; fails with TlsPolicyViolationError. */
export function mssanteTransport(tls: AccountDraft['tls'], endpoints: AccountDraft['endpoints']): AccountTls {
  const mode = tls?.mode ?? 'implicit-tls';
  const verify = tls?.rejectUnauthorized ?? true;
  if (mode !== 'implicit-tls' && mode !== 'starttls') {
    throw new TlsPolicyViolationError(`MSSanté exige TLS implicite ou STARTTLS obligatoire — mode reçu : "${mode}".`);
  }
  if (verify !== true) throw new TlsPolicyViolationError('MSSanté exige la vérification stricte des certificats TLS.');
  checkPorts(endpoints, TlsPolicyViolationError);
  const imap = endpoints.imapPort as number;
  const smtp = endpoints.smtpPort as number;
  if (mode === 'starttls') {
    if (smtp === 25) {
      throw new TlsPolicyViolationError('Le port SMTP 25 (relais entre serveurs) est refusé pour MSSanté — utiliser 587 (STARTTLS) ou 465 (SMTPS).');
    }
    if ([993, 465].includes(imap) || [993, 465].includes(smtp)) {
      throw new TlsPolicyViolationError('Ports 993/465 = TLS implicite : incohérents avec le mode STARTTLS.');
    }
  } else {
    if (imap === 143) {
      throw new TlsPolicyViolationError(
        'Le port IMAP 143 (en clair sans STARTTLS) exige le mode STARTTLS obligatoire — en TLS implicite, utiliser IMAPS (993 par défaut).',
      );
    }
    if (smtp === 25 || smtp === 587) {
      throw new TlsPolicyViolationError(
        `Le port SMTP ${smtp} est refusé en TLS implicite pour MSSanté — utiliser SMTPS (465 par défaut) ou le mode STARTTLS obligatoire (587).`,
      );
    }
  }
  const out: AccountTls = { mode, minVersion: 'TLS1.2', rejectUnauthorized: true, trustAnchors: 'igc-sante' };
  if (tls?.clientCertificateSecretRef) out.clientCertificateSecretRef = tls.clientCertificateSecretRef;
  return out;
}

/** The IMAP-type TLS settings with their defaults; fails with ImapTlsPolicyViolationError. */
export function imapTransport(tls: AccountDraft['tls'], endpoints: AccountDraft['endpoints']): AccountTls {
  const mode = tls?.mode ?? 'implicit-tls';
  if (mode !== 'implicit-tls' && mode !== 'starttls') {
    throw new ImapTlsPolicyViolationError(`Mode de chiffrement non reconnu : "${mode}". Utilisez "implicit-tls" ou "starttls".`);
  }
  if ((tls?.rejectUnauthorized ?? true) !== true) throw new ImapTlsPolicyViolationError('La vérification des certificats TLS ne peut pas être désactivée.');
  if (blank(endpoints.imapHost)) throw new ImapTlsPolicyViolationError('Serveur IMAP requis.');
  if (blank(endpoints.smtpHost)) throw new ImapTlsPolicyViolationError('Serveur SMTP requis.');
  checkPorts(endpoints, ImapTlsPolicyViolationError);
  const out: AccountTls = { mode, minVersion: 'TLS1.2', rejectUnauthorized: true };
  if (tls?.clientCertificateSecretRef) out.clientCertificateSecretRef = tls.clientCertificateSecretRef;
  return out;
}

function commonChecks(draft: AccountDraft, fail: Fail, addressText: string): void {
  if (blank(draft.id)) throw new fail('Identifiant de compte requis.');
  if (blank(draft.displayName)) throw new fail("Nom d'affichage requis.");
  if (!isAccountAddress(draft.email ?? '')) throw new fail(`${addressText} : "${draft.email ?? ''}".`);
}

function endpointsOf(draft: AccountDraft): Account['endpoints'] {
  const e = draft.endpoints;
  return { imapHost: String(e.imapHost ?? '').trim(), imapPort: e.imapPort as number, smtpHost: String(e.smtpHost ?? '').trim(), smtpPort: e.smtpPort as number };
}

function freeze<T extends object>(value: T): Readonly<T> {
  for (const v of Object.values(value)) if (typeof v === 'object' && v !== null) freeze(v);
  return Object.freeze(value);
}

/** An MSSanté account, validated and frozen; fails with InvalidMssanteAccountError or TlsPolicyViolationError. */
export function buildMssanteAccount(draft: AccountDraft): Account {
  commonChecks(draft, InvalidMssanteAccountError, 'Adresse MSSanté invalide');
  const rpps = draft.identitePro?.rpps;
  const adeli = draft.identitePro?.adeli;
  if (rpps !== undefined && rpps !== '' && !/^\d{11}$/u.test(rpps)) throw new InvalidMssanteAccountError('Numéro RPPS invalide (11 chiffres attendus).');
  if (draft.auth.kind === 'pro-sante-connect' && blank(draft.auth.tokenSecretRef)) {
    throw new InvalidMssanteAccountError('Connexion Pro Santé Connect requise (référence de jeton manquante).');
  }
  if (adeli !== undefined && adeli !== '' && !/^\d{9}$/u.test(adeli)) throw new InvalidMssanteAccountError('Numéro ADELI invalide (9 chiffres attendus).');
  const tls = mssanteTransport(draft.tls, draft.endpoints);
  const account: Account = {
    id: draft.id,
    type: 'mssante',
    displayName: draft.displayName,
    email: draft.email,
    endpoints: endpointsOf(draft),
    tls,
    auth: authOf(draft.auth, draft.email),
  };
  if (draft.operatorName) account.operatorName = draft.operatorName;
  const identity: { rpps?: string; adeli?: string } = {};
  if (rpps) identity.rpps = rpps;
  if (adeli) identity.adeli = adeli;
  if (identity.rpps || identity.adeli) account.identitePro = identity;
  return freeze(account) as Account;
}

function authOf(auth: AccountDraft['auth'], email: string): Account['auth'] {
  if (auth.kind === 'pro-sante-connect') return { kind: 'pro-sante-connect', tokenSecretRef: auth.tokenSecretRef ?? '' };
  if (auth.kind === 'oauth2') return { kind: 'oauth2', username: auth.username ?? email, tokenSecretRef: auth.tokenSecretRef ?? '' };
  const out: Account['auth'] = { kind: 'password', passwordSecretRef: auth.passwordSecretRef ?? '' };
  const username = auth.username?.trim();
  if (username && username.toLowerCase() !== email.toLowerCase()) out.username = username;
  return out;
}

/** An IMAP, POP3, EWS or Exchange Online account, validated and frozen. */
export function buildImapAccount(draft: AccountDraft): Account {
  const fail = InvalidImapAccountError;
  commonChecks(draft, fail, 'Adresse mail invalide');
  const { auth, protocol } = draft;
  if (auth.kind === 'password' && blank(auth.passwordSecretRef)) throw new fail('Mot de passe requis (référence de secret manquante).');
  if (auth.kind === 'oauth2' && blank(auth.tokenSecretRef)) throw new fail('Connexion OAuth requise (référence de jeton manquante).');
  if (protocol === 'exchange' && auth.kind !== 'oauth2') throw new fail('Une boîte Exchange (Microsoft Graph) exige une connexion OAuth.');
  let ewsUrl: string | undefined;
  if (protocol === 'ews') {
    if (auth.kind !== 'password') {
      throw new fail('Un Exchange sur site (EWS) se connecte par mot de passe — un Exchange Online passe par Microsoft Graph.');
    }
    if ((auth.username || draft.email).includes(':')) throw new fail('Identifiant Exchange contenant « : », illisible dans l\'en-tête Basic.');
    try {
      ewsUrl = parseEwsEndpoint(draft.ewsUrl).toString();
    } catch (e) {
      throw new fail(`Exchange sur site : ${(e as Error).message}.`);
    }
  } else if (draft.ewsUrl !== undefined) {
    throw new fail("Point d'entrée EWS sur un compte qui n'est pas un Exchange sur site.");
  }
  if (draft.sharedMailbox) {
    const shared = draft.email.toLowerCase();
    if (protocol !== 'ews' && protocol !== 'exchange') {
      throw new fail('Boîte partagée : seul un compte Exchange (sur site par EWS, ou Exchange Online par Graph) sait l\'ouvrir.');
    }
    if (protocol === 'ews' && (blank(auth.username) || auth.username!.trim().toLowerCase() === shared)) {
      throw new fail('Boîte partagée : saisissez VOTRE identifiant, pas l\'adresse de la boîte partagée.');
    }
    if (protocol === 'exchange' && (auth.kind !== 'oauth2' || blank(auth.username) || auth.username!.trim().toLowerCase() === shared)) {
      throw new fail('Boîte partagée : connectez-vous avec VOTRE compte Microsoft, pas avec l\'adresse de la boîte partagée.');
    }
  }
  if (draft.pop3DeleteAfterFetch && protocol !== 'pop3') throw new fail('« Supprimer du serveur après relève » : seul un compte POP3 le porte.');
  if (draft.meetingResponse && protocol !== 'exchange') {
    throw new fail("Réponse dans l'agenda Exchange : seule une boîte Exchange Online lue par Graph la porte.");
  }
  const tls = imapTransport(draft.tls, draft.endpoints);
  const account: Account = {
    id: draft.id,
    type: 'imap',
    displayName: draft.displayName,
    email: draft.email,
    endpoints: endpointsOf(draft),
    tls,
    auth: authOf(auth, draft.email),
  };
  if (draft.provider) account.provider = draft.provider;
  if (protocol) account.protocol = protocol;
  if (ewsUrl) account.ewsUrl = ewsUrl;
  if (draft.pop3DeleteAfterFetch) account.pop3DeleteAfterFetch = true;
  if (draft.sharedMailbox) account.sharedMailbox = true;
  if (draft.meetingResponse) account.meetingResponse = true;
  return freeze(account) as Account;
}

/** Either kind, by its type. */
export function buildAccount(draft: AccountDraft): Account {
  return draft.type === 'mssante' ? buildMssanteAccount(draft) : buildImapAccount(draft);
}
