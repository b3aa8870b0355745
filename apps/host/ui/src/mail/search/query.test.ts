import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { normaliseCriteria, isEmptyCriteria, completeCriteria, type SearchCriteria } from './criteria';
import { criteriaToForm, formToCriteria, EMPTY_FORM } from './form';
import { parseQuery, type QueryContext } from './query';

const ctx: QueryContext = {
  ownAddresses: ['moi@cabinet.fr', 'dr.martin@chu.fr'],
  tags: [{ keyword: 'urgent_patient', name: 'Urgent patient' }, { keyword: 'compta', name: 'Comptabilité' }],
  folders: [
    { path: 'INBOX', name: 'INBOX', specialUse: 'inbox' }, { path: 'Envoyés', name: 'Envoyés', specialUse: 'sent' },
    { path: 'Corbeille', name: 'Corbeille', specialUse: 'trash' }, { path: 'Projets/École', name: 'École', specialUse: null },
    { path: 'Reportés', name: 'Reportés', specialUse: null },
  ],
  snoozeFolder: 'Reportés',
};

describe('the query language', () => {
  it.each<[string, SearchCriteria]>([
    ['from:me is:unread', { anyOf: [[{ from: 'moi@cabinet.fr' }, { from: 'dr.martin@chu.fr' }]], unseenOnly: true }],
    ['(from:anne OR from:paul) -subject:"compte rendu"', { anyOf: [[{ from: 'anne' }, { from: 'paul' }]], excludeSubject: ['compte rendu'] }],
    ['size:1MB..5MB', { largerThan: 1_048_575, smallerThan: 5_242_881 }],
    ['-before:2026-03-01 bilan', { text: '-before:2026-03-01 bilan' }],
    ['on:2026-02-30', { text: 'on:2026-02-30' }],
    ['on:2026/02/28', { dateFrom: '2026-02-28', dateTo: '2026-03-01' }],
    ['received >= 2026-01-05 received<2026-01-10', { dateFrom: '2026-01-05', dateTo: '2026-01-10' }],
    ['received:<=2026-12-31', { dateTo: '2027-01-01' }],
    ['sent:2026-01-01..2026-01-31', { dateFrom: '2026-01-01', dateTo: '2026-02-01' }],
    ['received:2026-02-01..2026-01-01', { text: 'received:2026-02-01..2026-01-01' }],
    ['received:"this week" newer_than:7d older_than:1Y', { receivedWithin: 'this week', newerThan: '7d', olderThan: '1y' }],
    ['larger:10M smaller:1,5k size<=2K', { largerThan: 10_485_760, smallerThan: 1536 }],
    ['tag:"urgent-patient" -label:comptabilite tag:$label1', { tag: 'urgent_patient', excludeTag: ['compta'] }],
    ['tag:inconnu', { text: 'tag:inconnu' }],
    ['in:sent -in:trash folder:ecole', { folderId: 'Envoyés', excludeFolderIds: ['Corbeille'] }],
    ['is:snoozed', { folderId: 'Reportés' }],
    ['-is:important importance:low', { excludePriority: ['high'], priority: 'low' }],
    ['hasattachments:yes isread:no hasflag:false', { hasAttachments: true, unseenOnly: true, flagged: false }],
    ['is:read is:unread', { seenOnly: true }],
    ['has:nouserlabels -is:muted is:pinned is:replied', { tagged: false, muted: false, pinned: true, answered: true }],
    ['NOT from:a a AND b', { excludeFrom: ['a'], text: 'a b' }],
    ['-{from:a from:b} -mot -"deux mots"', { excludeFrom: ['a', 'b'], excludeText: ['mot', 'deux mots'] }],
    ['{from:a subject:b} x OR y', { anyOf: [[{ from: 'a' }, { subject: 'b' }], [{ text: 'x' }, { text: 'y' }]] }],
    ['(from:a subject:b) from:a OR size:1..2', { text: '(from:a subject:b) from:a OR size:1..2' }],
    ['participants:me', { anyOf: [['from', 'to', 'cc', 'bcc'].flatMap((f) => [{ [f]: 'moi@cabinet.fr' }, { [f]: 'dr.martin@chu.fr' }])] }],
    ['-recipients:x rfc822msgid:<a@b> -rfc822msgid:c', { excludeTo: ['x'], excludeCc: ['x'], excludeBcc: ['x'], messageId: 'a@b', text: '-rfc822msgid:c' }],
    ['list:info@liste.fr deliveredto:me body:"mot clé" filename:pdf -attachment:docx', {
      list: 'info@liste.fr', anyOf: [[{ deliveredTo: 'moi@cabinet.fr' }, { deliveredTo: 'dr.martin@chu.fr' }]], body: 'mot clé', filename: 'pdf', excludeFilename: ['docx'],
    }],
    ['from:premier from:second   reste  ici', { from: 'premier', text: 'reste ici' }],
    ['inconnu:valeur is:bizarre', { text: 'inconnu:valeur is:bizarre' }],
  ])('%s', (query, expected) => {
    expect(parseQuery(query, ctx)).toEqual(expected);
  });

  it('keeps "me" as typed for a saved search', () => {
    expect(parseQuery('from:me -to:ME', { ...ctx, keepMe: true })).toEqual({ from: 'me', excludeTo: ['me'] });
  });
});

