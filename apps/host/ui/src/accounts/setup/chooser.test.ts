// The add-account dialog's entries per interface language and the providers' initial badges.
import { describe, expect, it } from 'vitest';
import { badgeHue, chooserEntries, providerEntries } from './chooser';

describe('the type chooser', () => {
  const kinds = (locale: string, offered: string[] = [], signedIn = false) =>
    chooserEntries(locale, offered, signedIn).map((e) => ('provider' in e ? `${e.kind}:${e.provider}` : e.kind));

  it.each<[string, string[], boolean, string[]]>([
    ['fr', [], false, ['vornelle', 'mssante', 'preset:gmail', 'preset:icloud', 'preset:ovh', 'microsoft-disabled', 'ews', 'imap']],
    ['de-DE', [], false, ['vornelle', 'kim', 'preset:gmail', 'preset:icloud', 'preset:ovh', 'microsoft-disabled', 'ews', 'imap']],
    ['en', ['google', 'microsoft'], false, ['vornelle', 'oauth:google', 'oauth:microsoft', 'preset:gmail', 'preset:icloud', 'preset:ovh', 'ews', 'imap']],
    ['fr', ['microsoft', 'pro-sante-connect'], true, ['vornelle', 'vornelle-create', 'mssante', 'oauth:microsoft', 'preset:gmail', 'preset:icloud', 'preset:ovh', 'ews', 'imap']],
  ])('%s with %j offered (signed in: %s)', (locale, offered, signedIn, expected) => {
    expect(kinds(locale, offered, signedIn)).toEqual(expected);
  });

  it.each<[string, string[]]>([
    ['fr', ['Free', 'Orange', 'SFR', 'Bouygues Telecom', 'La Poste', 'Mailo', 'Gandi', 'Infomaniak', 'IONOS', 'Scaleway (Online)', 'Telenet', 'Swisscom (Bluewin)']],
    ['de', ['Infomaniak', 'GMX', 'Telekom (t-online)', 'Posteo', 'web.de', 'freenet.de', 'Swisscom (Bluewin)']],
    ['nl', ['Telenet', 'KPN', 'XS4ALL']],
    ['it', ['Infomaniak', 'Libero', 'Aruba', 'Swisscom (Bluewin)']],
  ])('lists the providers of %s first, every other one under all providers', (locale, own) => {
    const entries = providerEntries(locale);
    expect(entries.own.map((p) => p.name)).toEqual(own);
    const others = entries.others.map((p) => p.name);
    expect(others).toContain('Zoho Mail (UE)');
    expect(others).toContain('Yahoo!');
    expect(others.filter((n) => own.includes(n))).toEqual([]);
    expect(others).not.toContain('Gmail');
  });

  it.each([
    ['Free', 356],
    ['GMX', 146],
    ['Orange', 94],
    ['Telekom (t-online)', 350],
  ])('the badge of %s has the hue %i', (name, hue) => expect(badgeHue(name)).toBe(hue));
});
