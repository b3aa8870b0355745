import { describe, expect, it } from 'vitest';
import type { AccountDraft } from './account';
import { formatAliases, isSearchableDomain, isValidAddress, parseAliases, sendingAddresses } from './addresses';
import { connectionErrorKind, tokenSignInSupport } from './connection-errors';
import { findOperator, isIcloudMailHost, operatorUnavailable, presetForAddress } from './presets';
import { buildImapAccount, buildMssanteAccount, parseEwsEndpoint } from './validation';

const mssante = (over: Partial<AccountDraft> = {}): AccountDraft => ({
  id: 'account_1',
  type: 'mssante',
  displayName: 'Dr Martin',
  email: 'jean.martin@medecin.mssante.fr',
  endpoints: { imapHost: 'imap.mssante.fr', imapPort: 993, smtpHost: 'smtp.mssante.fr', smtpPort: 465 },
  auth: { kind: 'password', passwordSecretRef: 'fake-secret-1' },
  ...over,
});

const imap = (over: Partial<AccountDraft> = {}): AccountDraft => ({
  id: 'account_2',
  type: 'imap',
  displayName: 'Cabinet',
  email: 'cabinet@exemple.fr',
  endpoints: { imapHost: 'imap.exemple.fr', imapPort: 993, smtpHost: 'smtp.exemple.fr', smtpPort: 465 },
  auth: { kind: 'password', passwordSecretRef: 'fake-secret-2' },
  ...over,
});

const ports = (imapPort: unknown, smtpPort: unknown) => ({ imapHost: 'imap.mssante.fr', imapPort, smtpHost: 'smtp.mssante.fr', smtpPort });

describe('MSSanté validation, first failing rule wins', () => {
  it.each<[string, Partial<AccountDraft>, string, string]>([
    ['blank id', { id: ' ', displayName: '' }, 'InvalidMssanteAccountError', 'Identifiant de compte requis.'],
    ['blank name', { displayName: ' ', email: 'x' }, 'InvalidMssanteAccountError', "Nom d'affichage requis."],
    ['address', { email: 'jean martin@mssante.fr' }, 'InvalidMssanteAccountError', 'Adresse MSSanté invalide : "jean martin@mssante.fr".'],
    ['RPPS of 10 digits', { identitePro: { rpps: '1234567890', adeli: '1' } }, 'InvalidMssanteAccountError', 'Numéro RPPS invalide (11 chiffres attendus).'],
    ['PSC without token', { auth: { kind: 'pro-sante-connect' }, identitePro: { adeli: '12' } }, 'InvalidMssanteAccountError', 'Connexion Pro Santé Connect requise (référence de jeton manquante).'],
    ['ADELI', { identitePro: { adeli: '12345678' }, tls: { mode: 'none' } }, 'InvalidMssanteAccountError', 'Numéro ADELI invalide (9 chiffres attendus).'],
    ['mode', { tls: { mode: 'none', rejectUnauthorized: false } }, 'TlsPolicyViolationError', 'MSSanté exige TLS implicite ou STARTTLS obligatoire — mode reçu : "none".'],
    ['verification', { tls: { rejectUnauthorized: false }, endpoints: ports(0, 0) }, 'TlsPolicyViolationError', 'MSSanté exige la vérification stricte des certificats TLS.'],
    ['IMAP port', { endpoints: ports(70000, 465) }, 'TlsPolicyViolationError', 'Port IMAP invalide : 70000.'],
    ['SMTP port', { endpoints: ports(993, 4.5) }, 'TlsPolicyViolationError', 'Port SMTP invalide : 4.5.'],
    ['STARTTLS and 25', { tls: { mode: 'starttls' }, endpoints: ports(993, 25) }, 'TlsPolicyViolationError', 'Le port SMTP 25 (relais entre serveurs) est refusé pour MSSanté — utiliser 587 (STARTTLS) ou 465 (SMTPS).'],
    ['STARTTLS and 465', { tls: { mode: 'starttls' }, endpoints: ports(143, 465) }, 'TlsPolicyViolationError', 'Ports 993/465 = TLS implicite : incohérents avec le mode STARTTLS.'],
    ['implicit and 143', { endpoints: ports(143, 587) }, 'TlsPolicyViolationError', 'Le port IMAP 143 (en clair sans STARTTLS) exige le mode STARTTLS obligatoire — en TLS implicite, utiliser IMAPS (993 par défaut).'],
    ['implicit and 587', { endpoints: ports(993, 587) }, 'TlsPolicyViolationError', 'Le port SMTP 587 est refusé en TLS implicite pour MSSanté — utiliser SMTPS (465 par défaut) ou le mode STARTTLS obligatoire (587).'],
  ])('%s', (_case, over, name, message) => {
    expect(() => buildMssanteAccount(mssante(over))).toThrowError(expect.objectContaining({ name, message }));
  });

  it('accepts a good account with the policy defaults, frozen', () => {
    const a = buildMssanteAccount(mssante({ identitePro: { rpps: '', adeli: '123456789' } }));
    expect(a.tls).toEqual({ mode: 'implicit-tls', minVersion: 'TLS1.2', rejectUnauthorized: true, trustAnchors: 'igc-sante' });
    expect(a.identitePro).toEqual({ adeli: '123456789' });
    expect(Object.isFrozen(a) && Object.isFrozen(a.tls)).toBe(true);
    expect(buildMssanteAccount(mssante({ tls: { mode: 'starttls' }, endpoints: ports(143, 587) })).tls.mode).toBe('starttls');
  });
});

