// The pre-send checks: sensitive numbers against python3-stdnum's own verdicts, the separators,
// the attachment mentions, the mail tips, the confirmation value and the French sizes.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { normaliseMailTips } from '../../agent/normalise';
import { freshFields, type ComposeAccount, type ComposeFields } from '../fields';
import { formatSize } from '../size-format';
import { attachmentKeywords, createMentionSearch, mentionMatcher, ownText } from './attachment-mention';
import { mailTipsOf } from './mail-tips';
import { confirmationValue, firstQuickReplyWarning, runPreSendChecks, type CheckOptions } from './presend';
import { createLineSearch, findSensitiveData, ibanValid, luhnValid, nirValid, SENSITIVE_KINDS, type SensitiveKind } from './sensitive';

// Numbers made and judged by stdnum: Luhn for every leading digit and 13 to 19 digits, IBANs of
// several countries (stdnum's mod 97, in either case), NIRs with Corsican departments; each
// valid one beside a copy with a wrong last digit.
const STDNUM = String.raw`
import json, random
from stdnum import luhn, iban
from stdnum.fr import nir
from stdnum.iso7064 import mod_97_10
random.seed(20)
out = []
digits = lambda n: ''.join(random.choice('0123456789') for _ in range(n))
def spoil(s):
    return s[:-1] + str((int(s[-1]) + 1) % 10)
for lead in '123456789':
    for length in range(13, 20):
        body = lead + digits(length - 2)
        ok = body + luhn.calc_check_digit(body)
        for n in (ok, spoil(ok)):
            out.append({'kind': 'payment-card', 'number': n, 'valid': luhn.is_valid(n) and lead in '23456'})
for cc, size in (('FR', 23), ('DE', 18), ('GB', 18), ('ES', 20), ('IT', 23), ('NL', 14), ('BE', 12), ('MT', 27)):
    bban = ''.join(random.choice('ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789') if i % 5 == 4 else random.choice('0123456789') for i in range(size))
    ok = cc + iban.calc_check_digits(cc + '00' + bban) + bban
    for n in (ok, ok.lower(), spoil(ok) if ok[-1].isdigit() else ok[:-2] + '00'):
        u = iban.compact(n)
        valid = mod_97_10.is_valid(u[4:] + u[:4])
        out.append({'kind': 'iban', 'number': n, 'valid': valid})
for lead in '123478':
    for dept in ('75', '2A', '2B', '13'):
        head = lead + digits(4) + dept + digits(6)
        ok = head + nir.calc_check_digits(head)
        for n in (ok, spoil(ok)):
            out.append({'kind': 'social-security', 'number': n, 'valid': nir.is_valid(n)})
print(json.dumps(out))
`;

interface Case {
  kind: SensitiveKind;
  number: string;
  valid: boolean;
}

