// The Thunderbird import on files Thunderbird itself wrote (tests/accounts/thunderbird, made by
// make-fixtures.sh from user.js), and the preferences grammar line by line.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { parsePrefLine, parsePrefs } from './prefs';
import { importThunderbirdFile, readThunderbirdFile, THUNDERBIRD_MAX_BYTES } from './thunderbird';

const FIXTURES = resolve(dirname(fileURLToPath(import.meta.url)), '../../../../../../tests/accounts/thunderbird');
const fixture = (name: string) => readFileSync(resolve(FIXTURES, name), 'utf8');

describe('the preferences grammar', () => {
  it.each<[string, unknown]>([
    ['user_pref("mail.server.server1.port", 993);', ['mail.server.server1.port', 993]],
    ['pref("a.b", -5);', ['a.b', -5]],
    ['  user_pref( "a" ,  true ) ;', ['a', true]],
    ['user_pref("a", false);', ['a', false]],
    ['user_pref("name", "Dr \\"Jo\\" Élodie");', ['name', 'Dr "Jo" Élodie']],
    ['user_pref("e", "a\\nb\\tc\\r\\\\d");', ['e', 'a\nb\tc\r\\d']],
    ['user_pref("u", "\\u00e9t\\u00C9 \\x41\\q");', ['u', 'étÉ Aq']],
    ['user_pref("k\\"ey", "v");', ['k"ey', 'v']],
    ['user_pref("u", "\\u00e");', null],
    ['user_pref("a", "non fermé);', null],
    ['user_pref("a", 1)', null],
    ['user_pref("a", 1.5);', null],
    ['user_pref("a", null);', null],
    ['user_pref("a", (function () { globalThis.pwned = 1; })());', null],
    ['user_pref("a" + "b", 1);', null],
    ['// user_pref("a", 1);', null],
    ['sticky_pref("a", 1);', null],
    ['', null],
  ])('%s', (line, parsed) => expect(parsePrefLine(line)).toEqual(parsed));

  // The whole text is walked in place; it must read exactly what the line grammar reads.
  const byLines = (text: string, wanted: (n: string) => boolean = () => true) => {
    const prefs = new Map();
    for (const line of text.split('\n')) {
      const p = parsePrefLine(line);
      if (p && wanted(p[0])) prefs.set(p[0], p[1]);
    }
    return prefs;
  };
  const pieces = ['user_pref(', 'pref(', ' ', '\t', '\r', '\n', '"', '\\', '\\"', 'a', 'mail.x', ',', ', ', '1', '-7', 'true', ')', ';', ');', '"v"', 'é'];
  it('reads a whole text as its lines, and only the wanted names', () => {
    fc.assert(fc.property(fc.array(fc.constantFrom(...pieces), { maxLength: 40 }), (parts) => {
      const text = parts.join('');
      expect(parsePrefs(text)).toEqual(byLines(text));
      const wanted = (n: string) => n.startsWith('mail.');
      expect(parsePrefs(text, wanted)).toEqual(byLines(text, wanted));
    }), { numRuns: 3000 });
    const text = 'user_pref("a", 1);\r\nuser_pref("b", "x\\"y");\nuser_pref("c", "ouvert\nuser_pref("a", 2);\nuser_pref("d", true);';
    expect([...parsePrefs(text)]).toEqual([['a', 2], ['b', 'x"y'], ['d', true]]);
  });

  it('never runs what a file holds', () => {
    readThunderbirdFile('user_pref("mail.accountmanager.accounts", (globalThis.pwned = "oui"));\nuser_pref("x", `${globalThis.pwned = "oui"}`);');
    expect((globalThis as { pwned?: unknown }).pwned).toBeUndefined();
  });
});

