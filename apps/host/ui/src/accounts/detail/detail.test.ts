import { describe, expect, it } from 'vitest';
import { identityFromForm, identityTexts, shownColour } from './identity';
import { isCalendarDate, readVacation, readVacationAnswer } from './vacation';

const reader = (fields: Record<string, string | boolean>) => (n: string) => fields[n];

describe('vacation responder form', () => {
  const base = { enabled: true, subject: ' Absent ', message: 'Je suis absent.', days: '7', startDate: '', endDate: '' };
  it.each<[string, Record<string, string | boolean>, string[]]>([
    ['no dates is accepted', {}, []],
    ['enabled with a blank message', { message: '  ' }, ['message']],
    ['disabled with a blank message', { enabled: false, message: '' }, []],
    ['start after end', { startDate: '2026-07-10', endDate: '2026-07-01' }, ['dates']],
    ['not a calendar date', { startDate: '2026-02-30' }, ['dates']],
    ['not the YYYY-MM-DD form', { endDate: '10/07/2026' }, ['dates']],
    ['31 days', { days: '31' }, ['days']],
    ['0 days', { days: '0' }, ['days']],
    ['days not a number', { days: 'sept' }, ['days']],
    ['everything at once', { message: '', startDate: '2026-07-10', endDate: '2026-07-01', days: '31' }, ['message', 'dates', 'days']],
  ])('%s', (_c, over, invalid) => expect(readVacation(reader({ ...base, ...over })).invalid).toEqual(invalid));

  it('trims the subject and drops empty dates', () => {
    expect(readVacation(reader({ ...base, startDate: ' 2026-07-01 ' })).responder).toEqual({ enabled: true, subject: 'Absent', message: 'Je suis absent.', days: 7, startDate: '2026-07-01' });
  });

  it.each([['2024-02-29', true], ['2026-02-29', false], ['2026-13-01', false], ['2026-1-01', false]])('%s calendar date: %s', (d, ok) => expect(isCalendarDate(d)).toBe(ok));

  it.each<[unknown, unknown]>([
    [{ ok: false, reason: 'unsupported' }, { ok: false, reason: 'unsupported' }],
    [{ ok: false, reason: 'étrange' }, { ok: false, reason: 'failed' }],
    [null, { ok: false, reason: 'failed' }],
    [{ ok: true, responder: { enabled: true, message: 'm', days: 3 }, unsupported: ['subject', 'autre'] }, { ok: true, responder: { enabled: true, subject: '', message: 'm', days: 3 }, unsupported: ['subject'] }],
  ])('answer %j', (answer, read) => expect(readVacationAnswer(answer)).toEqual(read));
});

describe('identity and sending form', () => {
  const fields = { color: '#AABBCC', fromName: 'Dr Martin', aliases: '', replyTo: '', autoCc: '', autoBcc: '' };

  it('a reply-to equal to the account address is saved as none; the colour is lower-cased', () => {
    const saved = identityFromForm(reader({ ...fields, replyTo: 'MOI@cabinet.fr', autoCc: 'a@b.fr; a@b.fr' }), 'moi@cabinet.fr', '#3b6fd6');
    expect(saved).toEqual({ ok: true, patch: { color: '#aabbcc', fromName: 'Dr Martin', aliases: undefined, replyTo: undefined, autoCc: ['a@b.fr'], autoBcc: undefined } });
  });

  it('an invalid colour keeps the stored one', () => {
    const saved = identityFromForm(reader({ ...fields, color: 'rouge' }), 'moi@cabinet.fr', '#3b6fd6');
    expect(saved.ok && saved.patch['color']).toBe('#3b6fd6');
  });

  it('any invalid entry keeps the typed texts and saves nothing', () => {
    const typed = { ...fields, aliases: 'Accueil <accueil@cabinet.fr>\nun mot', replyTo: 'pas une adresse', autoBcc: 'x@y' };
    expect(identityFromForm(reader(typed), 'moi@cabinet.fr', '#3b6fd6')).toEqual({
      ok: false,
      errors: { typed: { aliases: typed.aliases, replyTo: typed.replyTo, autoCc: '', autoBcc: 'x@y' }, invalidFields: ['aliases', 'replyTo', 'autoBcc'], invalidLines: ['un mot', 'pas une adresse', 'x@y'] },
    });
  });

  it('shows stored values back', () => {
    expect(identityTexts({ aliases: [{ address: 'a@b.fr', name: 'A' }, { address: 'c@b.fr' }], replyTo: 'r@b.fr', autoCc: ['x@b.fr', 'y@b.fr'] })).toEqual({ aliases: 'A <a@b.fr>\nc@b.fr', replyTo: 'r@b.fr', autoCc: 'x@b.fr, y@b.fr', autoBcc: '' });
    expect([shownColour('#12ab34'), shownColour('blue'), shownColour(undefined)]).toEqual(['#12ab34', '#2563eb', '#2563eb']);
  });
});