describe('sensitive data', () => {
  const cases = JSON.parse(execFileSync('/usr/bin/python3', ['-c', STDNUM]).toString()) as Case[];

  it('finds exactly the numbers that stdnum accepts, in a sentence', () => {
    expect(cases.filter((c) => c.valid).length).toBeGreaterThan(60);
    const wrong = cases.filter((c) => findSensitiveData(`Voici le numéro ${c.number} du dossier.`).includes(c.kind) !== c.valid);
    expect(wrong).toEqual([]);
  });

  it('never reports a social security number for an MSSanté account, but still cards', () => {
    const nirs = cases.filter((c) => c.kind === 'social-security' && c.valid);
    for (const c of nirs) expect(findSensitiveData(c.number, false)).toEqual([]);
    const card = cases.find((c) => c.kind === 'payment-card' && c.valid && c.number.length === 16)!;
    expect(findSensitiveData(`${nirs[0]!.number} ${card.number}`, false)).toEqual(['payment-card']);
  });

  it.each([
    ['one blank', ' ', true],
    ['a dot', '.', true],
    ['a hyphen', '-', true],
    ['a no-break space', '\u00a0', true],
    ['a narrow no-break space', '\u202f', true],
    ['two blanks', '  ', false],
    ['a slash', '/', false],
  ])('a card written in groups of four joined by %s is found: %s', (_, separator, found) => {
    const groups = '4970 1012 3456 7890'.split(' ');
    // 4970101234567890 fails Luhn; the last digit that passes makes the card.
    const base = groups.join('').slice(0, 15);
    const check = [...'0123456789'].find((d) => findSensitiveData(base + d).length > 0)!;
    const card = [groups[0], groups[1], groups[2], `${groups[3]!.slice(0, 3)}${check}`].join(separator);
    expect(findSensitiveData(`Carte : ${card}.`)).toEqual(found ? ['payment-card'] : []);
  });

  it.each([
    ['an accented letter', 'é', false],
    ['a Cyrillic letter', 'Ж', false],
    ['a letter outside the basic plane', '\u{1D400}', false],
    ['an Arabic-Indic digit', '\u0663', false],
    ['an emoji', '🩺', true],
    ['a comma', ',', true],
  ])('a card glued to %s is found only when that is no letter or digit: %s', (_, glued, found) => {
    const card = cases.find((c) => c.kind === 'payment-card' && c.valid && c.number.length === 16)!.number;
    expect(findSensitiveData(`n° ${glued}${card} et ${card.slice(0, 8)}${glued}`)).toEqual(found ? ['payment-card'] : []);
  });

  it('lists the kinds in their order and joins groups of a NIR written with blanks', () => {
    const nir = cases.find((c) => c.kind === 'social-security' && c.valid && c.number.includes('2A'))!.number;
    const spaced = `${nir[0]} ${nir.slice(1, 3)} ${nir.slice(3, 5)} ${nir.slice(5, 7)} ${nir.slice(7, 10)} ${nir.slice(10, 13)} ${nir.slice(13)}`;
    const iban = cases.find((c) => c.kind === 'iban' && c.valid)!.number;
    expect(findSensitiveData(`NIR ${spaced}, IBAN ${iban.replace(/(.{4})/g, '$1 ').trim()}`)).toEqual(['iban', 'social-security']);
    // Inside a run of digit groups the number is found from whichever group it starts at.
    const card = cases.find((c) => c.kind === 'payment-card' && c.valid && c.number.length === 13)!.number;
    expect(findSensitiveData(`réf 12 34 ${card} 56 ${nir} 7A`)).toEqual(['payment-card', 'social-security']);
    expect(findSensitiveData(`FR76 ${card}`)).toEqual(['payment-card']);
    // Phone numbers, dates and references are not sensitive.
    expect(findSensitiveData('Tél. 01 23 45 67 89, le 12.03.2027, dossier 2027-0042-7781-22')).toEqual([]);
  });
});

// The rule read plainly: groups of letters and digits, runs of groups joined by exactly one
// separator, and every sequence of consecutive groups of a run of 13 to 34 characters tried as
// each kind. Slow, and the yardstick of the finder, which tries only the places a number can start.
function sensitiveByTheRule(text: string, socialSecurity: boolean): SensitiveKind[] {
  const groups = [...text.matchAll(/[\p{L}\p{Nd}]+/gu)].map((m) => ({ at: m.index, text: m[0] }));
  const found = new Set<SensitiveKind>();
  for (let first = 0; first < groups.length; first++) {
    let candidate = '';
    for (let last = first; last < groups.length; last++) {
      if (last > first) {
        const gap = text.slice(groups[last - 1]!.at + groups[last - 1]!.text.length, groups[last]!.at);
        if (!/^[ .\-\u00a0\u202f]$/.test(gap)) break;
      }
      candidate += groups[last]!.text;
      if (candidate.length > 34) break;
      if (candidate.length < 13) continue;
      if (candidate.length === 15 && nirValid(candidate)) {
        if (socialSecurity) found.add('social-security');
      } else if (/^[2-6]\d{12,18}$/.test(candidate) && luhnValid(candidate)) found.add('payment-card');
      else if (ibanValid(candidate)) found.add('iban');
    }
  }
  return SENSITIVE_KINDS.filter((k) => found.has(k));
}

// A seeded generator for the texts of the searches kept from one text to the next: the high bits
// of the congruence, whose low bits repeat too soon for choices among a few.
function seeded(start: number): { rand: (n: number) => number; pick: <T>(xs: readonly T[]) => T } {
  let state = start;
  const rand = (n: number): number => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return (state >>> 16) % n;
  };
  return { rand, pick: (xs) => xs[rand(xs.length)]! };
}

