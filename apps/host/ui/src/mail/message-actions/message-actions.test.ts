import { describe, expect, it } from 'vitest';
import { blockSenderRule, domainBlockOffered } from './block-sender';
import { dayText, dueReminder, presetDay, type DuePreset } from './flag-due';
import { buildRedirect, parseRedirectRecipients, redirectMessageId, RedirectError } from './redirect';
import { unsubscribeTarget } from './unsubscribe';

const enc = (s: string) => new TextEncoder().encode(s);

describe('redirect', () => {
  it.each<[string, string[] | null]>([
    ['a@b.fr, A@B.fr; "Dr C" <c@d.org>\nd@e.fr', ['a@b.fr', 'c@d.org', 'd@e.fr']],
    ['  ; ,', null],
    ['sans-arobase.fr', null],
    ['a@domaine', null],
    ['é@b.fr', null],
    ['a b@c.fr', null],
    ['a@b@c.fr', null],
    [Array.from({ length: 50 }, (_, i) => `p${i}@c.fr`).join(','), Array.from({ length: 50 }, (_, i) => `p${i}@c.fr`)],
    [Array.from({ length: 51 }, (_, i) => `p${i}@c.fr`).join(','), null],
  ])('recipients %j', (text, expected) => {
    expect(parseRedirectRecipients(text)).toEqual(expected);
  });

  it('writes the Resent block, drops the delivery headers and ends lines with CR LF', () => {
    const raw = enc('Return-Path: <x@y.fr>\nDelivered-To: moi@cab.fr\nFrom: Labo <labo@ex.fr>\nBcc: cache@ex.fr,\n  autre@ex.fr\nSubject: Résultats\n  suite\nX-Original-To: moi@cab.fr\n\nLigne 1\nLigne 2\r\n');
    const out = buildRedirect({ raw, from: 'dr@cabinet.fr', recipients: ['a@b.fr', 'c@d.fr'], now: new Date('2026-12-19T10:00:00Z'), messageId: redirectMessageId('1234-abcd', 'dr@cabinet.fr') });
    expect(out).toBe('Resent-From: dr@cabinet.fr\r\nResent-To: a@b.fr,\r\n c@d.fr\r\nResent-Date: Sat, 19 Dec 2026 10:00:00 GMT\r\nResent-Message-ID: <redirect_1234-abcd@cabinet.fr>\r\n'
      + 'From: Labo <labo@ex.fr>\r\nSubject: Résultats\r\n  suite\r\n\r\nLigne 1\r\nLigne 2\r\n');
  });

  it.each<[string, Uint8Array, Partial<{ from: string }>, string]>([
    ['a source that is not UTF-8', Uint8Array.of(0x53, 0x3a, 0x20, 0xe9, 0x0a, 0x0a, 0x78), {}, 'encoding'],
    ['a source without headers', enc('juste un texte'), {}, 'headers'],
    ['an internationalised own address', enc('Subject: x\n\ny'), { from: 'médecin@cabinet.fr' }, 'address'],
  ])('refuses %s', (_, raw, extra, reason) => {
    const build = () => buildRedirect({ raw, from: 'dr@cabinet.fr', recipients: ['a@b.fr'], now: new Date(), messageId: '<redirect_1@cabinet.fr>', ...extra });
    expect(build).toThrow(RedirectError);
    try {
      build();
    } catch (e) {
      expect((e as RedirectError).reason).toBe(reason);
    }
  });
});

describe('follow-up due dates', () => {
  // Wednesday 16 December 2026, 10:00 local time; weeks start on Monday.
  const now = new Date(2026, 11, 16, 10, 0);
  const monFri = [1, 2, 3, 4, 5];
  it.each<[DuePreset, readonly number[], string]>([
    ['today', monFri, '2026-12-16'],
    ['tomorrow', monFri, '2026-12-17'],
    ['thisWeek', monFri, '2026-12-18'],
    ['nextWeek', monFri, '2026-12-25'],
    ['thisWeek', [1, 2], '2026-12-16'],
    ['nextWeek', [1, 2], '2026-12-23'],
    ['thisWeek', [0, 6], '2026-12-20'],
    ['thisWeek', [], '2026-12-18'],
  ])('%s with work days %j is %s', (preset, days, expected) => {
    expect(dayText(presetDay(preset, now, days, 1))).toBe(expected);
  });

  it('puts the reminder on the due day in UTC, cut to the minute, only when still ahead', () => {
    const day = { year: 2026, month: 12, day: 16 };
    const expected = new Date(2026, 11, 16, 17, 30).toISOString().slice(0, 16) + ':00Z';
    expect(dueReminder(day, 17 * 60 + 30, now)).toBe(expected);
    expect(dueReminder(day, 9 * 60, now)).toBeNull();
    expect(dueReminder(day, 1440, now)).toBeNull();
  });
});

describe('unsubscribe targets', () => {
  const allow = () => true;
  it.each<[string, ReturnType<typeof unsubscribeTarget>]>([
    ['<mailto:sortie@liste.fr?subject=stop>, <https://liste.fr/desinscription?u=1>', { kind: 'web', url: 'https://liste.fr/desinscription?u=1', host: 'liste.fr' }],
    ['<mailto:sortie@liste.fr?subject=stop>', { kind: 'mail', address: 'sortie@liste.fr', subject: 'stop', body: '' }],
    ['<javascript:alert(1)>, <ftp://liste.fr/x>', null],
    ['<https://user:motdepasse@liste.fr/x>', null],
    ['<mailto:pas-une-adresse>', null],
    ['', null],
  ])('%j', (header, expected) => {
    expect(unsubscribeTarget(header, allow)).toEqual(expected);
  });

  it('passes web targets through the link checks', () => {
    expect(unsubscribeTarget('<https://piege.fr/x>, <mailto:a@b.fr>', (u) => u.hostname !== 'piege.fr')).toMatchObject({ kind: 'mail', address: 'a@b.fr' });
  });
});

describe('blocking a sender', () => {
  const name = (v: string) => `Expéditeur bloqué : ${v}`;
  it('builds the address and domain rules', () => {
    expect(blockSenderRule(' Spam@Pub.example ', 'address', 'Junk', name)).toEqual({
      id: 'blocked-sender:spam@pub.example', name: 'Expéditeur bloqué : spam@pub.example', enabled: true, order: 0, match: 'any',
      conditions: [{ field: 'from', operator: 'equals', value: 'spam@pub.example' }, { field: 'from', operator: 'endsWith', value: '<spam@pub.example>' }],
      actions: [{ kind: 'move', destFolderId: 'Junk' }], stopProcessing: true,
    });
    expect(blockSenderRule('spam@pub.example', 'domain', 'Junk', name)).toMatchObject({
      id: 'blocked-sender:@pub.example',
      conditions: [{ field: 'from', operator: 'endsWith', value: '@pub.example' }, { field: 'from', operator: 'endsWith', value: '@pub.example>' }],
    });
  });

  it('offers the domain only when it is not the account own', () => {
    expect(domainBlockOffered('x@cabinet.fr', 'dr@Cabinet.fr')).toBe(false);
    expect(domainBlockOffered('x@pub.example', 'dr@cabinet.fr')).toBe(true);
  });
});