describe('IMAP-type validation, first failing rule wins', () => {
  const ews = { protocol: 'ews' as const, ewsUrl: 'https://mail.exemple.fr/EWS/Exchange.asmx' };
  it.each<[string, Partial<AccountDraft>, string, string]>([
    ['blank id', { id: '' }, 'InvalidImapAccountError', 'Identifiant de compte requis.'],
    ['blank name', { displayName: '' }, 'InvalidImapAccountError', "Nom d'affichage requis."],
    ['address', { email: 'cabinet@exemple' }, 'InvalidImapAccountError', 'Adresse mail invalide : "cabinet@exemple".'],
    ['password', { auth: { kind: 'password' } }, 'InvalidImapAccountError', 'Mot de passe requis (référence de secret manquante).'],
    ['token', { auth: { kind: 'oauth2', username: 'a@b.fr' } }, 'InvalidImapAccountError', 'Connexion OAuth requise (référence de jeton manquante).'],
    ['Graph without OAuth', { protocol: 'exchange' }, 'InvalidImapAccountError', 'Une boîte Exchange (Microsoft Graph) exige une connexion OAuth.'],
    ['EWS by token', { ...ews, auth: { kind: 'oauth2', username: 'a@b.fr', tokenSecretRef: 't' } }, 'InvalidImapAccountError', 'Un Exchange sur site (EWS) se connecte par mot de passe — un Exchange Online passe par Microsoft Graph.'],
    ['EWS colon', { ...ews, auth: { kind: 'password', username: 'DOM:jean', passwordSecretRef: 's' } }, 'InvalidImapAccountError', 'Identifiant Exchange contenant « : », illisible dans l\'en-tête Basic.'],
    ['EWS http', { ...ews, ewsUrl: 'http://mail.exemple.fr/EWS/Exchange.asmx' }, 'InvalidImapAccountError', "Exchange sur site : point d'entrée EWS sans TLS — identifiants et courriels partiraient en clair."],
    ['EWS URL elsewhere', { ewsUrl: 'https://x.fr/EWS' }, 'InvalidImapAccountError', "Point d'entrée EWS sur un compte qui n'est pas un Exchange sur site."],
    ['shared on IMAP', { sharedMailbox: true }, 'InvalidImapAccountError', "Boîte partagée : seul un compte Exchange (sur site par EWS, ou Exchange Online par Graph) sait l'ouvrir."],
    ['shared EWS own address', { ...ews, sharedMailbox: true, auth: { kind: 'password', username: 'CABINET@exemple.fr', passwordSecretRef: 's' } }, 'InvalidImapAccountError', "Boîte partagée : saisissez VOTRE identifiant, pas l'adresse de la boîte partagée."],
    ['shared Graph', { protocol: 'exchange', sharedMailbox: true, auth: { kind: 'oauth2', username: 'cabinet@exemple.fr', tokenSecretRef: 't' } }, 'InvalidImapAccountError', "Boîte partagée : connectez-vous avec VOTRE compte Microsoft, pas avec l'adresse de la boîte partagée."],
    ['delete after fetch', { pop3DeleteAfterFetch: true }, 'InvalidImapAccountError', '« Supprimer du serveur après relève » : seul un compte POP3 le porte.'],
    ['meeting response', { protocol: 'pop3', meetingResponse: true }, 'InvalidImapAccountError', "Réponse dans l'agenda Exchange : seule une boîte Exchange Online lue par Graph la porte."],
    ['mode', { tls: { mode: 'ssl' } }, 'ImapTlsPolicyViolationError', 'Mode de chiffrement non reconnu : "ssl". Utilisez "implicit-tls" ou "starttls".'],
    ['verification', { tls: { rejectUnauthorized: false } }, 'ImapTlsPolicyViolationError', 'La vérification des certificats TLS ne peut pas être désactivée.'],
    ['IMAP host', { endpoints: { imapHost: ' ', imapPort: 993, smtpHost: '', smtpPort: 465 } }, 'ImapTlsPolicyViolationError', 'Serveur IMAP requis.'],
    ['SMTP host', { endpoints: { imapHost: 'i', imapPort: 993, smtpHost: '', smtpPort: 465 } }, 'ImapTlsPolicyViolationError', 'Serveur SMTP requis.'],
    ['port', { endpoints: { imapHost: 'i', imapPort: 993, smtpHost: 's', smtpPort: 0 } }, 'ImapTlsPolicyViolationError', 'Port SMTP invalide : 0.'],
  ])('%s', (_case, over, name, message) => {
    expect(() => buildImapAccount(imap(over))).toThrowError(expect.objectContaining({ name, message }));
  });

  it('builds EWS, shared Graph and POP3 accounts', () => {
    const e = buildImapAccount(imap({ ...ews, ewsUrl: ' https://mail.exemple.fr/EWS/Exchange.asmx ', auth: { kind: 'password', username: 'cabinet@exemple.fr', passwordSecretRef: 's' } }));
    expect(e).toMatchObject({ protocol: 'ews', ewsUrl: 'https://mail.exemple.fr/EWS/Exchange.asmx', auth: { kind: 'password', passwordSecretRef: 's' } });
    expect('username' in e.auth).toBe(false);
    const g = buildImapAccount(imap({ protocol: 'exchange', sharedMailbox: true, meetingResponse: true, auth: { kind: 'oauth2', username: 'moi@exemple.fr', tokenSecretRef: 't' } }));
    expect(g).toMatchObject({ sharedMailbox: true, meetingResponse: true, auth: { kind: 'oauth2', username: 'moi@exemple.fr' } });
    expect(buildImapAccount(imap({ protocol: 'pop3', pop3DeleteAfterFetch: true })).pop3DeleteAfterFetch).toBe(true);
  });
});