describe('sensitive data in long texts', () => {
  let seed = 3;
  const rand = (n: number): number => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const pick = <T,>(xs: readonly T[]): T => xs[rand(xs.length)]!;
  const digits = (n: number): string => Array.from({ length: n }, () => String(rand(10))).join('');
  const card = (): string => {
    const body = String(2 + rand(5)) + digits(12 + rand(6));
    return body + [...'0123456789'].find((d) => luhnValid(body + d))!;
  };
  const nir = (): string => {
    const head = pick(['1', '2', '7']) + digits(4) + pick(['75', '2A', '2B']) + digits(6);
    const n = Number(head.replace('2A', '19').replace('2B', '18'));
    return head + String(97 - (n % 97)).padStart(2, '0');
  };
  const iban = (): string => {
    const bban = digits(5) + pick(['AB', 'x', '']) + digits(10 + rand(6));
    const check = [...Array(99).keys()].map((k) => String(k).padStart(2, '0')).find((k) => ibanValid(`FR${k}${bban}`))!;
    return `${pick(['FR', 'fr'])}${check}${bban}`;
  };
  const grouped = (n: string): string => n.replace(/(.{2,4})/g, (g) => g + pick([' ', '.', '-', '\u00a0', '\u202f', '', '  ', '/'])).trim();
  const piece = (): string =>
    pick([
      () => pick(['patient', 'bilan', 'é', 'Ж', '\u{1D400}', '\u0663', 'FR', 'A', '2A', '🩺']),
      () => digits(1 + rand(6)),
      () => pick([' ', ' ', '.', '-', ',', '\u00a0', '\u202f', '  ', '\n', '/', '']),
      () => grouped(pick([card, nir, iban])()),
      () => pick([card, nir, iban])().slice(0, 10 + rand(8)),
    ])();
  it('finds what the rule read plainly finds, on generated texts', () => {
    const wrong: string[] = [];
    for (let round = 0; round < 400; round++) {
      const text = Array.from({ length: 10 + rand(40) }, piece).join(pick([' ', '', '-']));
      for (const social of [true, false]) {
        if (findSensitiveData(text, social).join() !== sensitiveByTheRule(text, social).join()) wrong.push(text);
      }
    }
    expect(wrong).toEqual([]);
  });

  // The search that keeps its runs of lines from one text to the next against the whole search,
  // over series of edits (a line changed, added, joined to the next, removed) in a text where
  // the numbers are few, so that each edit can change the answer.
  it('searches again only the lines that changed, finding what the whole search finds', () => {
    const { rand: r, pick: p } = seeded(5);
    const search = createLineSearch();
    const wrong: string[] = [];
    const answers = new Set<string>();
    const quiet = (): string => Array.from({ length: 1 + r(12) }, () => p(['patient', 'bilan', 'é', '12', '06 12', 'FR76', '-', '.'])).join(', ');
    const line = (): string => (r(200) === 0 ? `${quiet()} ${grouped(p([card, nir, iban])())}${p(['', '.', ' 1'])}` : quiet());
    let lines = Array.from({ length: 300 }, line);
    for (let round = 0; round < 600; round++) {
      const at = r(lines.length);
      const edit = r(4);
      if (edit === 0) lines[at] = line();
      else if (edit === 1) lines.splice(at, 0, line());
      else if (edit === 2 && at + 1 < lines.length) lines.splice(at, 2, `${lines[at]}${p([' ', '', '-'])}${lines[at + 1]}`);
      else if (lines.length > 1) lines.splice(at, 1);
      lines = lines.slice(-300);
      const text = lines.join('\n');
      for (const social of [true, false]) {
        const expected = findSensitiveData(text, social).join();
        answers.add(expected);
        if (search(text, social).join() !== expected) wrong.push(text);
      }
    }
    expect(wrong.slice(0, 1)).toEqual([]);
    expect(answers.size).toBeGreaterThan(4);
  });
});

