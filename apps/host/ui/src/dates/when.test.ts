import { describe, expect, it } from 'vitest';
import { dateOfMessage, eventValuesFromMessage, findMeetingLink } from './meeting';
import { parseWhen } from './when';

// Thursday 6 March 2025, mid-morning.
const NOW = new Date(2025, 2, 6, 10, 0);

describe('parseWhen', () => {
  const cases: [string, string, Record<string, string>][] = [
    ['fr', 'Réunion demain de 10 à 11h30', { startDay: '2025-03-07', endDay: '2025-03-07', startTime: '10:00', endTime: '11:30' }],
    ['fr', 'On se voit le 3 mars à 14h ?', { startDay: '2026-03-03', endDay: '2026-03-03', startTime: '14:00', endTime: '14:30' }],
    ['fr', 'de 22h à 1h', { startTime: '22:00', endTime: '22:30' }],
    ['fr', 'le 31 avril', {}],
    ['fr', 'Rendez-vous le 12/04/2025 - 9h-10h', { startDay: '2025-04-12', endDay: '2025-04-12', startTime: '09:00', endTime: '10:00' }],
    ['fr', 'Vendredi midi', { startDay: '2025-03-07', endDay: '2025-03-07', startTime: '12:00', endTime: '12:30' }],
    ['fr', 'après-demain', { startDay: '2025-03-08', endDay: '2025-03-08' }],
    ['en', 'Call on March 21st, 2025 at 3:30 pm', { startDay: '2025-03-21', endDay: '2025-03-21', startTime: '15:30', endTime: '16:00' }],
    ['en', 'Meet 2025-03-10 from 11pm', { startDay: '2025-03-10', endDay: '2025-03-10', startTime: '23:00', endTime: '23:30' }],
    ['en', 'tomorrow 3-4pm', { startDay: '2025-03-07', endDay: '2025-03-07', startTime: '15:00', endTime: '16:00' }],
    ['en', 'Monday 9:00 and 10:00', { startDay: '2025-03-10', endDay: '2025-03-10', startTime: '09:00', endTime: '09:30' }],
    ['de', 'Treffen am 5. Mai um 14:00', { startDay: '2025-05-05', endDay: '2025-05-05', startTime: '14:00', endTime: '14:30' }],
    ['en', 'nothing here', {}],
  ];
  it.each(cases)('%s: %s', (locale, text, expected) => {
    expect(parseWhen(text, locale, NOW)).toEqual(expected);
  });

  it('moves the end day after midnight and takes a bare day only when asked', () => {
    expect(parseWhen('2025-03-10 23:45', 'en', NOW)).toEqual({ startDay: '2025-03-10', endDay: '2025-03-11', startTime: '23:45', endTime: '00:15' });
    expect(parseWhen('avant le 4', 'fr', NOW)).toEqual({});
    expect(parseWhen('avant le 4', 'fr', NOW, { bareDayOfMonth: true })).toEqual({ startDay: '2025-04-04', endDay: '2025-04-04' });
  });
});

describe('messages', () => {
  it('takes the date of the first unquoted line and the first meeting link', () => {
    const body = [
      '> Le 2 avril 2025, Ann a écrit :',
      'ok',
      'Parfait pour le 9 avril à 15h.',
      'Zoom : https://acme.zoom.us/j/123456?pwd=x',
      'Teams : https://teams.microsoft.com/l/meetup-join/19%3ameeting',
    ].join('\n');
    expect(dateOfMessage('Point projet', body, 'fr', NOW)).toEqual({
      when: { startDay: '2025-04-09', endDay: '2025-04-09', startTime: '15:00', endTime: '15:30' },
      joinUrl: 'https://acme.zoom.us/j/123456?pwd=x',
      service: 'Zoom',
    });
  });

  it('recognises the services and ignores other links', () => {
    const cases: [string, string | null][] = [
      ['https://meet.google.com/abc-defg-hij', 'Google Meet'],
      ['https://teams.microsoft.com/meet/123', 'Microsoft Teams'],
      ['https://meet.jit.si/MaSalle', 'Jitsi'],
      ['https://webconf.numerique.gouv.fr/abc', 'webconf.numerique.gouv.fr'],
      ['https://whereby.com/room', 'Whereby'],
      ['https://acme.webex.com/meet/jdoe', 'Webex'],
      ['https://zoom.us/pricing', null],
      ['http://meet.google.com/abc-defg-hij', null],
    ];
    for (const [url, service] of cases) expect(findMeetingLink(`voir ${url}.`)?.service ?? null, url).toBe(service);
  });

  it('builds event values for the editor', () => {
    const v = eventValuesFromMessage(
      { subject: ' Revue demain 10h ', from: 'Ann', date: '2025-03-06T09:00:00Z', text: 'https://meet.jit.si/Revue', categories: ['Travail', 'Projet'] },
      'fr',
      (key, p) => `${key}|${p.from}`,
    );
    expect(v).toMatchObject({ summary: 'Revue demain 10h', startDay: '2025-03-07', startTime: '10:00', location: 'Jitsi', url: 'https://meet.jit.si/Revue', categories: 'Travail, Projet' });
    expect(v.description).toBe('tasks.fromMessage.description|Ann\n\nhttps://meet.jit.si/Revue');
  });
});
