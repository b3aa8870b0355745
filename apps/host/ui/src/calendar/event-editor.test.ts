import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { syntheticEvent } from '../dom';
import { createAppLocaleStore } from '../i18n';
import { createAgendaController } from './agenda-controller';
import { createEventEditor, type InvitationToSend } from './event-editor';
import { parseAttendees, readForm, reminderChoice, repeatChoice, timesFromValues, valuesFromEvent, type EventFormValues } from './event-form';
import { createEvent, parseEvents, type CalendarEvent } from './events';
import type { CalendarDateTime } from './ical';
import { createInvitationOperations, createInvitationSender, invitationObject } from './invitations';
import { createItemWriter } from './items';
import { readInvitation } from './itip';
import type { CalendarInfo, CalendarStore } from './store';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
const NOW = new Date(2026, 11, 19, 10, 0).getTime();
const ME = { accountId: 'acc', address: 'dr.martin@cabinet.invalid', name: 'Dr Martin' };

const at = (day: string, time: string | null): CalendarDateTime => {
  const [y, m, d] = day.split('-').map(Number) as [number, number, number];
  const [h, min] = (time ?? '00:00').split(':').map(Number) as [number, number];
  return { year: y, month: m, day: d, hour: h, minute: min, second: 0, dateOnly: time === null, utc: false, tzid: time === null ? null : 'Europe/Paris' };
};

// python3-icalendar reads every object written; libical too when its bindings are installed.
const ORACLE = String.raw`
import json, sys
from icalendar import Calendar
out = []
for text in json.loads(sys.stdin.read()):
    cal = Calendar.from_ical(text)
    evs = cal.walk("VEVENT")
    item = {"method": str(cal.get("METHOD")) if cal.get("METHOD") else None,
            "events": [{"uid": str(e.get("UID")), "rid": e.get("RECURRENCE-ID").to_ical().decode() if e.get("RECURRENCE-ID") else None,
                        "start": e.get("DTSTART").to_ical().decode(), "status": str(e.get("STATUS")) if e.get("STATUS") else None,
                        "exdate": [x.to_ical().decode() for x in (e.get("EXDATE") if isinstance(e.get("EXDATE"), list) else ([e.get("EXDATE")] if e.get("EXDATE") else []))],
                        "dtend": e.get("DTEND").to_ical().decode() if e.get("DTEND") else None,
                        "attendees": sorted(str(a) for a in (e.get("ATTENDEE") if isinstance(e.get("ATTENDEE"), list) else ([e.get("ATTENDEE")] if e.get("ATTENDEE") else [])))} for e in evs]}
    try:
        import gi
        gi.require_version("ICalGLib", "3.0")
        from gi.repository import ICalGLib
        c = ICalGLib.Component.new_from_string(text)
        item["libical"] = c is not None and c.count_components(ICalGLib.ComponentKind.VEVENT_COMPONENT)
    except ValueError:
        item["libical"] = "absent"
    out.append(item)
print(json.dumps(out))
`;
type Oracle = { method: string | null; libical: number | string; events: { uid: string; rid: string | null; start: string; status: string | null; exdate: string[]; dtend: string | null; attendees: string[] }[] };
const oracle = (texts: string[]): Oracle[] => {
  const read = JSON.parse(execFileSync('/usr/bin/python3', ['-c', ORACLE], { input: JSON.stringify(texts) }).toString()) as Oracle[];
  // libical finds the same events as python3-icalendar.
  for (const o of read) expect(o.libical).toBe(o.events.length);
  return read;
};

let n = 0;
function event(calendarId: string, summary: string, start: CalendarDateTime, end: CalendarDateTime, more: Partial<Parameters<typeof createEvent>[0]> = {}): CalendarEvent {
  n += 1;
  return { ...createEvent({ calendarId, uid: `e${n}@quillane`, summary, start, end, now: NOW, ...more }), id: `e${n}@quillane` };
}

