import { execFileSync } from 'node:child_process';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSync } from 'esbuild';
import { describe, expect, it } from 'vitest';
import { createEvent } from './events';
import type { CalendarEvent, NewEventValues } from './events';
import { parseDateTimeText } from './ical';
import type { CalendarDateTime } from './ical';
import { busyTime, dueEventReminders, dueTaskReminders, findSlots, searchEvents } from './queries';
import type { ReminderTask } from './queries';
import { ReminderScheduler } from './scheduler';

const NOW = Date.UTC(2025, 5, 1, 12);

function dt(text: string, tzid: string | null = null): CalendarDateTime {
  const v = parseDateTimeText(text, false, tzid);
  if (!v) throw new Error(text);
  return v;
}

// Bundles the named modules with a script and runs it in Node with the device zone set.
function runInZone(zone: string, script: string, imports: Record<string, string>): string {
  const here = dirname(fileURLToPath(import.meta.url));
  const head = Object.entries(imports).map(([name, path]) => `import { ${name} } from '${path}';`).join('\n');
  const bundle = buildSync({
    stdin: { contents: `${head}\n${script}`, resolveDir: here, loader: 'ts' },
    bundle: true,
    write: false,
    format: 'esm',
    platform: 'node',
  });
  const code = bundle.outputFiles[0]?.text ?? '';
  return execFileSync(process.execPath, ['--input-type=module', '-e', code], { env: { ...process.env, TZ: zone } }).toString();
}

let n = 0;
function ev(start: string, end: string | null, more: Partial<NewEventValues> = {}): CalendarEvent {
  return createEvent({ calendarId: 'c', uid: `u${n++}`, summary: 'Point', start: dt(start), end: end ? dt(end) : null, now: NOW, ...more });
}

describe('busy time and slots', () => {
  it('merges touching intervals and keeps BUSY over tentative', () => {
    const events = [
      ev('20250602T100000Z', '20250602T110000Z', { status: 'TENTATIVE' }),
      ev('20250602T110000Z', '20250602T120000Z'),
      ev('20250602T130000Z', '20250602T140000Z', { transparency: 'TRANSPARENT' }),
    ];
    expect(busyTime(events, { from: Date.UTC(2025, 5, 2), to: Date.UTC(2025, 5, 3) })).toEqual([
      { start: Date.UTC(2025, 5, 2, 10), end: Date.UTC(2025, 5, 2, 12), type: 'BUSY' },
    ]);
  });

  // The device zone matters here, so the check runs in a Node process of its own set to Paris.
  it('keeps slots and floating occurrences on the wall clock across a daylight-saving change', () => {
    const check = `
      const from = new Date(2025, 2, 29).getTime(), to = new Date(2025, 3, 1).getTime();
      const slots = findSlots({ durationMinutes: 60, stepMinutes: 60, dayStartMinutes: 540, dayEndMinutes: 600, from, to,
        participants: [{ email: 'a@x.org', status: 'ok', busy: [{ start: new Date(2025, 2, 30, 9).getTime(), end: new Date(2025, 2, 30, 9, 1).getTime() }] }] });
      const e = createEvent({ calendarId: 'c', uid: 'f', summary: 'S', rrule: 'FREQ=DAILY;COUNT=3', now: 0,
        start: { year: 2025, month: 3, day: 29, hour: 9, minute: 0, second: 0, dateOnly: false, utc: false, tzid: null } });
      const occ = expandEvent(e, { from, to: to + 86400000 });
      console.log(JSON.stringify({ slots: slots.map((s) => [new Date(s.start).getHours(), s.free]), occ: occ.map((o) => new Date(o.start).getHours()) }));`;
    const out = runInZone('Europe/Paris', check, { findSlots: './queries', createEvent: './events', expandEvent: './recurrence' });
    expect(JSON.parse(out)).toEqual({ slots: [[9, true], [9, false], [9, true]], occ: [9, 9, 9] });
  });
});