describe('EWS endpoint', () => {
  it.each([
    ['', 'missing'],
    ['mail.exemple.fr/EWS', 'missing'],
    ['http://mail.exemple.fr/EWS/Exchange.asmx', 'not-https'],
    ['https://jean:secret@mail.exemple.fr/EWS/Exchange.asmx', 'credentials'],
    ['https://jean@mail.exemple.fr/EWS/Exchange.asmx', 'credentials'],
  ])('%j is refused as %s', (text, problem) => {
    expect(() => parseEwsEndpoint(text)).toThrowError(expect.objectContaining({ name: 'InvalidEwsEndpointError', problem }));
  });
  it('normalises', () => expect(parseEwsEndpoint('HTTPS://Mail.Exemple.fr/EWS/Exchange.asmx').toString()).toBe('https://mail.exemple.fr/EWS/Exchange.asmx'));
});

describe('addresses, aliases and copies', () => {
  it.each([
    ['a@b.fr', true],
    ['a.b+c@sous.domaine.fr', true],
    ['a@b', false],
    ['a@.fr', false],
    ['a b@c.fr', false],
    ['a@b@c.fr', false],
    ['<a@b.fr>', false],
    ['a;b@c.fr', false],
  ])('%s valid: %s', (text, valid) => expect(isValidAddress(text)).toBe(valid));

  it('keeps one alias per address, drops the account address, lists invalid lines', () => {
    const parsed = parseAliases('Accueil <Accueil@cabinet.fr>\nmoi@cabinet.fr\naccueil@cabinet.fr\n\n"Dr M" <m@cabinet.fr>\na@b.fr c@d.fr', 'MOI@cabinet.fr');
    expect(parsed).toEqual({
      aliases: [{ address: 'Accueil@cabinet.fr', name: 'Accueil' }, { address: 'm@cabinet.fr', name: 'Dr M' }],
      invalid: ['a@b.fr c@d.fr'],
    });
    expect(formatAliases(parsed.aliases)).toBe('Accueil <Accueil@cabinet.fr>\nDr M <m@cabinet.fr>');
  });

  it('gives sending addresses with clean names', () => {
    expect(sendingAddresses({ email: 'a@b.fr', displayName: 'Cabinet' }, { fromName: ' Dr\tM ', aliases: [{ address: 'c@b.fr' }, { address: 'd@b.fr', name: 'Accueil' }] })).toEqual([
      { address: 'a@b.fr', name: 'Dr M' },
      { address: 'c@b.fr', name: 'Dr M' },
      { address: 'd@b.fr', name: 'Accueil' },
    ]);
  });

  it.each([
    ['exemple.fr', true],
    ['sous-domaine.exemple.fr', true],
    ['exemple', false],
    ['exemple.f', false],
    ['192.168.1.1', false],
    ['ex_emple.fr', false],
    [`${'a'.repeat(251)}.fr`, false],
  ])('domain %s searchable: %s', (domain, ok) => expect(isSearchableDomain(domain)).toBe(ok));
});