describe('attachment mentions', () => {
  const t = (text: string, keywords: string[] = []): boolean => mentionMatcher(keywords)(text);
  it.each([
    ['Vous trouverez ci-joint le compte rendu', true],
    ['Les pièces jointes sont là', true],
    ['Voir PJ', true],
    ['Voir la PJ.', true],
    ['Voir PJs', false],
    ['un appjoint', false],
    ['Je vous joins le bilan', true],
    ['Please find the attachment', true],
    ['Anbei der Befund', true],
    ['W załączniku', true],
    ['Le résultat est en annexe', true],
    ['Rien à signaler', false],
    ['PJ au début', true],
    ['n°2PJ, (ci-joint)', true],
    ['αpj ou ωattach', false],
    ['🩺PJ', true],
    ['\u{1D400}pj', false],
    ['приложено', true],
    ['une pie\u20d7ce jointe', true],
  ])('%s → %s', (text, found) => expect(t(text)).toBe(found));

  // One word of every language's mention, found however the first letters of a word are glanced at.
  it('finds a mention in every language', () => {
    const words = [
      'pièce jointe', 'ci joint', 'attached', 'angehängt', 'beigefügt', 'adjunto', 'anexado', 'atașat', 'bijlagen', 'załączam', 'příloha',
      'priložené', 'prilogu', 'privitak', 'mellékelt', 'csatolt', 'прикачен', 'прилагам', 'συνημμένο', 'επισυνάπτω', 'vedhæftet', 'vedlagt',
      'bifogad', 'bilaget', 'liite', 'liitteenä', 'manus', 'pielikumā', 'prisegtas', 'mehmuzë', 'annesso', 'ceangaltán', 'вкладені',
      'прикріплено', 'PJ', 'je joins', 'en annexe', 'enclosed', 'Anhang', 'anbei', 'anexos', 'anexez', 'allegato', 'allego', 'alleghiamo',
      'bijgevoegd', 'prilagam', 'prilazem', 'приложено', 'liitan', 'priedas', 'prieduose', 'pridedu', 'ceangailte', 'iniata',
    ];
    expect(words.filter((w) => !t(`Bonjour, ${w} et merci`))).toEqual([]);
  });

  it('reads the own text only: no quote, nothing after "--" or the forward divider', () => {
    const divider = '---------- Message transféré ----------';
    const cases: [Partial<ComposeFields>, boolean][] = [
      [{ isHtml: false, bodyText: 'Bonjour\n> voir ci-joint\n> merci' }, false],
      [{ isHtml: false, bodyText: 'Bonjour, voir ci-joint' }, true],
      [{ isHtml: false, bodyText: 'Bonjour\n--\nPJ : aucune' }, false],
      [{ isHtml: false, bodyText: `Bonjour\n\n${divider}\nDe : x\n\nci-joint le bilan` }, false],
      [{ isHtml: true, bodyHtml: '<p>Bonjour</p><blockquote><p>voir <b>ci-joint</b></p><blockquote>PJ</blockquote></blockquote><p>Cordialement</p>' }, false],
      [{ isHtml: true, bodyHtml: '<p>Bonjour, en annexe</p><blockquote>rien</blockquote>' }, true],
    ];
    for (const [body, found] of cases) expect(t(ownText({ ...freshFields('a'), ...body }, divider)), JSON.stringify(body)).toBe(found);
  });

  it('takes the keywords from a list or a text, blanks matching any blanks', () => {
    expect(attachmentKeywords('ordonnance, compte  rendu\nordonnance\n, Ordonnance')).toEqual(['ordonnance', 'compte rendu']);
    expect(attachmentKeywords(Array.from({ length: 60 }, (_, i) => `mot${i}`))).toHaveLength(50);
    expect(attachmentKeywords(['x'.repeat(80)])).toEqual(['x'.repeat(60)]);
    const keywords = attachmentKeywords(['compte rendu', 'Résultat']);
    expect(t('voici le compte   rendu', keywords)).toBe(true);
    expect(t('voici les resultats', keywords)).toBe(false);
    expect(t('voici le RÉSULTAT.', keywords)).toBe(true);
    expect(t('voici le comptes rendu', keywords)).toBe(false);
  });

  // The search that keeps its runs of lines against the whole matcher: lines with no mention, one
  // of them at a time replaced, and at times a mention whose words are cut across lines
  // ("pièces\njointes", "je\n\nvous joins", a keyword's words, a line of a lone accent between).
  it('finds a mention cut across lines as the whole matcher does, after every edit', () => {
    const { rand, pick } = seeded(11);
    const NEUTRAL = ['merci', 'bien', 'examen', 'dossier', 'patient', 'xci', 'pje', '-', '.', 'é', 'vous'];
    const PHRASES = ['pièces jointes', 'piece jointe', 'ci joint', 'je vous joins', 'je joins', 'en annexe', 'compte rendu', 'bilan de sang'];
    const glue = (): string => pick([' ', '\n', '\n\n', ' \n ', '\n\u0301\n']);
    const line = (): string => Array.from({ length: 1 + rand(5) }, () => pick(NEUTRAL)).join(' ');
    const answers = { true: 0, false: 0 };
    const wrong: string[] = [];
    for (const keywords of [[], ['compte rendu', 'Bilan de sang']]) {
      const search = createMentionSearch();
      const matcher = mentionMatcher(keywords);
      const lines = Array.from({ length: 30 }, line);
      for (let round = 0; round < 600; round++) {
        lines[rand(lines.length)] = line();
        const shown = [...lines];
        if (rand(2) === 0) {
          const at = rand(shown.length);
          shown[at] = `${shown[at]}${glue()}${pick(PHRASES).split(' ').join(glue())}${glue()}${pick(NEUTRAL)}`;
        }
        const own = shown.join('\n').split('\n').map((l) => l.trim()).join('\n');
        const expected = matcher(own);
        answers[String(expected) as 'true' | 'false']++;
        if (search(own, keywords) !== expected) wrong.push(JSON.stringify([keywords, own]));
      }
    }
    expect(wrong.slice(0, 3)).toEqual([]);
    expect(Math.min(answers.true, answers.false)).toBeGreaterThan(200);
  });
});

