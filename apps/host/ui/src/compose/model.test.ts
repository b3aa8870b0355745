// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { pythonJson } from '../mail/format/testing/python';
import { splitAddressList } from '../mail/format';
import { connectionErrorKind } from '../agent/connection-errors';
import { addAutomaticCopies, estimatedSize, freshFields, fromChoices, renameDuplicates, selectedFromChoice, type ComposeAccount } from './fields';
import { localToUtcMinute, readForm, votingOptionsOf } from './form-read';
import { fillPlaceholders, individualCopies, mergeNamesFrom, readDisplayName, recipientValues } from './individual';
import { outgoingMessage } from './outgoing';
import { Outbox, SendRefusedError, sendNow, type SendDeps } from './send';

const account = (over: Partial<ComposeAccount> = {}): ComposeAccount => ({
  id: 'account_1',
  email: 'moi@cabinet.fr',
  displayName: 'Cabinet',
  aliases: [{ address: 'accueil@cabinet.fr', name: 'Accueil' }],
  autoCc: [],
  autoBcc: [],
  ...over,
});
const bytes = (n: number): Uint8Array => new Uint8Array(n);

describe('the recipient splitter', () => {
  const lists = [
    'a@example.org, b@example.org',
    '"Martin, Émile" <emile@example.org>, bob@example.org',
    'Carole (bureau, 2) <carole@example.net>, dan@example.net',
    'pas une adresse, , Dr Jean Dupont <jd@example.fr>',
    '"a\\"b, c" <q@example.org>',
  ];
  it('splits as Python’s email module does, keeping what is not an address', () => {
    const py = pythonJson<number[]>(
      'import json,sys\nfrom email.utils import getaddresses\nprint(json.dumps([len([p for p in getaddresses([l], strict=False) if p != ("","")]) for l in json.load(sys.stdin)]))',
      JSON.stringify(lists),
    );
    expect(lists.map((l) => splitAddressList(l).length)).toEqual(py);
    // Python splits inside angle brackets; a comma there belongs to the address as typed.
    expect(splitAddressList('<x,y@example.org>, z@example.org')).toEqual(['<x,y@example.org>', 'z@example.org']);
    expect(splitAddressList(lists[3]!)).toEqual(['pas une adresse', 'Dr Jean Dupont <jd@example.fr>']);
    expect(splitAddressList(lists[1]!)[0]).toBe('"Martin, Émile" <emile@example.org>');
  });
});

describe('fields', () => {
  it('adds the automatic copies once, skipping addresses already present', () => {
    const f = { ...freshFields('account_1'), to: ['Sec <SEC@cabinet.fr>'] };
    const out = addAutomaticCopies(f, account({ autoCc: ['sec@cabinet.fr', 'archive@cabinet.fr'], autoBcc: ['Archive@cabinet.fr', 'trace@cabinet.fr'] }));
    expect(out.cc).toEqual(['archive@cabinet.fr']);
    expect(out.bcc).toEqual(['trace@cabinet.fr']);
  });

  it('lists From choices and selects by address', () => {
    const choices = fromChoices([account({ fromName: 'Dr Moi' }), account({ id: 'account_2', email: 'b@x.fr', displayName: '', aliases: [] })]);
    expect(choices).toEqual([
      { id: 'account_1', accountId: 'account_1', name: 'Dr Moi', email: 'moi@cabinet.fr' },
      { id: '["account_1","accueil@cabinet.fr"]', accountId: 'account_1', name: 'Accueil', email: 'accueil@cabinet.fr' },
      { id: 'account_2', accountId: 'account_2', email: 'b@x.fr' },
    ]);
    expect(selectedFromChoice(choices, { ...freshFields('account_1'), fromAddress: 'ACCUEIL@cabinet.fr' })?.email).toBe('accueil@cabinet.fr');
    expect(selectedFromChoice(choices, freshFields('account_1'))?.email).toBe('moi@cabinet.fr');
  });

  it.each([
    [0, 0],
    [1, 4],
    [57, 78],
    [58, 82],
    [3 * 1024, 4096 + 2 * 53],
  ])('estimates %i attachment bytes as %i', (n, size) => {
    expect(estimatedSize({ ...freshFields('a'), subject: '', attachments: n ? [{ filename: 'f', mimeType: 'x', data: bytes(n) }] : [] })).toBe(size);
  });

  it('renames repeated attachment names', () => {
    const names = renameDuplicates(['Scan.pdf', 'scan.PDF', 'scan (2).pdf', 'scan.pdf', 'notes', 'NOTES', '.env', '.env'].map((filename) => ({ filename, mimeType: 'x', data: bytes(1) }))).map((a) => a.filename);
    expect(names).toEqual(['Scan.pdf', 'scan (2).PDF', 'scan (2) (2).pdf', 'scan (3).pdf', 'notes', 'NOTES (2)', '.env', '.env (2)']);
  });
});