/** A store over stored objects, as the agent keeps them: one object per UID, listed as records. */
function objectStore(calendars: CalendarInfo[], seed: Record<string, CalendarEvent[]>) {
  const objects = new Map<string, Map<string, string>>();
  for (const [id, list] of Object.entries(seed)) objects.set(id, new Map(list.map((e) => [e.uid, e.icalendar])));
  const written: string[] = [];
  let failWrites = false;
  const store: CalendarStore = {
    list: async () => calendars.map((c) => ({ ...c })),
    save: async () => undefined,
    remove: async () => undefined,
    events: async (id) =>
      [...(objects.get(id) ?? new Map<string, string>()).entries()].flatMap(([uid, text]) =>
        parseEvents(text, { calendarId: id }).map((e) => ({ ...e, id: e.recurrenceId ? `${uid}#${e.recurrenceId.day}` : uid }))),
    saveEvent: async (id, text) => {
      if (failWrites) throw new Error('agent arrêté');
      const uid = /^UID:(.*)$/m.exec(text)![1]!.trim();
      written.push(text);
      if (!objects.has(id)) objects.set(id, new Map());
      objects.get(id)!.set(uid, text);
    },
    deleteEvent: async (id, eventId) => void objects.get(id)?.delete(eventId.split('#')[0]!),
  };
  return { store, objects, written, failWrites: (v: boolean) => { failWrites = v; } };
}

const cal = (id: string, more: Partial<CalendarInfo> = {}): CalendarInfo => ({ id, displayName: id, color: null, caldavUrl: null, readOnly: false, visible: true, ...more });

async function setup(seed: Record<string, CalendarEvent[]>, calendars = [cal('a'), cal('b')]) {
  const s = objectStore(calendars, seed);
  const agenda = createAgendaController({ store: s.store, options: { read: async () => ({}), write: async () => undefined }, now: () => NOW, zones: () => ['UTC'] });
  await agenda.load();
  // The month shows every occurrence the tests open (30 November to 3 January).
  await agenda.actions['agenda.view']!({ getAttribute: (k: string) => (k === 'data-view' ? 'month' : null), closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false }, syntheticEvent());
  agenda.patch({ invitations: true });
  const sent: InvitationToSend[] = [];
  const raws: string[] = [];
  const writer = createItemWriter(async () => null, s.store, () => null);
  const sender = createInvitationSender({ identity: () => ME, texts: () => texts, now: () => NOW, sendRaw: async (_a, m) => void raws.push(m.raw) });
  const editor = createEventEditor({
    agenda, store: s.store, writer, now: () => NOW,
    invitations: { organizer: sender.organizer, send: async (inv) => { sent.push(inv); await sender.send(inv); } },
  });
  const ops = createInvitationOperations({ agenda, store: s.store, writer, identity: () => ME, now: () => NOW });
  const act = async (name: string, attrs: Record<string, string> = {}, fields: Record<string, string | boolean> = {}) => {
    // A submit comes from the form itself; a click inside it finds it as its closest form.
    const all: Record<string, string> = name === 'agendaEvent' ? { 'data-form': 'agendaEvent', ...attrs } : attrs;
    const el = { getAttribute: (k: string) => all[k] ?? null, closest: () => el, getFormFieldValue: (k: string) => fields[k], toggleAttribute: () => false };
    await { ...agenda.actions, ...editor.actions }[name]!(el, syntheticEvent());
  };
  return { ...s, agenda, editor, ops, sent, raws, act };
}

