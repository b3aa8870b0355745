// Calendar expansion and parsing beside ical.js and rrule on the same input, in the same run:
// `node bench/calendar/run.mjs [--quick] [--before REV]`. Prints figures; asserts nothing about
// speed, only that the libraries agree on the occurrences (their count and starts) and the events.
// With --before, the calendar code as it stood at the git revision REV expands beside today's.
import { build } from 'esbuild';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import ICAL from 'ical.js';
import rrulePkg from 'rrule';

const { RRule } = rrulePkg;
// rrule answers a TZID series with true instants only when the process itself runs in UTC.
process.env.TZ = 'UTC';
const quick = process.argv.includes('--quick');
const cache = fileURLToPath(new URL('../../node_modules/.cache', import.meta.url));
mkdirSync(cache, { recursive: true });
const dir = mkdtempSync(join(cache, 'ql-bench-calendar-'));
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
const bundle = async (calendarDir, outfile) => {
  await build({
    stdin: { contents: "export { parseEvents } from './events'; export { expandEvent } from './recurrence';", resolveDir: calendarDir, loader: 'ts' },
    bundle: true, platform: 'node', format: 'esm', outfile, logLevel: 'silent',
  });
  return import(pathToFileURL(outfile).href);
};
const { parseEvents, expandEvent } = await bundle(fileURLToPath(new URL('../../apps/host/ui/src/calendar/', import.meta.url)), join(dir, 'calendar.mjs'));
const beforeAt = process.argv.indexOf('--before');
let before = null;
if (beforeAt > 0) {
  // The older tree is unpacked beside the bundle; its records are its own (parsed by its code).
  const root = fileURLToPath(new URL('../..', import.meta.url));
  const archive = execFileSync('git', ['-C', root, 'archive', process.argv[beforeAt + 1], 'apps/host/ui/src'], { maxBuffer: 1 << 28 });
  mkdirSync(join(dir, 'before'));
  execFileSync('tar', ['-x', '-C', join(dir, 'before')], { input: archive });
  before = await bundle(join(dir, 'before/apps/host/ui/src/calendar'), join(dir, 'calendar-before.mjs'));
}

const RULES = [
  'FREQ=DAILY', 'FREQ=DAILY;INTERVAL=2', 'FREQ=WEEKLY;BYDAY=MO,WE,FR', 'FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH',
  'FREQ=MONTHLY;BYMONTHDAY=1,15', 'FREQ=MONTHLY;BYDAY=-1FR', 'FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1',
  'FREQ=YEARLY;BYMONTH=3,6,9,12;BYDAY=1MO', 'FREQ=WEEKLY', 'FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR',
];
const pad = (n) => String(n).padStart(2, '0');
const stamp = (y, m, d, h) => `${y}${pad(m)}${pad(d)}T${pad(h)}0000Z`;

function vevent(i, rule) {
  const lines = [
    'BEGIN:VEVENT', `UID:ev-${i}@bench`, 'DTSTAMP:20250101T000000Z',
    `DTSTART:${stamp(2024 + (i % 2), 1 + (i % 12), 1 + (i % 28), 8 + (i % 10))}`,
    `DTEND:${stamp(2024 + (i % 2), 1 + (i % 12), 1 + (i % 28), 9 + (i % 10))}`,
    `SUMMARY:Évènement numéro ${i}, avec une description assez longue pour être pliée sur plusieurs lignes`,
    `DESCRIPTION:${'Texte; avec\\, des caractères échappés. '.repeat(3)}`,
    'LOCATION:Salle 1', `ATTENDEE;CN="Personne ${i}";PARTSTAT=ACCEPTED:mailto:p${i}@example.org`,
  ];
  if (rule) lines.push(`RRULE:${rule}`);
  lines.push('BEGIN:VALARM', 'ACTION:DISPLAY', 'DESCRIPTION:Rappel', 'TRIGGER:-PT15M', 'END:VALARM', 'END:VEVENT');
  return lines;
}

const calendar = (events) => ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//bench//EN', ...events.flat(), 'END:VCALENDAR', ''].join('\r\n');

function best(rounds, fn) {
  let min = Infinity;
  let result;
  for (let r = 0; r < rounds; r++) {
    const t = performance.now();
    result = fn();
    min = Math.min(min, performance.now() - t);
  }
  return { ms: min, result };
}