describe('reading the form', () => {
  const base = freshFields('account_1');
  it('reads recipients, bodies and options', () => {
    const f = readForm(
      {
        to: ' "Dupont, Jean" <jd@example.fr>, pas-une-adresse ,',
        cc: '',
        bcc: 'x@example.org',
        subject: 'Bilan',
        bodyHtml: '<p>Bonjour</p><p>À demain</p>',
        priority: 'urgent',
        sensitivity: 'private',
        expiry: '2027-02-30T10:00',
        replyBy: '2027-03-01T10:05',
        flagRequestAction: 'review',
        votingOptions: ' Oui ;\u202eNon\u0007;; ',
        requestReadReceipt: true,
        requestDeliveryReceipt: false,
      },
      { ...base, priority: 'high' },
    );
    expect(f.to).toEqual(['"Dupont, Jean" <jd@example.fr>', 'pas-une-adresse']);
    expect(f.cc).toEqual([]);
    expect(f.bodyText).toBe('Bonjour\nÀ demain');
    expect(f.priority).toBeUndefined();
    expect(f.sensitivity).toBe('private');
    expect('expiry' in f).toBe(false);
    expect(f.replyBy).toBe(localToUtcMinute('2027-03-01T10:05'));
    expect(f.flagRequestAction).toBe('review');
    expect(f.votingOptions).toEqual(['Oui', 'Non']);
    expect(f.requestReadReceipt).toBe(true);
    expect('requestDeliveryReceipt' in f).toBe(false);
  });

  it('keeps the rich body in plain mode and makes one from text alone', () => {
    expect(readForm({ bodyText: 'a\nb' }, { ...base, isHtml: false, bodyHtml: '<b>x</b>' })).toMatchObject({ bodyText: 'a\nb', bodyHtml: '<b>x</b>' });
    expect(readForm({ bodyText: 'a<\nb' }, base)).toMatchObject({ bodyText: 'a<\nb', bodyHtml: 'a&lt;<br>b' });
  });

  it.each([
    ['2027-01-15T24:00', null],
    ['2027-01-15T23:60', null],
    ['2027-02-29T08:00', null],
    ['2028-02-29T08:00', 'ok'],
    ['', null],
  ])('local date-time %s', (v, ok) => {
    expect(localToUtcMinute(v) === null ? null : 'ok').toBe(ok);
  });

  it('cuts voting options to 255 characters', () => {
    expect(votingOptionsOf(`${'a'.repeat(300)};b`)).toEqual(['a'.repeat(255), 'b']);
  });
});

describe('outgoing message', () => {
  it('builds the agent’s record, leaving out what is empty', () => {
    const f = {
      ...freshFields('account_1', 'forward'),
      to: ['a@x.fr'],
      subject: 'S',
      bodyText: 'T',
      isHtml: false,
      fromAddress: 'Accueil@cabinet.fr',
      forwardOf: '<m@x>',
      flagRequestAction: 'call' as const,
      votingOptions: ['Oui', 'Non'],
    };
    expect(outgoingMessage(f, account({ replyTo: 'rep@cabinet.fr' }))).toEqual({
      from: { address: 'accueil@cabinet.fr', name: 'Accueil' },
      replyTo: 'rep@cabinet.fr',
      to: ['a@x.fr'],
      subject: 'S',
      text: 'T',
      forwardOf: '<m@x>',
      flagRequest: { action: 'call', replyBy: null },
    });
    expect(outgoingMessage(f, account({ protocol: 'ews' }))['votingOptions']).toEqual(['Oui', 'Non']);
    expect(outgoingMessage({ ...f, mode: 'reply', fromAddress: 'autre@x.fr' }, account({ fromName: 'Dr Moi' }))).toMatchObject({ from: { address: 'moi@cabinet.fr', name: 'Dr Moi' } });
  });
});

