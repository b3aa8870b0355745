// Run once more with TZ=Europe/Paris (ui_search_paris_time): the day-boundary cases need that zone.
import { describe, expect, it } from 'vitest';
import type { SearchCriteria } from './criteria';
import { EMPTY_FORM, formToCriteria } from './form';
import { compileCriteria, searchIn, type MatchableMessage } from './matcher';
import { parseQuery } from './query';

const ctx = { ownAddresses: ['moi@cabinet.fr'], tags: [], folders: [] };
const paris = Intl.DateTimeFormat().resolvedOptions().timeZone === 'Europe/Paris';

describe('the matcher at day boundaries in Paris time', () => {
  const at = (iso: string): MatchableMessage => ({ subject: 's', from: 'a', to: [], date: iso });
  // 29 March 2026 has 23 hours in Paris (clocks go forward), 25 October 2026 has 25.
  it.skipIf(!paris).each<[string, SearchCriteria, string, boolean]>([
    ['until the 29th (form), at the next midnight', formToCriteria({ ...EMPTY_FORM, dateTo: '2026-03-29' }, ctx), '2026-03-29T22:00:00Z', false],
    ['until the 29th (form), a second before it', formToCriteria({ ...EMPTY_FORM, dateTo: '2026-03-29' }, ctx), '2026-03-29T21:59:59Z', true],
    ['on the 29th, its first instant', parseQuery('on:2026-03-29', ctx), '2026-03-28T23:00:00Z', true],
    ['on the 29th, the hour before', parseQuery('on:2026-03-29', ctx), '2026-03-28T22:59:59Z', false],
    ['before the 30th, at its midnight', parseQuery('before:2026-03-30', ctx), '2026-03-29T22:00:00Z', false],
    ['received <= the 25th of October, its 25th hour', parseQuery('received:<=2026-10-25', ctx), '2026-10-25T22:59:59Z', true],
    ['received <= the 25th of October, the next midnight', parseQuery('received:<=2026-10-25', ctx), '2026-10-25T23:00:00Z', false],
    ['after the 26th of October, its midnight', parseQuery('after:2026-10-26', ctx), '2026-10-25T23:00:00Z', true],
  ])('%s', (_, criteria, iso, expected) => {
    expect(compileCriteria(criteria)(at(iso))).toBe(expected);
  });

  it.skipIf(!paris)('relative periods and ages count in local days across the clock change', () => {
    const now = new Date('2026-03-30T08:00:00+02:00');
    const week = compileCriteria({ receivedWithin: 'this week' }, now);
    expect([week(at('2026-03-29T21:59:00Z')), week(at('2026-03-29T22:00:00Z'))]).toEqual([false, true]);
    const yesterday = compileCriteria({ receivedWithin: 'yesterday' }, now);
    expect([yesterday(at('2026-03-28T23:00:00Z')), yesterday(at('2026-03-28T22:59:00Z'))]).toEqual([true, false]);
    // One month back from 31 May is 30 April (the day clamped), at the same local time.
    const month = compileCriteria({ newerThan: '1m' }, new Date('2026-05-31T10:00:00+02:00'));
    expect([month(at('2026-04-30T08:00:00Z')), month(at('2026-04-30T07:59:00Z'))]).toEqual([true, false]);
  });
});

describe('the matcher', () => {
  const base: MatchableMessage = {
    subject: 'Compte rendu opératoire', from: 'Dr Anne Roux <anne@chu.fr>', to: ['moi@cabinet.fr'], date: '2026-03-10T10:00:00Z', folder: 'INBOX',
    messageId: '<m1@chu.fr>', references: ['<root@chu.fr>'], seen: false, flagged: true, hasAttachments: true, size: 2048, tags: ['$label1'],
    listId: '<patients.liste.chu.fr>',
    body: { text: 'Patient vu ce jour.', headers: { cc: 'secretariat@chu.fr', bcc: 'archive@cabinet.fr', 'x-original-to': 'dr@cabinet.fr' }, attachments: [{ filename: 'cr.pdf' }] },
  };
  const bodiless: MatchableMessage = { ...base, body: null };
  it.each<[string, SearchCriteria, MatchableMessage, boolean]>([
    ['free text over subject, sender, recipients and body', { text: '  PATIENT vu ' }, base, true],
    ['cc from the header when the summary has none', { cc: 'secretariat' }, base, true],
    ['bcc header', { bcc: 'archive@' }, base, true],
    ['list with the at sign read as a dot', { list: 'patients@liste.chu.fr' }, base, true],
    ['delivered-to headers', { deliveredTo: 'dr@cabinet' }, base, true],
    ['attachment names', { filename: 'PDF' }, base, true],
    ['a body test without a body fails', { body: 'patient' }, bodiless, false],
    ['a body exclusion without a body rejects', { excludeBody: ['rien'] }, bodiless, false],
    ['free text without a body still reads the rest', { text: 'anne' }, bodiless, true],
    ['sizes are strict', { largerThan: 2048 }, base, false],
    ['priority defaults to normal', { priority: 'normal' }, base, true],
    ['excluded priority', { excludePriority: ['normal'] }, base, false],
    ['Message-ID without brackets', { messageId: 'm1@chu.fr' }, base, true],
    ['muted through a reference', { muted: true, mutedMessageIds: ['<root@chu.fr>'] }, base, true],
    ['not muted', { muted: false, mutedMessageIds: ['<root@chu.fr>'] }, base, false],
    ['pinned inside an alternative shares the lists', { anyOf: [[{ pinned: true }]], pinnedMessageIds: ['<m1@chu.fr>'] }, base, true],
    ['tags ignore case; excluded tags reject', { tag: '$LABEL1', excludeTag: ['x'] }, base, true],
    ['excluded folders', { excludeFolderIds: ['INBOX'] }, base, false],
    ['unread only', { unseenOnly: true }, base, true],
    ['every group needs an alternative', { anyOf: [[{ from: 'paul' }, { subject: 'compte' }], [{ to: 'nobody' }]] }, base, false],
    ['an exclusion on the sender rejects', { excludeFrom: ['ANNE'] }, base, false],
    ['an invalid stored age matches nothing', { newerThan: '0d' } as SearchCriteria, base, false],
  ])('%s', (_, criteria, message, expected) => {
    expect(compileCriteria(criteria, new Date('2026-03-12T00:00:00Z'))(message)).toBe(expected);
  });

  it('answers the newest first, cut to the limit', () => {
    const list = ['2026-01-02', '2026-03-01', '2026-02-01'].map((d, i) => ({ ...base, id: `m${i}`, date: `${d}T10:00:00Z` }));
    expect(searchIn(list, { text: 'anne' }, { limit: 2 }).map((m) => m.id)).toEqual(['m1', 'm2']);
  });
});
