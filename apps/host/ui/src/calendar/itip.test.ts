import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { createEvent } from './events';
import { parseDateTimeText } from './ical';
import type { CalendarDateTime } from './ical';
import { buildImipMail, buildReplyCalendar, canAnswer, ownAnswer, readInvitation } from './itip';

const NOW = Date.UTC(2025, 5, 1, 8);
const dt = (t: string, z: string | null = null) => parseDateTimeText(t, false, z) as CalendarDateTime;

// Python's email parser and python3-icalendar read the mail: answering the calendar part's
// content type and METHOD, and the reply's attendee status.
const READ_MAIL = String.raw`
import json, sys, email
from icalendar import Calendar
msg = email.message_from_string(sys.stdin.read())
cal_part = [p for p in msg.walk() if p.get_content_type() == "text/calendar"][0]
cal = Calendar.from_ical(cal_part.get_payload(decode=True).decode("utf-8"))
ev = cal.walk("VEVENT")[0]
att = ev.get("ATTENDEE")
print(json.dumps({"to": msg["To"], "subject": str(email.header.make_header(email.header.decode_header(msg["Subject"]))),
  "method": str(cal.get("METHOD")), "ctype": cal_part.get("Content-Type"), "uid": str(ev.get("UID")),
  "partstat": att.params.get("PARTSTAT") if att is not None and not isinstance(att, list) else None,
  "text": [p for p in msg.walk() if p.get_content_type() == "text/plain"][0].get_payload(decode=True).decode("utf-8")}))
`;

const readMail = (raw: string) => JSON.parse(execFileSync('/usr/bin/python3', ['-c', READ_MAIL], { input: raw }).toString()) as Record<string, string | null>;

describe('invitations', () => {
  const event = createEvent({
    calendarId: 'c', uid: 'inv@quillane', summary: 'Comité', start: dt('20250610T140000', 'Europe/Paris'), end: dt('20250610T150000', 'Europe/Paris'),
    organizer: { email: 'boss@example.org', name: 'Boss', partstat: null },
    attendees: [{ email: 'me@example.org', name: null, partstat: 'NEEDS-ACTION' }, { email: 'b@example.org', name: null, partstat: null }],
    sequence: 2, now: NOW,
  });

  it('sends a REQUEST that a mail parser and python3-icalendar read', () => {
    const mail = buildImipMail({
      method: 'REQUEST', icalendar: event.icalendar, from: 'Boss@Example.org', to: ['me@example.org', 'ME@example.org', 'boss@example.org', 'bad'],
      subject: 'Invitation : Comité', body: 'Boss vous invite à « Comité ».', now: NOW,
    });
    expect(mail.to).toEqual(['me@example.org']);
    expect(readMail(mail.raw)).toMatchObject({
      to: 'me@example.org', subject: 'Invitation : Comité', method: 'REQUEST', ctype: 'text/calendar; charset=utf-8; method=REQUEST',
      uid: 'inv@quillane', text: 'Boss vous invite à « Comité ».',
    });
    expect(() => buildImipMail({ method: 'REQUEST', icalendar: event.icalendar, from: 'boss@example.org', to: ['boss@example.org'], subject: 's', body: 'b', now: NOW }))
      .toThrow('Aucun participant valide : aucune invitation n’a été envoyée.');
  });

  it('answers a received REQUEST with a REPLY', () => {
    const received = readInvitation(event.icalendar.replace('VERSION:2.0', 'VERSION:2.0\r\nMETHOD:REQUEST'));
    expect(received).toMatchObject({ method: 'REQUEST', uid: 'inv@quillane', sequence: 2, summary: 'Comité' });
    if (!received) return;
    expect(ownAnswer(received, 'ME@example.org')).toBe('NEEDS-ACTION');
    expect(canAnswer(received, 'me@example.org')).toBe(true);
    expect(canAnswer(received, 'boss@example.org')).toBe(false);
    const reply = buildReplyCalendar(received, 'ACCEPTED', { address: 'Me@example.org', name: 'Moi "Même"' }, NOW);
    const mail = buildImipMail({ method: 'REPLY', icalendar: reply, from: 'me@example.org', to: ['boss@example.org'], subject: 'Accepté : Comité', body: 'ok', inReplyTo: '<x@y>', now: NOW });
    expect(readMail(mail.raw)).toMatchObject({ method: 'REPLY', partstat: 'ACCEPTED', uid: 'inv@quillane' });
    expect(reply).toContain('ORGANIZER;CN=Boss:mailto:boss@example.org');
    expect(reply).toContain('ATTENDEE;PARTSTAT=ACCEPTED;CN="Moi Même":mailto:me@example.org');
  });
});