describe('event form', () => {
  it.each([
    [null, 'none'], ['FREQ=WEEKLY', 'weekly'], ['freq=daily', 'daily'], ['FREQ=WEEKLY;BYDAY=MO', 'keep'], ['FREQ=HOURLY', 'keep'],
  ])('rule %s reads as %s', (rule, want) => expect(repeatChoice(rule)).toBe(want));

  it.each([[[], 'none'], [[0], 'atTime'], [[15], 'm15'], [[1440], 'd1'], [[10], 'keep'], [[15, 5], 'keep']] as const)('reminders %j read as %s', (list, want) => {
    expect(reminderChoice(list)).toBe(want);
  });

  it('an all-day event from 3 to 5 June is stored with DTEND 6 June and shows 5 June', () => {
    const values: EventFormValues = { ...valuesFromEvent(event('a', 'x', at('2026-06-01', '09:00'), at('2026-06-01', '10:00')), 'UTC'), allDay: true, startDay: '2026-06-03', endDay: '2026-06-05' };
    const { start, end } = timesFromValues(values);
    expect([start.dateOnly, `${end.year}-${end.month}-${end.day}`]).toEqual([true, '2026-6-6']);
    const stored = event('a', 'Congrès', start, end);
    expect(stored.icalendar).toContain('DTEND;VALUE=DATE:20260606');
    expect(valuesFromEvent(stored, 'UTC')).toMatchObject({ allDay: true, startDay: '2026-06-03', endDay: '2026-06-05' });
  });

  it('a timed event reads in its own zone; empty or unknown typed choices keep the previous values', () => {
    const v = valuesFromEvent(event('a', 'Visio', at('2026-06-01', '09:00'), at('2026-06-01', '10:30')), 'UTC');
    expect([v.startTime, v.endTime, v.timeZone]).toEqual(['09:00', '10:30', 'Europe/Paris']);
    const read = readForm((name) => ({ summary: '', startTime: '', repeat: 'hourly', timeZone: 'Mars/Olympus', location: '', allDay: false } as Record<string, string | boolean>)[name], v);
    expect([read.summary, read.startTime, read.repeat, read.timeZone, read.location]).toEqual(['', '09:00', 'none', 'Europe/Paris', '']);
  });

  it.each([
    ['a@x.org, B@x.org; a@x.org\ndr.martin@cabinet.invalid', ['a@x.org', 'b@x.org']],
    [' , ;', []],
    ['a@x.org, pas une adresse', null],
  ])('attendees %j', (text, want) => expect(parseAttendees(text, ME.address)).toEqual(want));
});