describe('normalising criteria', () => {
  it('drops wrong types and invalid values, de-duplicates and cuts lists, removes empty groups', () => {
    const raw = {
      text: '  bilan ', from: 42, subject: '', dateFrom: '2026-02-30', dateTo: '2026-03-01', newerThan: '07d', olderThan: '3w', receivedWithin: 'someday',
      flagged: 'yes', answered: false, unseenOnly: false, largerThan: -1, smallerThan: 1.5, tag: 'a b', excludeTag: ['ok', 'ok', '$x', 'fine'],
      priority: 'urgent', excludePriority: ['low', 'bad'], excludeFrom: Array.from({ length: 30 }, (_, i) => `a${i % 25}`), messageId: '<id@x>',
      anyOf: [[], [{}, { from: 'x', anyOf: [[{ to: 'y' }]] }], 'bad'], mutedMessageIds: ['<m>', '<m>', 3],
    };
    expect(normaliseCriteria(raw)).toEqual({
      text: 'bilan', dateTo: '2026-03-01', olderThan: '3w', answered: false, excludeTag: ['ok', 'fine'], excludePriority: ['low'],
      excludeFrom: Array.from({ length: 20 }, (_, i) => `a${i}`), messageId: 'id@x', anyOf: [[{ from: 'x' }]], mutedMessageIds: ['<m>'],
    });
    expect(isEmptyCriteria(normaliseCriteria({ mutedMessageIds: ['<m>'], flagged: 'no' }))).toBe(true);
  });

  it('sends the muted and pinned lists only when they are asked for', () => {
    const lists = { muted: ['<m1>'], pinned: ['<p1>'] };
    expect(completeCriteria({ text: 'a', mutedMessageIds: ['<old>'] }, lists)).toEqual({ text: 'a' });
    expect(completeCriteria({ muted: false }, lists)).toEqual({ muted: false, mutedMessageIds: ['<m1>'] });
    expect(completeCriteria({ anyOf: [[{ pinned: true }, { text: 'x' }]] }, lists)).toEqual({ anyOf: [[{ pinned: true }, { text: 'x' }]], pinnedMessageIds: ['<p1>'] });
  });
});