describe('individual copies and names', () => {
  it.each([
    ['Dr Jean DUPONT', { title: 'Dr', firstname: 'Jean', lastname: 'DUPONT' }],
    ['DUPONT Jean', { title: '', firstname: 'Jean', lastname: 'DUPONT' }],
    ['Dupont, Pr Marie Claire', { title: 'Pr', firstname: 'Marie Claire', lastname: 'Dupont' }],
    ['Madame Martin', { title: 'Madame', firstname: '', lastname: 'Martin' }],
    ['Jean-Paul de la Tour', { title: '', firstname: 'Jean-Paul', lastname: 'de la Tour' }],
    ['Dr', { title: '', firstname: 'Dr', lastname: '' }],
    ['M. Jean LE GOFF', { title: 'M.', firstname: 'Jean', lastname: 'LE GOFF' }],
    ['O’NEIL A', { title: '', firstname: 'A', lastname: 'O’NEIL' }],
  ])('reads %s', (name, parts) => {
    expect(readDisplayName(name)).toMatchObject(parts);
  });

  it('fills placeholders with values, fallbacks and escaping', () => {
    const v = recipientValues('jd@example.fr', undefined);
    expect(fillPlaceholders('Bonjour {{ FirstName | cher confrère }}, {{email}} {{title|}}.', v)).toBe('Bonjour cher confrère, jd@example.fr .');
    const w = recipientValues('"Dr Jean <Dupont>" <jd@example.fr>', { 'jd@example.fr': { title: '', firstname: 'J&J', lastname: '', name: '' } });
    expect(fillPlaceholders('{{firstname}} {{lastname}}', w, true)).toBe('J&amp;J &lt;Dupont&gt;');
  });

  it('sends one copy per distinct address, the Bcc on the first only', () => {
    const f = { ...freshFields('a'), to: ['A@x.fr', 'a@X.fr', 'b@x.fr'], cc: ['c@x.fr'], bcc: ['cachee@x.fr'], subject: 'Pour {{email}}' };
    const copies = individualCopies(f);
    expect(copies.map((c) => [c.to, c.cc, c.bcc, c.subject])).toEqual([
      [['A@x.fr'], [], ['cachee@x.fr'], 'Pour A@x.fr'],
      [['b@x.fr'], [], [], 'Pour b@x.fr'],
      [['c@x.fr'], [], [], 'Pour c@x.fr'],
    ]);
    expect(individualCopies({ ...f, to: [], cc: [] })).toEqual([{ ...f, to: [], cc: [] }]);
  });

  it('takes merge names from contacts, the first contact winning', () => {
    const c = (id: string, displayName: string, address: string, more = {}) => ({ id, displayName, emails: [{ address, label: null }], phones: [], groupIds: [], source: 'local' as const, ...more });
    const names = mergeNamesFrom(
      [c('1', 'Jean Dupont', 'JD@x.fr', { givenName: 'Jean', familyName: 'Dupont', namePrefix: 'Dr' }), c('2', 'Autre', 'jd@x.fr'), c('3', 'MARTIN Paul', 'pm@x.fr', { namePrefix: 'Pr' }), c('4', 'z@x.fr', 'z@x.fr')],
      ['jd@x.fr', 'Paul <pm@x.fr>', 'z@x.fr'],
    );
    expect(names).toEqual({
      'jd@x.fr': { title: 'Dr', firstname: 'Jean', lastname: 'Dupont', name: 'Jean Dupont' },
      'pm@x.fr': { title: 'Pr', firstname: 'Paul', lastname: 'MARTIN', name: 'MARTIN Paul' },
    });
  });
});