describe('event editor', () => {
  const weekly = () => event('a', 'Staff', at('2026-12-14', '14:00'), at('2026-12-14', '15:00'), { rrule: 'FREQ=WEEKLY' });

  it('editing one occurrence of a weekly series writes the master and a new override only for that week', async () => {
    const series = weekly();
    const t = await setup({ a: [series] });
    await t.act('agenda.editEvent', { 'data-event-id': series.id, 'data-occurrence': `t:${Date.UTC(2026, 11, 21, 13)}` });
    expect(t.agenda.getModel().editor).toMatchObject({ scope: 'occurrence', series: true });
    await t.act('agendaEvent', {}, { summary: 'Staff déplacé', startTime: '16:00', endTime: '17:00' });
    expect(t.agenda.getModel().notice).toEqual({ kind: 'eventSaved' });
    const [o] = oracle([t.written.at(-1)!]);
    expect(o!.events.map((e) => [e.rid, e.start])).toEqual([[null, '20261214T140000'], ['20261221T140000', '20261221T160000']]);
  });

  it('switching the scope to the series changes every occurrence and keeps the overrides', async () => {
    const series = weekly();
    const t = await setup({ a: [series] });
    await t.act('agenda.editEvent', { 'data-event-id': series.id, 'data-occurrence': `t:${Date.UTC(2026, 11, 21, 13)}` });
    await t.act('agendaEvent', {}, { summary: 'Exception', startTime: '08:00', endTime: '09:00' });
    await t.act('agenda.editEvent', { 'data-event-id': series.id, 'data-occurrence': `t:${Date.UTC(2026, 11, 14, 13)}` });
    await t.act('agenda.scope', { 'data-scope': 'series' });
    expect(t.agenda.getModel().editor?.scope).toBe('series');
    await t.act('agendaEvent', {}, { startTime: '15:00', endTime: '16:00' });
    const [o] = oracle([t.written.at(-1)!]);
    expect(o!.events.map((e) => [e.rid, e.start])).toEqual([[null, '20261214T150000'], ['20261221T140000', '20261221T080000']]);
  });

  it('removing an attendee sends an update to the others and a cancellation to the removed one', async () => {
    const meeting = event('a', 'Comité', at('2026-12-22', '10:00'), at('2026-12-22', '11:00'), {
      organizer: { email: ME.address, name: 'Dr Martin', partstat: null },
      attendees: [{ email: 'a@x.org', name: 'A', partstat: 'ACCEPTED' }, { email: 'b@x.org', name: null, partstat: 'NEEDS-ACTION' }],
    });
    const t = await setup({ a: [meeting] });
    await t.act('agenda.editEvent', { 'data-event-id': meeting.id });
    await t.act('agendaEvent', {}, { attendees: 'a@x.org' });
    expect(t.sent.map((s) => [s.method, s.update, s.to])).toEqual([['REQUEST', true, ['a@x.org']], ['CANCEL', false, ['b@x.org']]]);
    const parsed = oracle(t.written.slice(-1))[0]!.events[0]!;
    expect(parsed.attendees).toEqual(['mailto:a@x.org']);
    // The mail bytes as a mail reader sees them: two parts, method=, METHOD on the second line.
    const READ = String.raw`
import email, json, sys
msg = email.message_from_string(sys.stdin.read())
parts = [p for p in msg.walk() if not p.is_multipart()]
cal = [p for p in parts if p.get_content_type() == "text/calendar"][0]
text = cal.get_payload(decode=True).decode("utf-8")
print(json.dumps({"types": [p.get_content_type() for p in parts], "method": cal.get_param("method"), "second": text.split("\r\n")[1], "subject": str(email.header.make_header(email.header.decode_header(msg["Subject"])))}))`;
    const read = (raw: string) => JSON.parse(execFileSync('/usr/bin/python3', ['-c', READ], { input: raw }).toString()) as Record<string, unknown>;
    expect(read(t.raws[0]!)).toEqual({ types: ['text/plain', 'text/calendar'], method: 'REQUEST', second: 'METHOD:REQUEST', subject: 'Mis à jour : Comité' });
    expect(read(t.raws[1]!)).toMatchObject({ method: 'CANCEL', second: 'METHOD:CANCEL', subject: 'Annulé : Comité' });
    const cancel = oracle([t.raws[1]!.length ? t.sent[1]!.icalendar : ''])[0]!;
    expect(cancel.events[0]!.status).toBe('CANCELLED');
  });

  it('deleting one occurrence writes an EXDATE; a failed write keeps the editor and changes nothing', async () => {
    const series = weekly();
    const t = await setup({ a: [series] });
    await t.act('agenda.editEvent', { 'data-event-id': series.id, 'data-occurrence': `t:${Date.UTC(2026, 11, 21, 13)}` });
    t.failWrites(true);
    await t.act('agenda.deleteEvent');
    await t.act('agenda.confirmDeleteEvent');
    expect([t.agenda.getModel().notice, Boolean(t.agenda.getModel().editor), t.written.length]).toEqual([{ kind: 'eventFailed' }, true, 0]);
    t.failWrites(false);
    await t.act('agenda.confirmDeleteEvent');
    expect(t.agenda.getModel().notice).toEqual({ kind: 'eventDeleted' });
    expect(oracle(t.written)[0]!.events[0]!.exdate).toEqual(['20261221T140000']);
  });

  it('a validation error writes nothing; an invalid link is refused', async () => {
    const t = await setup({ a: [] });
    await t.act('agenda.newEvent', { 'data-day': '2026-12-22', 'data-time': '23:00' });
    expect(t.agenda.getModel().editor?.values).toMatchObject({ startTime: '23:00', endTime: '23:59', calendarId: 'a' });
    await t.act('agendaEvent', {}, { summary: '  ' });
    expect(t.agenda.getModel().editor?.invalid).toBe(true);
    await t.act('agendaEvent', {}, { summary: 'Visite', url: 'javascript:alert(1)' });
    expect(t.agenda.getModel().editor?.urlInvalid).toBe(true);
    await t.act('agendaEvent', {}, { summary: 'Visite', url: '', attendees: 'x@y.org, nope' });
    expect(t.agenda.getModel().editor?.attendeesInvalid).toBe(true);
    expect(t.written).toEqual([]);
    await t.act('agendaEvent', {}, { summary: 'Visite', attendees: '' });
    expect(oracle(t.written)[0]!.events[0]!.uid).toMatch(/^event_[0-9a-f-]{36}@quillane$/);
  });

  it('dragging an occurrence two days later moves only it; with Control it opens a copy', async () => {
    const series = weekly();
    const t = await setup({ a: [series] });
    const key = `t:${Date.UTC(2026, 11, 14, 13)}`;
    await t.act('agenda.dropEvent', { 'data-event-id': series.id, 'data-occurrence': key, 'data-from-day': '2026-12-14', 'data-day': '2026-12-16', 'data-copy': 'false' });
    const o = oracle([t.written.at(-1)!])[0]!;
    expect(o.events.map((e) => [e.rid, e.start])).toEqual([[null, '20261214T140000'], ['20261214T140000', '20261216T140000']]);
    await t.act('agenda.dropEvent', { 'data-event-id': series.id, 'data-occurrence': `t:${Date.UTC(2026, 11, 21, 13)}`, 'data-from-day': '2026-12-21', 'data-day': '2026-12-22', 'data-copy': 'true' });
    expect(t.agenda.getModel().editor).toMatchObject({ values: { startDay: '2026-12-22', repeat: 'none', attendees: '' } });
    expect(t.agenda.getModel().editor?.eventId).toBeUndefined();
  });

  it('moving an event to another calendar writes it there and deletes the old one', async () => {
    const single = event('a', 'Garde', at('2026-12-23', '08:00'), at('2026-12-23', '09:00'));
    const t = await setup({ a: [single] });
    await t.act('agenda.editEvent', { 'data-event-id': single.id });
    await t.act('agendaEvent', {}, { calendarId: 'b' });
    expect([t.objects.get('a')!.has(single.uid), t.objects.get('b')!.has(single.uid)]).toEqual([false, true]);
  });
});