describe('the form and the criteria', () => {
  it('lets the boxes win, makes the until day exclusive and moves operators with boxes into them', () => {
    const form = { ...EMPTY_FORM, text: 'from:anne is:read bilan cc:x', from: 'paul', dateTo: '2026-03-31', unseenOnly: true };
    const c = formToCriteria(form, ctx);
    expect(c).toEqual({ from: 'paul', text: 'bilan', cc: 'x', dateTo: '2026-04-01', unseenOnly: true });
    expect(criteriaToForm(c)).toEqual({ ...EMPTY_FORM, text: 'bilan cc:x', from: 'paul', dateTo: '2026-03-31', unseenOnly: true });
    expect(criteriaToForm(formToCriteria({ ...EMPTY_FORM, text: 'subject:"compte rendu" -has:attachment' }, ctx))).toEqual({ ...EMPTY_FORM, text: '-has:attachment', subject: 'compte rendu' });
    expect(formToCriteria({ ...EMPTY_FORM, from: 'me' }, { ...ctx, keepMe: true })).toEqual({ from: 'me' });
    expect(formToCriteria({ ...EMPTY_FORM, to: 'Me' }, ctx)).toEqual({ anyOf: [[{ to: 'moi@cabinet.fr' }, { to: 'dr.martin@chu.fr' }]] });
  });

  it('criteria → form → criteria is stable', () => {
    const word = fc.stringMatching(/^[a-zà-ü]{1,8}$/).filter((w) => !['or', 'and', 'not'].includes(w));
    const value = fc.oneof(word, fc.tuple(word, word).map(([a, b]) => `${a} ${b}`));
    const address = fc.constantFrom('anne@x.fr', 'paul@y.fr', 'me');
    const day = fc.date({ min: new Date('2000-01-01'), max: new Date('2099-12-31'), noInvalidDate: true }).map((d) => d.toISOString().slice(0, 10));
    const alt = fc.oneof(
      address.map((a) => ({ from: a })), value.map((v) => ({ subject: v })), word.map((w) => ({ text: w })), value.map((v) => ({ excludeText: [v] })),
      fc.constantFrom('high', 'low').map((p) => ({ priority: p })), value.map((v) => ({ body: v })),
    );
    const criteria = fc.record({
      text: fc.array(word, { minLength: 1, maxLength: 3 }).map((w) => w.join(' ')),
      from: address, to: address, cc: value, bcc: address, subject: value, body: value, list: fc.constantFrom('info@liste.fr', 'liste.fr'),
      deliveredTo: address, filename: value, folderId: fc.constantFrom('INBOX', 'Projets/École'), excludeFolderIds: fc.constant(['Corbeille']),
      messageId: fc.constantFrom('a@b.fr', 'x.y@z'), dateFrom: day, dateTo: day, newerThan: fc.constantFrom('7d', '12w', '3m', '1y'),
      olderThan: fc.constantFrom('30d', '2y'), receivedWithin: fc.constantFrom('today', 'this week', 'last year'),
      hasAttachments: fc.boolean(), flagged: fc.boolean(), unseenOnly: fc.constant(true), seenOnly: fc.constant(true), answered: fc.boolean(),
      forwarded: fc.boolean(), muted: fc.boolean(), pinned: fc.boolean(), tagged: fc.boolean(),
      largerThan: fc.oneof(fc.nat({ max: 10_000_000 }), fc.constant(10 * 1024 * 1024)), smallerThan: fc.nat({ max: 1 << 30 }),
      tag: fc.constantFrom('urgent_patient', '$label2'), excludeTag: fc.constant(['compta']), priority: fc.constantFrom('high', 'normal', 'low'),
      excludePriority: fc.constant(['low']), excludeText: fc.array(value, { minLength: 1, maxLength: 2 }), excludeFrom: fc.array(address, { minLength: 1, maxLength: 2 }),
      excludeSubject: fc.array(value, { minLength: 1, maxLength: 2 }), excludeFilename: fc.constant(['docx']),
      anyOf: fc.array(fc.array(alt, { minLength: 1, maxLength: 3 }), { minLength: 1, maxLength: 2 }),
    }, { requiredKeys: [] });
    fc.assert(fc.property(criteria, (raw) => {
      const c = normaliseCriteria(raw);
      const once = formToCriteria(criteriaToForm(c), { ...ctx, keepMe: true });
      expect(once).toEqual(c);
    }), { numRuns: 400 });
  });
});