describe('sending', () => {
  const fail = (message: string, code?: string) => Object.assign(new Error(message), code ? { code } : {});
  function deps(answers: Array<Error | null>) {
    const sent: unknown[] = [];
    const drafts = new Map<string, unknown>();
    let n = 0;
    const d: SendDeps = {
      sendMessage: async (_a, m) => {
        const answer = answers.shift() ?? null;
        if (answer) throw answer;
        sent.push(m['to']);
        return { messageId: `<${sent.length}@x>` };
      },
      saveDraft: async (r) => void drafts.set(r.id, r),
      removeDraft: async (id) => void drafts.delete(id),
      newId: (kind) => `${kind}_${++n}`,
      now: () => new Date('2027-01-01T10:00:00Z'),
    };
    return { d, sent, drafts };
  }

  it.each([
    ['connect ECONNREFUSED 10.0.0.1:587', undefined, 'host-unreachable'],
    ['whatever', 'etimedout', 'timeout'],
    ["délai dépassé en attendant l'agent local", 'AgentTimeout', 'unknown'],
    ['agent local arrêté', 'AgentStopped', 'unknown'],
    ['550 5.7.1 relaying denied', undefined, 'unknown'],
    ['Invalid login: 535', undefined, 'auth-failed'],
  ])('classifies "%s"', (message, code, kind) => {
    expect(connectionErrorKind(fail(message, code))).toBe(kind);
  });

  it('queues copies the server could not take and keeps them as drafts', async () => {
    const { d, sent, drafts } = deps([fail('getaddrinfo ENOTFOUND smtp.x.fr'), null]);
    const outbox = new Outbox(d);
    const f = { ...freshFields('account_1'), to: ['a@x.fr', 'b@x.fr'], sendIndividually: true as const };
    expect(await sendNow(f, account(), d, outbox)).toBe('queued');
    expect(sent).toEqual([['b@x.fr']]);
    expect(outbox.list()).toHaveLength(1);
    expect([...drafts.values()]).toMatchObject([{ fields: { to: ['a@x.fr'] } }]);
    const refused: string[] = [];
    await outbox.retry((e) => refused.push(e));
    expect(sent).toEqual([['b@x.fr'], ['a@x.fr']]);
    expect(outbox.list()).toHaveLength(0);
    expect(drafts.size).toBe(0);
    expect(refused).toEqual([]);
  });

  it('counts unreachable retries and reports a refused one, keeping its draft', async () => {
    const { d, drafts } = deps([fail('timed out'), fail('timed out'), fail('550 refusé')]);
    const outbox = new Outbox(d);
    await sendNow({ ...freshFields('account_1'), to: ['a@x.fr'] }, account(), d, outbox);
    await outbox.retry(() => undefined);
    expect(outbox.list()[0]).toMatchObject({ attempts: 1, lastError: 'timed out' });
    const refused: string[] = [];
    await outbox.retry((e) => refused.push(e));
    expect(refused).toEqual(['550 refusé']);
    expect(outbox.list()).toHaveLength(0);
    expect(drafts.size).toBe(1);
  });

  it('stops at a refused copy, keeping only the recipients not yet served', async () => {
    const { d, sent } = deps([null, fail('550 boîte inconnue')]);
    const f = { ...freshFields('account_1'), to: ['a@x.fr', 'b@x.fr'], cc: ['c@x.fr'], bcc: ['h@x.fr'], sendIndividually: true as const };
    const error = await sendNow(f, account(), d, new Outbox(d)).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(SendRefusedError);
    expect((error as SendRefusedError).remaining).toMatchObject({ to: ['b@x.fr', 'c@x.fr'], cc: [], bcc: [] });
    expect(sent).toEqual([['a@x.fr']]);
    const agentDown = deps([fail('agent local arrêté', 'AgentStopped')]);
    await expect(sendNow(f, account(), agentDown.d, new Outbox(agentDown.d))).rejects.toMatchObject({ remaining: f });
  });
});
