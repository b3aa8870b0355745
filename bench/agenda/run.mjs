// The agenda with 10,000 events in the displayed month (singles, all-day events, weekly series)
// in the real quillane-desktop with the fake agent, beside FullCalendar 6.1.22 on the same events
// in the same engine and window (timeGridWeek, then dayGridMonth with dayMaxEvents 3): first
// render, next week, switch to month, next month, each to the painted frame. Also the first
// open's calendarEventList transfer. Prints the figures; asserts nothing about speed.
// Usage: node run.mjs <quillane-desktop> <fake agent> [rounds]
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDesktop, tempDir } from '../../tests/e2e/harness.mjs';
import { loadAverage, median, paintStepScript } from '../startup/measure.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [shell, fakeAgent, roundsArg] = process.argv.slice(2);
const rounds = Math.max(3, Number(roundsArg ?? 5));
const require = createRequire(join(here, '../../package.json'));
const fullCalendar = readFileSync(join(dirname(require.resolve('fullcalendar')), 'index.global.min.js'), 'utf8');

// The events: a fixed pseudo-random spread over the current month, the same for both calendars.
const today = new Date();
const year = today.getFullYear();
const month = today.getMonth();
const days = new Date(year, month + 1, 0).getDate();
let seed = 42;
const rand = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};
const pad = (n) => String(n).padStart(2, '0');
const stamp = (d) => `${d.getFullYear()}${pad(d.getMonth() + 1)}${pad(d.getDate())}T${pad(d.getHours())}${pad(d.getMinutes())}00`;
const iso = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}:00`;
const dayIso = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const texts = [];
const fcEvents = [];
const COUNT = Number(process.env.BENCH_AGENDA_EVENTS ?? 10000);
for (let i = 0; i < COUNT; i++) {
  const day = 1 + rand(days);
  const kind = i % 10 < 7 ? 'single' : i % 10 === 7 ? 'allDay' : 'weekly';
  const lines = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//bench//agenda//FR', 'BEGIN:VEVENT', `UID:bench-${i}@quillane`, 'DTSTAMP:20260101T000000Z', `SUMMARY:Rendez-vous ${i}`];
  if (kind === 'allDay') {
    const s = new Date(year, month, day);
    const e = new Date(year, month, day + 1);
    lines.push(`DTSTART;VALUE=DATE:${dayIso(s).replace(/-/g, '')}`, `DTEND;VALUE=DATE:${dayIso(e).replace(/-/g, '')}`);
    fcEvents.push({ id: String(i), title: `Rendez-vous ${i}`, start: dayIso(s), end: dayIso(e), allDay: true });
  } else {
    const s = new Date(year, month, day, 7 + rand(12), rand(4) * 15);
    const e = new Date(s.getTime() + (30 + rand(4) * 15) * 60000);
    lines.push(`DTSTART:${stamp(s)}`, `DTEND:${stamp(e)}`);
    if (kind === 'weekly') {
      lines.push('RRULE:FREQ=WEEKLY;COUNT=5');
      const until = new Date(s.getTime() + 5 * 7 * 86400000);
      fcEvents.push({ id: String(i), title: `Rendez-vous ${i}`, daysOfWeek: [s.getDay()], startTime: iso(s).slice(11, 16), endTime: iso(e).slice(11, 16), startRecur: dayIso(s), endRecur: dayIso(until) });
    } else fcEvents.push({ id: String(i), title: `Rendez-vous ${i}`, start: iso(s), end: iso(e) });
  }
  lines.push('END:VEVENT', 'END:VCALENDAR', '');
  texts.push(lines.join('\r\n'));
}

const desktop = await startDesktop();
const dir = tempDir('quillane-bench-agenda-');
const scriptFile = join(dir, 'script.json');
const script = JSON.parse(readFileSync(join(here, '../../tests/fake-agent/seeds/cabinet.json'), 'utf8'));
script.page.calendars = [{ id: 'quillane.local', displayName: 'Quillane', color: '#3b6fd6', caldavUrl: null, readOnly: false, visible: true }];
script.page.calendarEvents = { 'quillane.local': texts };
writeFileSync(scriptFile, JSON.stringify(script));


const ours = { first: [], next: [], month: [], nextMonth: [], transfer: [] };
const theirs = { first: [], next: [], month: [], nextMonth: [] };
try {
  const session = await desktop.session(shell, { env: { QUILLANE_AGENT_ENTRY: fakeAgent, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT: scriptFile } });
  await session.waitFor('return document.querySelector("[data-role=message-list]") !== null;', 'the frame', 120000);
  await session.executeAsync('await window.__QUILLANE__.window.setSize(1400, 950);');
  // The agenda has loaded once the badge counts today (the mount's first listing).
  const loadStart = Date.now();
  await session.waitFor('return document.querySelector("[data-panel=agenda] .app-nav-badge") !== null;', 'the agenda loaded', 240000);
  console.log(`mount to the agenda's first load: ${Date.now() - loadStart} ms (from the frame)`);
  await session.execute(`${fullCalendar}; window.__fc = FullCalendar; return null;`);
  await session.execute('window.__fcEvents = arguments[0]; return null;', fcEvents);
  const step = async (act, done) => {
    const r = await session.executeAsync(paintStepScript(act, done));
    if ('err' in r) throw new Error(r.err);
    return r.ok;
  };
  for (let k = 0; k < rounds; k++) {
    // Ours: the panel shown, then the steps through its own buttons.
    await step('document.querySelector(\'[data-action="app.panel"][data-panel="mail"]\').click();', 'document.querySelector(".agenda")?.closest("main")?.hidden !== false');
    const t = await session.executeAsync(`const s = performance.now(); await window.__QUILLANE__.invoke('agent_call', { method: 'calendarEventList', params: { calendarId: 'quillane.local' } }); return performance.now() - s;`);
    ours.transfer.push(t.ok);
    ours.first.push(await step(`document.querySelector('[data-action="app.panel"][data-panel="agenda"]').click();`, 'document.querySelector(".agenda-grid[data-view=week] .agenda-chip") !== null'));
    const title = () => 'document.querySelector("[data-role=agenda-title]").textContent';
    const t0 = await session.execute(`return ${title()};`);
    ours.next.push(await step(`document.querySelector('[data-action="agenda.next"]').click();`, `${title()} !== ${JSON.stringify(t0)}`));
    ours.month.push(await step(`document.querySelector('[data-action="agenda.view"][data-view="month"]').click();`, 'document.querySelector(".agenda-month") !== null'));
    const t1 = await session.execute(`return ${title()};`);
    ours.nextMonth.push(await step(`document.querySelector('[data-action="agenda.next"]').click();`, `${title()} !== ${JSON.stringify(t1)}`));
    await step(`document.querySelector('[data-action="agenda.view"][data-view="week"]').click(); document.querySelector('[data-action="agenda.today"]').click();`, 'document.querySelector(".agenda-grid[data-view=week]") !== null');

    // FullCalendar in a layer of the same size over the agenda's main area.
    await session.execute(`const box = document.querySelector('.agenda-main').getBoundingClientRect();
      const el = document.createElement('div'); el.id = 'fc-bench';
      Object.assign(el.style, { position: 'fixed', left: box.left + 'px', top: box.top + 'px', width: box.width + 'px', height: box.height + 'px', background: '#fff', zIndex: 50 });
      document.body.append(el); return null;`);
    theirs.first.push(await step(`window.__cal = new window.__fc.Calendar(document.getElementById('fc-bench'), { initialView: 'timeGridWeek', height: '100%', dayMaxEvents: 3, events: window.__fcEvents, locale: 'fr', firstDay: 1 }); window.__cal.render();`, 'document.querySelector("#fc-bench .fc-timegrid-event") !== null'));
    const f0 = await session.execute('return document.querySelector("#fc-bench .fc-toolbar-title").textContent;');
    theirs.next.push(await step('window.__cal.next();', `document.querySelector("#fc-bench .fc-toolbar-title").textContent !== ${JSON.stringify(f0)}`));
    theirs.month.push(await step("window.__cal.changeView('dayGridMonth');", 'document.querySelector("#fc-bench .fc-daygrid-day") !== null'));
    const f1 = await session.execute('return document.querySelector("#fc-bench .fc-toolbar-title").textContent;');
    theirs.nextMonth.push(await step('window.__cal.next();', `document.querySelector("#fc-bench .fc-toolbar-title").textContent !== ${JSON.stringify(f1)}`));
    await session.execute('window.__cal.destroy(); document.getElementById("fc-bench").remove(); return null;');
  }
  const row = (name, a, b) => {
    const x = median(a);
    const y = median(b);
    console.log(`${name.padEnd(12)} ours ${x.toFixed(0).padStart(6)} ms   FullCalendar ${y.toFixed(0).padStart(6)} ms   ratio ${(x / y).toFixed(2)} (target <= 1.0)`);
  };
  console.log(`agenda with ${COUNT} events in the month, median of ${rounds} rounds, to the painted frame:`);
  row('first render', ours.first, theirs.first);
  row('next week', ours.next, theirs.next);
  row('to month', ours.month, theirs.month);
  row('next month', ours.nextMonth, theirs.nextMonth);
  console.log(`calendarEventList transfer (${COUNT} records): ${median(ours.transfer).toFixed(0)} ms`);
  console.log(`load average: ${loadAverage()}`);
} finally {
  await desktop.cleanup();
}