describe('received invitations and replies', () => {
  const invite = (organizer: string, sequence: number, uid = 'inv-1@ext') =>
    ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//x//y//FR', 'METHOD:REQUEST', 'BEGIN:VEVENT', `UID:${uid}`, 'DTSTAMP:20261201T000000Z', 'DTSTART:20261228T090000Z', 'DTEND:20261228T100000Z',
      'SUMMARY:Réunion', `SEQUENCE:${sequence}`, `ORGANIZER:mailto:${organizer}`, `ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:${ME.address}`, 'END:VEVENT',
      'BEGIN:VEVENT', 'UID:other@ext', 'DTSTAMP:20261201T000000Z', 'DTSTART:20261229T090000Z', 'SUMMARY:Passager clandestin', 'END:VEVENT', 'END:VCALENDAR', ''].join('\r\n');

  it('keeps only its own UID without METHOD; a known UID is replaced only by its organiser, not older', async () => {
    expect(invitationObject(invite('boss@x.org', 1), 'inv-1@ext')).not.toMatch(/METHOD|other@ext/);
    const mine = event('a', 'Mon rendez-vous', at('2026-12-28', '09:00'), at('2026-12-28', '10:00'));
    const t = await setup({ a: [mine] });
    expect(await t.ops.saveInvitation(invite('boss@x.org', 0, mine.uid))).toBe(false);
    expect(t.written).toEqual([]);
    expect(await t.ops.saveInvitation(invite('boss@x.org', 2))).toBe(true);
    expect(await t.ops.saveInvitation(invite('evil@x.org', 5))).toBe(false);
    expect(await t.ops.saveInvitation(invite('boss@x.org', 1))).toBe(false);
    expect(await t.ops.saveInvitation(invite('boss@x.org', 3))).toBe(true);
    expect(t.written.length).toBe(2);
    expect(oracle(t.written).map((o) => [o.method, o.events.length])).toEqual([[null, 1], [null, 1]]);
  });

  it.each([
    ['a REPLY of sequence 1 for an event at 2 is outdated', { seq: 1 }, 'outdated'],
    ['the sender must be the replying attendee', { from: 'c@x.org' }, 'sender-mismatch'],
    ['an unknown attendee', { attendee: 'c@x.org', from: 'c@x.org' }, 'unknown-attendee'],
    ['a DMARC failure refuses it', { dmarc: 'fail' }, 'untrusted-sender'],
    ['another organiser named in the reply', { organizer: 'evil@x.org' }, 'organizer-mismatch'],
    ['not a reply', { method: 'REQUEST' }, 'not-a-reply'],
  ])('%s', async (_what, o: { seq?: number; from?: string; attendee?: string; dmarc?: string; organizer?: string; method?: string }, reason) => {
    const meeting = event('a', 'Comité', at('2026-12-22', '10:00'), at('2026-12-22', '11:00'), {
      sequence: 2, organizer: { email: ME.address, name: null, partstat: null }, attendees: [{ email: 'a@x.org', name: null, partstat: 'NEEDS-ACTION' }],
    });
    const t = await setup({ a: [meeting] });
    const reply = readInvitation(['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:x', `METHOD:${o.method ?? 'REPLY'}`, 'BEGIN:VEVENT', `UID:${meeting.uid}`, `SEQUENCE:${o.seq ?? 2}`, 'DTSTAMP:20261201T000000Z',
      `ORGANIZER:mailto:${o.organizer ?? ME.address}`, `ATTENDEE;PARTSTAT=ACCEPTED:mailto:${o.attendee ?? 'a@x.org'}`, 'END:VEVENT', 'END:VCALENDAR', ''].join('\r\n'))!;
    const headerBlock = o.dmarc ? `Authentication-Results: mx.cabinet.invalid; spf=pass smtp.mailfrom=x.org; dmarc=${o.dmarc} header.from=x.org\r\nFrom: a@x.org\r\n` : undefined;
    expect(await t.ops.applyInvitationReply(reply, o.from ?? 'a@x.org', headerBlock ? { headerBlock } : {})).toEqual({ applied: false, reason });
    expect(t.written).toEqual([]);
  });

  it('an accepted reply updates the attendee without raising the sequence', async () => {
    const meeting = event('a', 'Comité', at('2026-12-22', '10:00'), at('2026-12-22', '11:00'), {
      sequence: 2, organizer: { email: ME.address, name: null, partstat: null }, attendees: [{ email: 'a@x.org', name: null, partstat: 'NEEDS-ACTION' }],
    });
    const t = await setup({ a: [meeting] });
    const reply = readInvitation(['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:x', 'METHOD:REPLY', 'BEGIN:VEVENT', `UID:${meeting.uid}`, 'SEQUENCE:2', 'DTSTAMP:20261201T000000Z',
      'ATTENDEE;PARTSTAT=ACCEPTED;CN=Alice:mailto:a@x.org', 'END:VEVENT', 'END:VCALENDAR', ''].join('\r\n'))!;
    const r = await t.ops.applyInvitationReply(reply, 'A@x.org');
    expect(r).toMatchObject({ applied: true, attendee: 'a@x.org', response: 'ACCEPTED' });
    const stored = parseEvents(t.written[0]!, { calendarId: 'a' })[0]!;
    expect([stored.sequence, stored.attendees]).toEqual([2, [{ email: 'a@x.org', name: 'Alice', partstat: 'ACCEPTED' }]]);
    expect(await t.ops.applyInvitationReply(reply, 'a@x.org')).toEqual({ applied: false, reason: 'already-applied' });
  });
});