describe('mail tips', () => {
  it('cleans the answer and builds the tips for the message size', () => {
    const tips = normaliseMailTips([
      'not an object',
      { address: 'A@X.INVALID', mailboxFull: true, invalidRecipient: true },
      { address: 'b@x.invalid', mailboxFull: false, automaticReply: `  Absent ${'très '.repeat(100)}\n fin ` },
      { address: 'c@x.invalid', mailboxFull: false, maxMessageSize: '1000' },
      { address: 'd@x.invalid', mailboxFull: false, maxMessageSize: 5000, moderated: true, deliveryRestricted: true },
      { address: 'e@x.invalid', mailboxFull: 'no' },
      { address: 'f@x.invalid', mailboxFull: false, moderated: 'yes' },
      { address: 'g@x.invalid', mailboxFull: false, maxMessageSize: -3 },
      { address: 'h@x.invalid', mailboxFull: false, maxMessageSize: '1234567890123456' },
      { address: 'i@x.invalid', mailboxFull: false, automaticReply: '   ' },
    ]);
    expect(tips.map((t) => t.address)).toEqual(['a@x.invalid', 'b@x.invalid', 'c@x.invalid', 'd@x.invalid', 'i@x.invalid']);
    const reply = tips[1]!.automaticReply!;
    expect(reply).toHaveLength(280);
    expect(reply).toMatch(/^Absent très très /);
    expect(mailTipsOf(tips, 2000)).toEqual({
      invalid: ['a@x.invalid'],
      mailboxFull: ['a@x.invalid'],
      automaticReplies: [{ address: 'b@x.invalid', reply }],
      deliveryRestricted: ['d@x.invalid'],
      moderated: ['d@x.invalid'],
      tooLarge: [{ address: 'c@x.invalid', maxMessageSize: 1000 }],
    });
    expect(mailTipsOf(tips.slice(4), 2000)).toBeNull();
  });
});