// The sides take turns, round after round (the order reversed every other round), so that each
// sees the same load; the best round of each counts.
// The first round of each is kept too: it is the one that fills the caches.
function alternated(rounds, sides) {
  const names = Object.keys(sides);
  const out = Object.fromEntries(names.map((name) => [name, { ms: Infinity }]));
  for (let r = 0; r < rounds; r++) {
    for (const name of r % 2 ? [...names].reverse() : names) {
      const one = best(1, sides[name]);
      if (one.ms < out[name].ms) out[name] = { ...one, first: out[name].first ?? one.ms };
      else out[name].first ??= one.ms;
    }
  }
  return out;
}

const seriesCount = quick ? 50 : 1000;
const years = quick ? 2 : 10;
const from = Date.UTC(2025, 0, 1);
const to = Date.UTC(2025 + years, 0, 1);
const seriesText = calendar(Array.from({ length: seriesCount }, (_, i) => vevent(i, RULES[i % RULES.length])));
const ours = parseEvents(seriesText, { calendarId: 'bench' });
const icalEvents = new ICAL.Component(ICAL.parse(seriesText)).getAllSubcomponents('vevent').map((v) => new ICAL.Event(v));
// rrule keeps the answers of earlier calls; a fresh rule object without that cache is built for
// every round so that each round does the work.
const rruleTexts = ours.map((e) => `DTSTART:${stamp(e.start.year, e.start.month, e.start.day, e.start.hour)}\nRRULE:${e.rrule}`);
const rounds = quick ? 1 : 2;

// Each side counts its occurrences and adds up their starts in whole minutes (exact in a double),
// so that ours and rrule are checked to give the same instants, not only as many.
const tally = (instants) => instants.reduce((t, ms) => ({ count: t.count + 1, minutes: t.minutes + Math.round(ms / 60000) }), { count: 0, minutes: 0 });
const oursBefore = before?.parseEvents(seriesText, { calendarId: 'bench' });
const expansion = alternated(rounds, {
  quillane: () => tally(ours.flatMap((e) => expandEvent(e, { from, to }, { maxOccurrences: 1e6 }).map((o) => o.start))),
  ...(before ? { 'quillane before': () => tally(oursBefore.flatMap((e) => before.expandEvent(e, { from, to }, { maxOccurrences: 1e6 }).map((o) => o.start))) } : {}),
  'ical.js': () => {
    const starts = [];
    const end = ICAL.Time.fromJSDate(new Date(to), true);
    const start = ICAL.Time.fromJSDate(new Date(from), true);
    for (const e of icalEvents) {
      const it = e.iterator();
      for (let t = it.next(); t && t.compare(end) < 0; t = it.next()) {
        // The overlap test on ends, as the others do: an occurrence counts when it ends after the start.
        const occEnd = t.clone();
        occEnd.addDuration(e.duration);
        if (occEnd.compare(start) > 0) starts.push(t.toUnixTime() * 1000);
      }
    }
    return tally(starts);
  },
  rrule: () => tally(rruleTexts.flatMap((t) => new RRule(RRule.parseString(t), true).between(new Date(from - 3600000), new Date(to), false).map((d) => d.getTime()).filter((ms) => ms + 3600000 > from))),
});

const fileCount = quick ? 500 : 10000;
const fileText = calendar(Array.from({ length: fileCount }, (_, i) => vevent(i, i % 5 === 0 ? 'FREQ=WEEKLY' : null)));
// Our records and ical.js's bare parser are quick and the machine is shared: they run in turns,
// best of five each, so that both see the same load.
const quickRounds = quick ? 1 : 5;
const parsing = alternated(quickRounds, {
  quillane: () => parseEvents(fileText, { calendarId: 'bench' }).length,
  // ical.js's event objects look for their exceptions among all siblings; its parser alone:
  'ical.js parser only': () => new ICAL.Component(ICAL.parse(fileText)).getAllSubcomponents('vevent').length,
});
parsing['ical.js'] = best(rounds, () => new ICAL.Component(ICAL.parse(fileText)).getAllSubcomponents('vevent').map((v) => new ICAL.Event(v)).length);