describe("a profile written by Thunderbird", () => {
  const result = readThunderbirdFile(fixture('prefs.js'));
  if (result.status !== 'ready') throw new Error(`profil non lu : ${result.status}`);
  const byKey = Object.fromEntries(result.accounts.map((a) => [a.key, a]));

  it.each([
    ['account1', 'insecure IMAP and SMTP 25 are raised to implicit TLS with the default ports', {
      serverType: 'imap', displayName: 'Secrétariat du cabinet', email: 'secretariat@cabinet-ancien.fr', username: 'secretariat', replyTo: 'accueil@cabinet-ancien.fr',
      tlsMode: 'implicit-tls', encryptionUpgraded: true,
      endpoints: { imapHost: 'imap.cabinet-ancien.fr', imapPort: 993, smtpHost: 'smtp.cabinet-ancien.fr', smtpPort: 465 },
    }],
    ['account2', 'SSL/TLS on 993 and 465 is kept, the quoted and accented name read as written', {
      displayName: 'Dr "Jo" Élodie Lefèvre', tlsMode: 'implicit-tls',
      endpoints: { imapHost: 'imap.exemple-sante.fr', imapPort: 993, smtpHost: 'smtp.exemple-sante.fr', smtpPort: 465 },
    }],
    ['account3', 'POP3 with STARTTLS on both sides is kept', {
      serverType: 'pop3', protocol: 'pop3', tlsMode: 'starttls', username: 'martin.pop',
      endpoints: { imapHost: 'pop.fournisseur-local.fr', imapPort: 110, smtpHost: 'smtp.fournisseur-local.fr', smtpPort: 587 },
    }],
    ['account4', 'incoming and outgoing that disagree become implicit TLS', {
      tlsMode: 'implicit-tls', encryptionUpgraded: true,
      endpoints: { imapHost: 'imap.melange.fr', imapPort: 993, smtpHost: 'smtp.melange.fr', smtpPort: 465 },
    }],
    ['account5', 'a news account is listed as unsupported', { serverType: 'nntp', limit: 'unsupported-type', displayName: 'Lecteur de forums' }],
    ['account6', 'an account without a server is incomplete', { limit: 'incomplete', displayName: 'Sans serveur', email: 'sans.serveur@exemple.fr' }],
  ])('%s: %s', (key, _what, expected) => {
    expect(byKey[key]).toMatchObject(expected);
  });

  it('keeps the username only when it differs from the address, and never a password', () => {
    expect('username' in byKey['account2']!).toBe(false);
    expect(JSON.stringify(result)).not.toMatch(/password/i);
  });

  it('lists the local folders without their marker and the LDAP book', () => {
    expect(result.localMailDirectories).toEqual(['Mail/Local Folders']);
    expect(result.addressBooks).toEqual(['ldap.sqlite']);
    expect(result.accounts.map((a) => a.key)).not.toContain('account7');
  });
});

describe('the chosen file', () => {
  it('a profiles list gives the profiles', () => {
    expect(readThunderbirdFile(fixture('profiles.ini'))).toEqual({
      status: 'profiles',
      profiles: [
        { name: 'Essai', path: 'essai', relative: false, isDefault: false },
        { name: 'Cabinet', path: 'cabinet', relative: false, isDefault: true },
      ],
    });
  });

  it('anything else is invalid', () => expect(readThunderbirdFile('bonjour\n[Général]\nx=1')).toEqual({ status: 'invalid' }));

  it('a file above 8 MiB is refused before it is read', async () => {
    let read = false;
    const big = { size: THUNDERBIRD_MAX_BYTES + 1, text: async () => ((read = true), fixture('prefs.js')) };
    expect(await importThunderbirdFile(big)).toEqual({ status: 'invalid' });
    expect(read).toBe(false);
    const atCap = { size: THUNDERBIRD_MAX_BYTES, text: async () => fixture('prefs.js') };
    expect((await importThunderbirdFile(atCap)).status).toBe('ready');
  });

  it('a passwords line is not taken over', () => {
    const withPassword = `${fixture('prefs.js')}\nuser_pref("mail.server.server2.password", "secret-de-test-1234");\n`;
    expect(JSON.stringify(readThunderbirdFile(withPassword))).not.toContain('secret-de-test-1234');
  });
});