describe('the checks in order', () => {
  const account: ComposeAccount = { id: 'a', email: 'dr@cabinet.invalid', displayName: 'Dr', aliases: [{ address: 'x@msp.invalid' }], autoCc: [], autoBcc: [] };
  const options: CheckOptions = { warnExternalRecipients: true, attachmentReminder: true, keywords: [], forwardDivider: '----' };
  const fields = (over: Partial<ComposeFields>): ComposeFields => ({ ...freshFields('a'), isHtml: false, ...over });

  it('warns by word, skipping the confirmed ones, and keeps the words for the buttons', async () => {
    const many = Array.from({ length: 14 }, (_, i) => `p${i}@cabinet.invalid`);
    const f = fields({ to: [...many, 'P0@Cabinet.invalid', 'Autre <autre@ext.invalid>'], cc: [], bcc: ['sub@lab.msp.invalid'], bodyText: 'ci-joint' });
    const w = await runPreSendChecks(f, account, new Set(), { ...options, mailTips: async () => null });
    expect(w).toEqual({ 'without-subject': true, 'external-recipients': ['autre@ext.invalid'], 'visible-recipients': 15, 'without-attachment': true });
    const confirmed = await runPreSendChecks(f, account, new Set(['without-subject', 'visible-recipients']), options);
    expect(Object.keys(confirmed)).toEqual(['external-recipients', 'without-attachment']);
    expect(await runPreSendChecks(fields({ subject: 'x', to: many }), account, new Set(), { ...options, warnExternalRecipients: false })).toEqual({});
  });

  it('answers for the body as it is at each send, the account and the keywords too', async () => {
    const nir = '185057800608491';
    const mss: ComposeAccount = { ...account, type: 'mssante' };
    const run = (over: Partial<ComposeFields>, a = account, o = options) => runPreSendChecks(fields({ subject: 'x', ...over }), a, new Set(), o);
    const kinds = async (over: Partial<ComposeFields>, a = account) => (await run(over, a))['sensitive-data'] ?? [];
    expect(await kinds({ bodyText: `NIR ${nir}` })).toEqual(['social-security']);
    expect(await kinds({ bodyText: `NIR ${nir}` }, mss)).toEqual([]);
    expect(await kinds({ bodyText: `NIR ${nir}`, subject: 'carte 4970101234567893' }, mss)).toEqual(['payment-card']);
    expect(await kinds({ bodyText: `NIR ${nir}` })).toEqual(['social-security']);
    expect(await kinds({ bodyText: 'merci' })).toEqual([]);
    const attachment = async (over: Partial<ComposeFields>, o = options) => (await run(over, account, o))['without-attachment'] === true;
    expect(await attachment({ bodyText: 'voir le compte rendu' })).toBe(false);
    expect(await attachment({ bodyText: 'voir le compte rendu' }, { ...options, keywords: ['compte rendu'] })).toBe(true);
    expect(await attachment({ bodyText: 'voir le compte rendu' })).toBe(false);
    expect(await attachment({ isHtml: true, bodyHtml: '<p>voir ci-joint</p>', bodyText: 'voir ci-joint' })).toBe(true);
    expect(await attachment({ isHtml: true, bodyHtml: '<blockquote>voir ci-joint</blockquote>', bodyText: 'voir ci-joint' })).toBe(false);
  });

  it.each([
    [['external-recipients'], ['without-subject'], 'external-recipients without-subject'],
    [['without-subject', 'mail-tips'], ['mail-tips', 'sensitive-data'], 'without-subject mail-tips sensitive-data'],
    [[], ['without-subject'], 'without-subject'],
  ])('confirmation value of %j after %j', (active, confirmed, value) => expect(confirmationValue(active, confirmed)).toBe(value));

  it('stops the quick reply at the first warning, the subject aside', async () => {
    const f = fields({ to: ['autre@ext.invalid'], bodyText: 'ci-joint' });
    expect(await firstQuickReplyWarning(f, account, options)).toEqual({ 'external-recipients': ['autre@ext.invalid'] });
    expect(await firstQuickReplyWarning({ ...f, to: ['p@cabinet.invalid'], bodyText: 'merci' }, account, options)).toBeNull();
  });
});

describe('sizes in French', () => {
  const plain = (s: string): string => s.replace(/[\u00a0\u202f]/g, ' ');
  it.each([
    [900, '900 o'],
    [2.7 * 1024 * 1024, '2,7 Mo'],
    [10 * 1024 * 1024, '10 Mo'],
    [1536, '1,5 ko'],
  ])('%d bytes → %s', (bytes, text) => expect(plain(formatSize(bytes, 'fr'))).toMatch(new RegExp(`^${text}`)));
});