console.log(`Load average: ${loadavg().map((x) => x.toFixed(2)).join(' ')}`);
console.log(`Expanding ${seriesCount} recurring events over ${years} years (best of ${rounds}, alternated):`);
for (const [name, r] of Object.entries(expansion)) console.log(`  ${name.padEnd(20)} ${r.ms.toFixed(1).padStart(9)} ms  ${r.result.count} occurrences`);
console.log(`Parsing a ${fileCount}-event calendar into event records (${(fileText.length / 1048576).toFixed(1)} MiB; best of ${quickRounds} alternated, ical.js with its event objects best of ${rounds}):`);
for (const [name, r] of Object.entries(parsing)) console.log(`  ${name.padEnd(20)} ${r.ms.toFixed(1).padStart(9)} ms  ${r.result} events`);

// ical.js also counts a DTSTART that its own rule does not produce; the others do not.
const icalExtra = expansion['ical.js'].result.count - expansion.quillane.result.count;
console.log(`  (ical.js counts ${icalExtra} first starts that their rules do not produce)`);
const sameInstants = expansion.quillane.result.count === expansion.rrule.result.count && expansion.quillane.result.minutes === expansion.rrule.result.minutes
  && (!before || JSON.stringify(expansion['quillane before'].result) === JSON.stringify(expansion.quillane.result));
if (sameInstants) console.log(`  ours${before ? ', ours before' : ''} and rrule: the same occurrence count and the same sum of start minutes`);
if (!sameInstants || icalExtra < 0 || icalExtra > seriesCount || parsing.quillane.result !== parsing['ical.js'].result || parsing.quillane.result !== parsing['ical.js parser only'].result) {
  console.error('The libraries disagree on the counts or the instants.');
  process.exit(1);
}

