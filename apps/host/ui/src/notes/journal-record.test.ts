import { execFileSync } from 'node:child_process';
import { describe, expect, test } from 'vitest';
import { createJournal, JOURNAL_MESSAGES, modifyJournal, notePreview, parseJournals, sortNotes, type JournalRecord } from './journal-record';

const NOW = Date.UTC(2026, 2, 27, 8);
const day = (y: number, m: number, d: number) => ({ year: y, month: m, day: d, hour: 0, minute: 0, second: 0, dateOnly: true, utc: false, tzid: null });
function note(uid: string, lines: string[]): JournalRecord {
  const text = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'BEGIN:VJOURNAL', `UID:${uid}`, ...lines, 'END:VJOURNAL', 'END:VCALENDAR', ''].join('\r\n');
  return parseJournals(text, { calendarId: 'n' })[0]!;
}

describe('writing notes', () => {
  test('a title without body has a SUMMARY and no DESCRIPTION; clearing the title then is refused', () => {
    const n = createJournal({ calendarId: 'n', uid: 'note_1@quillane', summary: ' Idée ', description: '  ', now: NOW });
    expect(n.icalendar).toContain('SUMMARY:Idée');
    expect(n.icalendar).not.toContain('DESCRIPTION');
    expect(() => modifyJournal(n, { summary: '' }, NOW)).toThrow(JOURNAL_MESSAGES.emptyChange);
  });

  test.each([
    ['no UID', { uid: ' ', summary: 'A' }, JOURNAL_MESSAGES.uidRequired],
    ['neither title nor body', { uid: 'u', summary: ' ', description: '\n' }, JOURNAL_MESSAGES.emptyNew],
  ])('a new note with %s is refused', (_name, over, message) => {
    expect(() => createJournal({ calendarId: 'n', now: NOW, ...over })).toThrow(message);
  });

  test('changing only the body keeps the DTSTART and what the page does not know', () => {
    const n = note('u', ['SUMMARY:Compte rendu', 'DTSTART;VALUE=DATE:20260301', 'X-AUTRE:garde', 'SEQUENCE:4']);
    const changed = modifyJournal(n, { description: 'Corps neuf' }, NOW);
    expect(changed.icalendar).toContain('DTSTART;VALUE=DATE:20260301');
    expect(changed.icalendar).toContain('X-AUTRE:garde');
    expect([changed.description, changed.sequence]).toEqual(['Corps neuf', 5]);
  });

  test('an object without its own UID is refused', () => {
    expect(() => modifyJournal({ ...note('u', ['SUMMARY:A']), uid: 'autre' }, { summary: 'B' }, NOW)).toThrow(JOURNAL_MESSAGES.noOwnUid);
  });

  test('python3-icalendar reads what is written', () => {
    const made = createJournal({ calendarId: 'n', uid: 'note_2@quillane', summary: 'Réunion, équipe; soins', description: 'Ligne 1\nLigne 2', start: day(2026, 3, 27), categories: ['Équipe'], now: NOW });
    const changed = modifyJournal(made, { summary: 'Réunion', start: null }, NOW);
    const reader = `
import json, sys
from icalendar import Calendar
out = []
for text in json.load(sys.stdin):
    c = Calendar.from_ical(text).walk('VJOURNAL')[0]
    d = c.get('DTSTART')
    out.append([str(c.get('UID')), str(c.get('SUMMARY')), str(c.get('DESCRIPTION')), d.to_ical().decode() if d else None])
print(json.dumps(out))
`;
    const out = JSON.parse(execFileSync('/usr/bin/python3', ['-c', reader], { input: JSON.stringify([made.icalendar, changed.icalendar]) }).toString());
    expect(out).toEqual([
      ['note_2@quillane', 'Réunion, équipe; soins', 'Ligne 1\nLigne 2', '20260327'],
      ['note_2@quillane', 'Réunion', 'Ligne 1\nLigne 2', null],
    ]);
  });
});

test('notes sort by date, most recent first, then undated by title with empty titles last', () => {
  const notes = [
    note('sans-titre', ['DESCRIPTION:corps']),
    note('b', ['SUMMARY:Bilan 10']),
    note('a', ['SUMMARY:bilan 9']),
    note('ancienne', ['SUMMARY:Z', 'DTSTART;VALUE=DATE:20250101']),
    note('recente', ['SUMMARY:Y', 'DTSTART:20260301T100000Z']),
  ];
  expect(sortNotes(notes, 'fr').map((n) => n.uid)).toEqual(['recente', 'ancienne', 'a', 'b', 'sans-titre']);
});

test('previews collapse white space and stop at 140 characters', () => {
  expect(notePreview(' Un\n\n  deux\tTrois ')).toBe('Un deux Trois');
  expect(notePreview('é'.repeat(150))).toBe(`${'é'.repeat(140)}…`);
  expect(notePreview(null)).toBe('');
});