describe('presets and operators', () => {
  it.each([
    ['jean@gmail.com', 'gmail', 'implicit-tls', 993, 465, true],
    ['JEAN@Hotmail.com', 'outlook', 'starttls', 993, 587, true],
    ['a@b@icloud.com', 'icloud', 'starttls', 993, 587, true],
    ['a@ovh.net', 'ovh', 'implicit-tls', 993, 465, false],
    ['a@web.de', 'webde', 'starttls', 993, 587, false],
    ['a@yahoo.fr', 'yahoo', 'implicit-tls', 993, 465, true],
  ])('%s → %s', (email, id, mode, imapPort, smtpPort, app) => {
    const p = presetForAddress(email)!;
    expect([p.id, p.tlsMode, p.endpoints.imapPort, p.endpoints.smtpPort, p.appPasswordRequired]).toEqual([id, mode, imapPort, smtpPort, app]);
  });
  it('finds nothing for an unknown domain', () => expect(presetForAddress('a@cabinet-inconnu.fr')).toBeNull());

  it.each([
    ['mailiz', '', 'mailiz'],
    ['MONSISRA (gcs sara)', '', 'monsisra'],
    ['', 'x@infirmier.mssante.fr', 'mailiz'],
    ['', 'x@lifen.mssante.fr', 'lifen'],
    ['inconnu', 'x@autre.fr', null],
  ])('operator %j / %j → %s', (typed, email, id) => expect(findOperator(typed, email)?.id ?? null).toBe(id));

  it('knows Lifen has no client access and iCloud subdomains', () => {
    expect(operatorUnavailable(findOperator('lifen', '')!)).toBe(true);
    expect(operatorUnavailable(findOperator('mailiz', '')!)).toBe(false);
    expect([isIcloudMailHost('p42-imap.mail.me.com'), isIcloudMailHost('IMAP.MAIL.ME.COM'), isIcloudMailHost('evilmail.me.com')]).toEqual([true, true, false]);
  });
});

describe('connection error kinds', () => {
  it.each<[unknown, string]>([
    [{ code: 'ETOKENNOTOFFERED' }, 'token-not-offered'],
    [new Error('ETokenNotOffered: XOAUTH2 absent'), 'token-not-offered'],
    [{ code: 'enotfound' }, 'host-unreachable'],
    [new Error('connect ECONNREFUSED 127.0.0.1:993'), 'host-unreachable'],
    [{ code: 'ESOCKETTIMEDOUT' }, 'timeout'],
    [new Error('Connection timed out'), 'timeout'],
    [{ code: 'DEPTH_ZERO_SELF_SIGNED_CERT' }, 'tls-certificate-untrusted'],
    [new Error('TLS peer not trusted'), 'tls-certificate-untrusted'],
    [new Error('Invalid credentials (Failure)'), 'auth-failed'],
    [{ message: 'invalid_grant' }, 'auth-failed'],
    [new Error('quelque chose'), 'unknown'],
    ['ECONNREFUSED', 'unknown'],
    [null, 'unknown'],
  ])('%j → %s', (error, kind) => expect(connectionErrorKind(error)).toBe(kind));
});

describe('token sign-in support', () => {
  it.each<[unknown, unknown]>([
    [{ ok: true, mechanisms: ['plain', 'xoauth'] }, { kind: 'token', mechanism: 'XOAUTH2' }],
    [{ ok: true, mechanisms: ['XOAUTH2', 'OAUTHBEARER'] }, { kind: 'token', mechanism: 'OAUTHBEARER' }],
    [{ ok: true, mechanisms: ['PLAIN', 'LOGIN'] }, { kind: 'password', reason: 'token-not-offered', mechanisms: ['PLAIN', 'LOGIN'] }],
    [{ ok: false }, { kind: 'unknown' }],
    [null, { kind: 'unknown' }],
  ])('%j', (answer, support) => expect(tokenSignInSupport(answer)).toEqual(support));
});