// A second input with zoned series: TZID in Paris and New York, the same zones under their Windows
// names as Outlook writes them, each with its VTIMEZONE (ical.js reads those; ours and rrule use the
// platform's zone data), over ten years of daylight-saving changes. Each series has a COUNT, so that
// every library expands the same whole series with no window edge; all three are compared instant
// by instant.
const VTIMEZONES = {
  'Europe/Paris': ['+0100', '+0200', '19700329T020000', 'FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU', '19701025T030000', 'FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU'],
  'America/New_York': ['-0500', '-0400', '20070311T020000', 'FREQ=YEARLY;BYMONTH=3;BYDAY=2SU', '20071104T020000', 'FREQ=YEARLY;BYMONTH=11;BYDAY=1SU'],
};
const ZONES = [['Europe/Paris', 'Europe/Paris'], ['America/New_York', 'America/New_York'], ['Romance Standard Time', 'Europe/Paris'], ['Eastern Standard Time', 'America/New_York']];
const vtimezone = (tzid, [std, dst, dstStart, dstRule, stdStart, stdRule]) => [
  'BEGIN:VTIMEZONE', `TZID:${tzid}`,
  'BEGIN:DAYLIGHT', `TZOFFSETFROM:${std}`, `TZOFFSETTO:${dst}`, `DTSTART:${dstStart}`, `RRULE:${dstRule}`, 'END:DAYLIGHT',
  'BEGIN:STANDARD', `TZOFFSETFROM:${dst}`, `TZOFFSETTO:${std}`, `DTSTART:${stdStart}`, `RRULE:${stdRule}`, 'END:STANDARD',
  'END:VTIMEZONE',
];
const local = (y, m, d, h) => `${y}${pad(m)}${pad(d)}T${pad(h)}3000`;
const zonedCount = quick ? 40 : 80;
const zonedEvents = Array.from({ length: zonedCount }, (_, i) => {
  const [tzid] = ZONES[i % ZONES.length];
  const [y, m, d, h] = [2025 + (i % 3), 1 + (i % 12), 1 + (i % 28), 7 + (i % 11)];
  return [
    'BEGIN:VEVENT', `UID:zoned-${i}@bench`, 'DTSTAMP:20250101T000000Z', `DTSTART;TZID=${tzid}:${local(y, m, d, h)}`,
    `DTEND;TZID=${tzid}:${local(y, m, d, h + 1)}`, `SUMMARY:Consultation ${i}`, `RRULE:${RULES[i % RULES.length]};COUNT=${60 + (i % 7) * 20}`, 'END:VEVENT',
  ];
});
const zonedText = calendar([...ZONES.map(([tzid, iana]) => vtimezone(tzid, VTIMEZONES[iana])), ...zonedEvents]);
const zonedOurs = parseEvents(zonedText, { calendarId: 'bench' });
const zonedBefore = before?.parseEvents(zonedText, { calendarId: 'bench' });
const zonedRoot = new ICAL.Component(ICAL.parse(zonedText));
for (const vtz of zonedRoot.getAllSubcomponents('vtimezone')) ICAL.TimezoneService.register(vtz);
const zonedIcal = zonedRoot.getAllSubcomponents('vevent').map((v) => new ICAL.Event(v));
const zonedRrule = zonedEvents.map((lines, i) => {
  const start = lines[3].slice(lines[3].lastIndexOf(':') + 1);
  return `DTSTART;TZID=${ZONES[i % ZONES.length][1]}:${start}\nRRULE:${lines[6].slice('RRULE:'.length)}`;
});
// Far enough for the longest series (a quarterly rule with COUNT=180 runs 45 years).
const all = { from: Date.UTC(2020, 0, 1), to: Date.UTC(2200, 0, 1) };
const zonedRounds = quick ? 2 : 5;
const zoned = alternated(zonedRounds, {
  quillane: () => zonedOurs.map((e) => expandEvent(e, all, { maxOccurrences: 1e6 }).map((o) => o.start)),
  ...(before ? { 'quillane before': () => zonedBefore.map((e) => before.expandEvent(e, all, { maxOccurrences: 1e6 }).map((o) => o.start)) } : {}),
  'ical.js': () => zonedIcal.map((e) => {
    const out = [];
    const it = e.iterator();
    for (let t = it.next(); t; t = it.next()) out.push(t.toUnixTime() * 1000);
    return out;
  }),
  rrule: () => zonedRrule.map((t) => new RRule(RRule.parseString(t), true).all().map((d) => d.getTime())),
});
let zonedAgree = zoned.quillane.result.length === zonedCount && zoned['ical.js'].result.length === zonedCount;
let zonedOccurrences = 0;
let zonedIcalExtra = 0;
for (let i = 0; i < zonedCount && zonedAgree; i++) {
  const ours = zoned.quillane.result[i];
  zonedOccurrences += ours.length;
  // As above, ical.js counts a first start its rule does not produce as one of the COUNT.
  const theirs = zoned['ical.js'].result[i];
  const icalExtraStart = theirs[0] !== ours[0] && JSON.stringify(theirs.slice(1)) === JSON.stringify(ours.slice(0, -1));
  if (icalExtraStart) zonedIcalExtra++;
  const sameInstants = icalExtraStart || JSON.stringify(ours) === JSON.stringify(theirs);
  const sameWalls = JSON.stringify(ours) === JSON.stringify(zoned.rrule.result[i]);
  const sameBefore = !before || JSON.stringify(ours) === JSON.stringify(zoned['quillane before'].result[i]);
  if (!sameInstants || !sameWalls || !sameBefore) {
    console.error(`zoned series ${i} (${ZONES[i % ZONES.length][0]}, ${RULES[i % RULES.length]}): ${sameInstants ? '' : 'ical.js instants differ; '}${sameWalls ? '' : 'rrule instants differ; '}${sameBefore ? '' : 'ours before differs'}`);
    zonedAgree = false;
  }
}
console.log(`Expanding ${zonedCount} zoned series whole (TZID Paris, New York and their Windows names, DST changes; best of ${zonedRounds}, alternated; first round in brackets):`);
const perOccurrence = (ms) => `${((ms * 1000) / zoned.quillane.result.reduce((n, list) => n + list.length, 0)).toFixed(2)} µs per occurrence`;
for (const [name, r] of Object.entries(zoned)) console.log(`  ${name.padEnd(20)} ${r.ms.toFixed(1).padStart(9)} ms (${r.first.toFixed(1)} ms)  ${perOccurrence(r.ms)}`);
console.log(`  ${zonedAgree ? `the same ${zonedOccurrences} occurrence instants on every side (ical.js with ${zonedIcalExtra} first starts its rules do not produce, in place of the last occurrence)` : 'the libraries disagree'}`);
if (!zonedAgree) process.exit(1);