describe('reminders', () => {
  it('falls due for a series occurrence and for an all-day event at local midnight', () => {
    const weekly = ev('20250526T120500Z', null, { rrule: 'FREQ=WEEKLY', reminders: [5] });
    const day = createEvent({ calendarId: 'c', uid: 'day', summary: 'Fête', start: dt('20250601'), reminders: [0], now: NOW });
    const midnight = new Date(2025, 5, 1).getTime();
    const due = dueEventReminders([weekly, day], { now: NOW, after: midnight - 1, maxLateMs: 86400000 });
    expect(due.map((d) => [d.uid, d.dueAt])).toEqual([['day', midnight]]);
    const next = dueEventReminders([weekly], { now: Date.UTC(2025, 5, 2, 12, 1), after: Date.UTC(2025, 5, 2, 11, 59) });
    expect(next.map((d) => [d.minutesBefore, d.dueAt])).toEqual([[5, Date.UTC(2025, 5, 2, 12, 0)]]);
  });

  const task = (over: Partial<ReminderTask>): ReminderTask => ({
    id: 't', calendarId: 'c', uid: 't@x', summary: 'Rendre le rapport', status: 'NEEDS-ACTION', due: null, reminders: [], reminderTimes: [], ...over,
  });
  const minute = 60000;
  it.each<[string, Partial<ReminderTask>, [number, number, boolean][]]>([
    ['a relative reminder before a timed due', { due: dt('20250601T121000Z'), reminders: [15, 5] }, [[5, NOW + 5 * minute, false]]],
    ['an absolute reminder before the due', { due: dt('20250601T130000Z'), reminderTimes: [dt('20250601T120300Z')] }, [[57, NOW + 3 * minute, false]]],
    ['an absolute reminder without due', { reminderTimes: [dt('20250601T120300Z')] }, [[0, NOW + 3 * minute, false]]],
    ['a completed task', { status: 'completed', due: dt('20250601T121000Z'), reminders: [5] }, []],
    ['a cancelled task', { status: 'CANCELLED', reminderTimes: [dt('20250601T120300Z')] }, []],
    ['a reminder outside the window', { due: dt('20250601T140000Z'), reminders: [5] }, []],
  ])('task reminders: %s', (_what, over, expected) => {
    const due = dueTaskReminders([task(over)], { now: NOW + 10 * minute, after: NOW });
    expect(due.map((d) => [d.minutesBefore, d.dueAt, d.allDay])).toEqual(expected);
  });

  it('task reminders of a date-only due are anchored at local midnight', () => {
    const midnight = new Date(2025, 5, 2).getTime();
    const due = dueTaskReminders([task({ due: dt('20250602'), reminders: [60] })], { now: midnight, after: midnight - 2 * 3600000, maxLateMs: 86400000 });
    expect(due).toEqual([{ taskId: 't', calendarId: 'c', uid: 't@x', summary: 'Rendre le rapport', due: Date.UTC(2025, 5, 2), allDay: true, minutesBefore: 60, dueAt: midnight - 3600000 }]);
  });

  it('notifies nothing on the first run, then what fell due since, once', async () => {
    let now = NOW;
    let stored: string | null = null;
    const got: string[] = [];
    let listings = 0;
    const s = new ReminderScheduler({
      listEvents: async () => {
        listings++;
        return [ev('20250601T121000Z', null, { reminders: [5] })];
      },
      eventsRevision: async () => 'r1',
      listTasks: async () => [],
      notifiedUntil: async () => stored,
      setNotifiedUntil: async (iso) => void (stored = iso),
      onEvents: (due) => got.push(...due.map((d) => String(d.dueAt))),
      onTasks: () => undefined,
      now: () => now,
    });
    await s.runDue();
    expect(got).toEqual([]);
    now = NOW + 6 * 60000;
    await s.runDue();
    await s.runDue();
    expect(got).toEqual([String(NOW + 5 * 60000)]);
    expect(stored).toBe(new Date(now).toISOString());
    expect(listings).toBe(1);
  });
});

describe('search', () => {
  it('returns the occurrences nearest to now when there are too many', () => {
    const daily = ev('20250101T090000Z', null, { rrule: 'FREQ=DAILY;COUNT=500', summary: 'Café équipe' });
    const r = searchEvents([daily, ev('20250601T100000Z', null)], 'CAFE', { range: { from: Date.UTC(2024, 0, 1), to: Date.UTC(2027, 0, 1) }, now: NOW });
    expect(r.total).toBe(500);
    expect(r.truncated).toBe(true);
    expect(r.occurrences).toHaveLength(200);
    const starts = r.occurrences.map((o) => o.start);
    expect(starts).toEqual([...starts].sort((a, b) => a - b));
    expect(Math.abs((starts[0] ?? 0) - NOW)).toBeLessThan(101 * 86400000);
    expect(searchEvents([daily], '   ', { range: { from: 0, to: 1 }, now: NOW }).total).toBe(0);
  });
});
