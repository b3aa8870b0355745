// The agenda panel in the real quillane-desktop with the fake agent: the badge at mount, the week
// grid laid out by the engine (lanes and indents), navigation and views by keyboard, the month
// overflow, the year view, the second-zone list from the engine's ICU, and screenshots.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { runProgram, startDesktop, startWithFakeAgent } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const OUTPUT = process.env.E2E_OUTPUT ?? join(here, 'output');

const pad = (n) => String(n).padStart(2, '0');
const stamp = (d) => `${d.getFullYear()}${pad(d.getMonth() + 1)}${pad(d.getDate())}T${pad(d.getHours())}${pad(d.getMinutes())}00`;
const dayStamp = (d) => `${d.getFullYear()}${pad(d.getMonth() + 1)}${pad(d.getDate())}`;
const dayText = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

function vevent(uid, summary, start, end, extra = []) {
  return ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//test//agenda//FR', 'BEGIN:VEVENT', `UID:${uid}`, 'DTSTAMP:20261201T000000Z', ...start, ...end, `SUMMARY:${summary}`, ...extra, 'END:VEVENT', 'END:VCALENDAR', ''].join('\r\n');
}
const at = (base, h, m = 0) => new Date(base.getFullYear(), base.getMonth(), base.getDate(), h, m);

// Today in the device's zone, the one the page reads.
const today = new Date();
const tomorrow = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1);
// Another day of this week (the week starts on Monday): tomorrow, or yesterday on a Sunday, so
// that its events show in the week view whatever day the test runs.
const neighbour = today.getDay() === 0 ? new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1) : tomorrow;
// A crowded day of this month that none of the other events reaches: not today, tomorrow or the
// neighbour, and not a later day on today's weekday (the weekly meeting's).
const monthDay = [12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]
  .map((d) => new Date(today.getFullYear(), today.getMonth(), d))
  .find((d) => ![today, tomorrow, neighbour].some((o) => dayText(o) === dayText(d)) && (d < today || d.getDay() !== today.getDay()));
const timed = (uid, summary, s, e, extra) => vevent(uid, summary, [`DTSTART:${stamp(s)}`], [`DTEND:${stamp(e)}`], extra);
const events = [
  timed('a@test', 'Consultation Durand', at(today, 10), at(today, 10, 30), ['LOCATION:Cabinet 1']),
  timed('b@test', 'Consultation Petit', at(today, 10, 10), at(today, 10, 40)),
  timed('c@test', 'Appel laboratoire', at(today, 10, 20), at(today, 10, 50), ['URL:https://visio.example.invalid/salle']),
  vevent('d@test', 'Congrès', [`DTSTART;VALUE=DATE:${dayStamp(today)}`], [`DTEND;VALUE=DATE:${dayStamp(tomorrow)}`]),
  timed('e@test', 'Staff hebdomadaire', at(today, 14), at(today, 15), ['RRULE:FREQ=WEEKLY;COUNT=10', 'CATEGORIES:Équipe']),
  timed('h@test', 'Comité médical', at(today, 16), at(today, 17), ['ORGANIZER;CN=Dr Martin:mailto:dr.martin@cabinet.invalid', 'ATTENDEE;PARTSTAT=ACCEPTED;CN=Dr Petit:mailto:petit@msp.invalid', 'ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:durand@msp.invalid']),
  timed('f@test', 'Bilan confidentiel', at(neighbour, 9), at(neighbour, 9, 45), ['CLASS:PRIVATE', 'TRANSP:TRANSPARENT']),
  vevent('g@test', 'Réunion New York', ['DTSTART;TZID=America/New_York:' + stamp(at(neighbour, 9))], ['DTEND;TZID=America/New_York:' + stamp(at(neighbour, 10))]),
  ...Array.from({ length: 6 }, (_, i) => timed(`m${i}@test`, `Garde ${i + 1}`, at(monthDay, 8 + i), at(monthDay, 8 + i, 30))),
];

describe('agenda panel', () => {
  let desktop;
  let session;

  const press = (...keys) => session.press(...keys);
  const ENTER = '\uE007';
  // Focus a control the way Tab would reach it, then act with the real Enter key.
  async function activate(selector) {
    const found = await session.execute('const el = document.querySelector(arguments[0]); if (!el) return false; el.focus(); return document.activeElement === el;', selector);
    assert.ok(found, `no focusable ${selector}`);
    await press(ENTER);
  }
  const title = () => session.execute('return document.querySelector("[data-role=agenda-title]")?.textContent ?? null;');
  async function shot(name) {
    mkdirSync(OUTPUT, { recursive: true });
    writeFileSync(join(OUTPUT, name), await session.screenshot());
  }

  // The page's clock when the frame was first seen (it mounted before): the agenda's first
  // background sync is due 20 s after the mount.
  let frameSeenAt = 0;

  before(async () => {
    const script = JSON.parse(readFileSync(join(here, '../fake-agent/seeds/cabinet.json'), 'utf8'));
    script.page.calendars = [
      { id: 'quillane.local', displayName: 'Quillane', color: '#3b6fd6', caldavUrl: null, readOnly: false, visible: true },
      { id: 'feries', displayName: 'Jours fériés', color: '#c2410c', caldavUrl: null, readOnly: true, visible: true },
    ];
    script.page.calendarEvents = { 'quillane.local': events };
    script.page.caldavServers = { 'https://dav.cabinet.invalid/': [{ url: 'https://dav.cabinet.invalid/cal/garde/', displayName: 'Tableau de garde', color: '#0f766e', readOnly: false }] };
    script.page.caldavItems = { 'https://dav.cabinet.invalid/cal/garde/': [vevent('srv@dav', 'Garde serveur', [`DTSTART:${stamp(at(neighbour, 20))}`], [`DTEND:${stamp(at(neighbour, 22))}`]).replace(/\r\n$/, '')].map((icalendar) => ({ icalendar, href: 'https://dav.cabinet.invalid/cal/garde/srv.ics', etag: '"e0"' })) };
    script.page.published = { 'https://feries.example.invalid/fr.ics': { displayName: 'Fériés', color: '#c2410c', icalendar: vevent('noel@feries', 'Jour férié', [`DTSTART;VALUE=DATE:${dayStamp(neighbour)}`], []) } };
    script.page.contacts = [{ id: 'c-1', displayName: 'Jeanne Martin', birthday: `1975-${pad(neighbour.getMonth() + 1)}-${pad(neighbour.getDate())}`, emails: [] }];
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelector("[data-role=message-list]") !== null;', 'the frame on the account');
    frameSeenAt = await session.execute('return performance.now();');
    await session.executeAsync('await window.__QUILLANE__.window.setSize(1400, 950);');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test("the rail's agenda badge counts today's events at mount", async () => {
    // Today: three consultations, the all-day congress, the weekly staff meeting and the committee.
    await session.waitFor('return document.querySelector("[data-panel=agenda] .app-nav-badge")?.textContent === "6";', 'the badge 6');
    assert.match(await session.execute('return document.querySelector("[data-panel=agenda] .ql-visually-hidden").textContent;'), /^6 événements aujourd’hui$/);
  });

  test('the week view opens by keyboard; the engine lays out the overlapping chips', async () => {
    await activate('button[data-action="app.panel"][data-panel="agenda"]');
    await session.waitFor('return document.querySelector(".agenda-grid[data-view=week]") !== null;', 'the week grid');
    const boxes = await session.execute(`
      const box = (t) => { const el = [...document.querySelectorAll('.agenda-timed .agenda-chip')].find((c) => c.textContent.includes(t)).closest('.agenda-entry').getBoundingClientRect(); return { x: Math.round(box0(el).x), w: Math.round(el.width), y: Math.round(el.top), h: Math.round(el.height) }; };
      function box0(r) { return r; }
      return { a: box('Durand'), b: box('Petit'), c: box('laboratoire') };`);
    // 10:00 and 10:10 side by side (half width each); 10:20 indented under both, full lane width.
    assert.ok(boxes.b.x >= boxes.a.x + boxes.a.w - 3, JSON.stringify(boxes));
    assert.ok(Math.abs(boxes.a.w - boxes.b.w) <= 1, JSON.stringify(boxes));
    assert.ok(boxes.c.x > boxes.a.x && boxes.c.x < boxes.b.x && boxes.c.w > boxes.a.w, JSON.stringify(boxes));
    assert.equal(boxes.b.y - boxes.a.y, 8, 'ten minutes are 8 px');
    assert.equal(boxes.a.h, 24, 'thirty minutes are 24 px');
    // Thirty minutes hold one line: the title and the place stay on the time's line (cut short)
    // instead of wrapping to a second line of which only the top would show.
    const lines = await session.execute(`const chip = [...document.querySelectorAll('.agenda-timed .agenda-chip')].find((c) => c.textContent.includes('Durand'));
      const time = chip.querySelector('.agenda-chip-time').getBoundingClientRect().top;
      return [...chip.children].map((part) => Math.round(part.getBoundingClientRect().top - time));`);
    assert.deepEqual(lines, lines.map(() => 0), JSON.stringify(lines));
    const state = await session.execute(`return {
      calendars: [...document.querySelectorAll('.agenda-calendar')].map((c) => c.textContent.trim()),
      now: document.querySelectorAll('.agenda-now-line').length,
      zone: document.querySelector('.agenda-chip-zone')?.textContent ?? null,
      privacy: [...document.querySelectorAll('.agenda-chip-tag')].map((t) => t.textContent),
      birthday: document.querySelector('.agenda-birthday')?.textContent ?? null,
      link: document.querySelector('[data-action="agenda.openEventUrl"]')?.getAttribute('title') ?? null,
    };`);
    assert.deepEqual(state.calendars, ['Mon agenda✎', 'Jours fériésLecture seule✎']);
    assert.ok(state.now <= 1);
    assert.match(state.zone ?? '', /America\/New York$/);
    assert.deepEqual(state.privacy, ['Libre', 'Privé']);
    assert.equal(state.birthday, 'Anniversaire de Jeanne Martin');
    assert.equal(state.link, 'https://visio.example.invalid/salle');
    // Nothing sticks out of the panel: a long all-day text stays inside its column.
    const overflow = await session.execute(`const main = document.querySelector('.agenda').closest('main');
      return { scroll: main.scrollWidth, client: main.clientWidth };`);
    assert.ok(overflow.scroll <= overflow.client, JSON.stringify(overflow));
    await shot('agenda-week.png');
  });

  test('previous, next and today move the period by keyboard', async () => {
    const start = await title();
    await activate('[data-action="agenda.next"]');
    await session.waitFor(`return document.querySelector("[data-role=agenda-title]").textContent !== ${JSON.stringify(start)};`, 'the next week');
    await activate('[data-action="agenda.today"]');
    await session.waitFor(`return document.querySelector("[data-role=agenda-title]").textContent === ${JSON.stringify(start)};`, 'back to this week');
  });

  test('the month view shows two entries and "+4 autres" on a crowded day, and week numbers', async () => {
    await activate('[data-action="agenda.view"][data-view="month"]');
    await session.waitFor('return document.querySelector(".agenda-month") !== null;', 'the month');
    const cell = await session.execute(`const c = document.querySelector('.agenda-month-day[data-day="${dayText(monthDay)}"]');
      return { chips: c.querySelectorAll('.agenda-chip').length, more: c.querySelector('.agenda-month-more')?.textContent, week: document.querySelector('.agenda-week-number').textContent };`);
    assert.deepEqual({ chips: cell.chips, more: cell.more }, { chips: 2, more: '+4 autres' });
    assert.match(cell.week, /^S\d{1,2}$/);
    await shot('agenda-month.png');
    await activate(`.agenda-month-day[data-day="${dayText(monthDay)}"] .agenda-month-more`);
    await session.waitFor('return document.querySelector(".agenda-grid[data-view=day]") !== null;', 'that day');
    assert.equal(await session.execute('return document.querySelectorAll(".agenda-timed .agenda-chip").length;'), 6);
  });

  test('the year view marks busy days; the list view leaves out empty days', async () => {
    await activate('[data-action="agenda.view"][data-view="year"]');
    await session.waitFor('return document.querySelector(".agenda-year") !== null;', 'the year');
    const busy = await session.execute(`return document.querySelector('.agenda-year-day[data-day="${dayText(today)}"]').getAttribute('data-busy');`);
    assert.ok(Number(busy) >= 6);
    assert.equal(await session.execute('return document.querySelector(".agenda-mini") === null;'), true);
    await activate('[data-action="agenda.today"]');
    await session.execute('document.querySelector(".agenda-views .agenda-menu").open = true; return 1;');
    await activate('.agenda-views [data-action="agenda.view"][data-view="list"]');
    await session.waitFor('return document.querySelector(".agenda-list") !== null;', 'the list');
    const days = await session.execute('return [...document.querySelectorAll(".agenda-list-day")].map((d) => d.getAttribute("data-day"));');
    assert.equal(days[0], dayText(today));
    assert.ok(days.length >= 2 && days.length <= 30);
  });

  test('the second zone offers the engine ICU zones with their offsets', async () => {
    const zones = await session.execute(`const s = document.querySelector('select[name=secondaryTimeZone]');
      return { count: s.options.length, first: [...s.options].slice(0, 3).map((o) => o.textContent), paris: [...s.options].find((o) => o.value === 'Europe/Paris')?.textContent };`);
    assert.ok(zones.count > 300, `only ${zones.count} zones`);
    assert.deepEqual(zones.first, ['Aucun', 'UTC (UTC)', zones.first[2]]);
    assert.match(zones.paris, /^Europe\/Paris \(UTC\+0[12]:00\)$/);
  });

  const calls = async (method) => {
    const r = await session.invoke('agent_call', { method: 'fakeCallLog', params: {} });
    return r.ok.filter((c) => c.method === method);
  };

  test('a chip opens the editor by keyboard; a new time saved moves the chip', async () => {
    await activate('[data-action="agenda.view"][data-view="week"]');
    // The week drawn before the next control takes the focus: Enter may still be on its way.
    await session.waitFor('return document.querySelector(".agenda-grid[data-view=week]") !== null;', 'the week');
    await activate('[data-action="agenda.today"]');
    await session.waitFor(`return document.querySelector('.agenda-column[data-day="${dayText(today)}"]') !== null;`, 'this week');
    await activate('.agenda-chip[data-event-id="a@test"]');
    await session.waitFor('return document.querySelector("[data-role=event-editor]") !== null;', 'the editor');
    const editor = await session.execute(`const f = document.querySelector('form[data-form=agendaEvent]');
      return { title: f.querySelector('h2').textContent, summary: f.summary.value, start: f.startTime.value, focused: document.activeElement === f.summary };`);
    assert.deepEqual(editor, { title: 'Modifier le rendez-vous', summary: 'Consultation Durand', start: '10:00', focused: true });
    await shot('agenda-editor.png');
    await session.execute(`const f = document.querySelector('form[data-form=agendaEvent]'); f.startTime.value = '12:00'; f.endTime.value = '12:45'; f.startTime.focus(); return 1;`);
    await press(ENTER);
    await session.waitFor('return document.querySelector("[data-role=event-editor]") === null;', 'the editor closed');
    assert.equal(await session.execute('return document.querySelector("[data-role=agenda-notice]").textContent;'), 'Rendez-vous enregistré.');
    // Twelve o'clock is four hours below the grid's eight o'clock start.
    await session.waitFor('return document.querySelector(\'.agenda-chip[data-event-id="a@test"]\')?.closest(".agenda-entry").style.getPropertyValue("--agenda-top") === "240";', 'the chip at 12:00');
    const saved = await calls('calendarEventSave');
    assert.match(saved.at(-1).params.icalendar, /DTSTART[^:\r\n]*:\d{8}T120000Z?\r\n/);
  });

  test('removing an attendee sends an update and a cancellation through the account', async () => {
    await activate('.agenda-chip[data-event-id="h@test"]');
    await session.waitFor('return document.querySelector("form[data-form=agendaEvent] input[name=attendees]") !== null;', 'the attendee field');
    const before = await session.execute('return [...document.querySelectorAll(".agenda-attendees li")].map((l) => l.textContent.trim());');
    assert.deepEqual(before, ['DP Dr Petit Accepté', 'D durand@msp.invalid En attente']);
    await session.execute(`const f = document.querySelector('form[data-form=agendaEvent]'); f.attendees.value = 'petit@msp.invalid'; f.summary.focus(); return 1;`);
    await press(ENTER);
    await session.waitFor('return document.querySelector("[data-role=event-editor]") === null;', 'saved');
    for (let i = 0; i < 600 && (await calls('sendRaw')).length < 2; i++) await new Promise((r) => setTimeout(r, 100));
    const sent = (await calls('sendRaw')).map((c) => ({ to: c.params.message.to, method: /method=(\w+)/.exec(c.params.message.raw)?.[1] }));
    assert.deepEqual(sent, [{ to: ['petit@msp.invalid'], method: 'REQUEST' }, { to: ['durand@msp.invalid'], method: 'CANCEL' }]);
  });

  test('dragging an occurrence with the real pointer moves it to another day', async () => {
    const where = await session.execute(`
      const chip = document.querySelector('.agenda-chip[data-event-id="e@test"]');
      const day = chip.getAttribute('data-from-day');
      const columns = [...document.querySelectorAll('.agenda-column')];
      // The next day, or the day before on the week's last day.
      const next = columns.find((c) => c.getAttribute('data-day') > day) ?? columns.reverse().find((c) => c.getAttribute('data-day') < day);
      const a = chip.getBoundingClientRect();
      const b = next.querySelector('.agenda-timed').getBoundingClientRect();
      return { day, to: next.getAttribute('data-day'), x: Math.round(window.screenX + a.left + 10), y: Math.round(window.screenY + a.top + 8),
        x2: Math.round(window.screenX + b.left + b.width / 2), y2: Math.round(window.screenY + a.top + 8) };`);
    // The events the page has seen, counted: each pointer step waits for the page to see it.
    await session.execute(`window.__drags = {}; for (const t of ['dragstart', 'dragover', 'drop', 'dragend', 'mousedown']) document.addEventListener(t, () => { window.__drags[t] = (window.__drags[t] ?? 0) + 1; }, true); return 1;`);
    const seen = (type, n = 1) => session.waitFor(`return (window.__drags[${JSON.stringify(type)}] ?? 0) >= ${n};`, `${type} seen by the page`);
    const env = { DISPLAY: desktop.display };
    const xdo = (...args) => runProgram('xdotool', args, env);
    await xdo('mousemove', String(where.x), String(where.y));
    await xdo('mousedown', '1');
    await seen('mousedown');
    for (let i = 1; i <= 8; i += 1) {
      await xdo('mousemove', String(Math.round(where.x + ((where.x2 - where.x) * i) / 8)), String(where.y2));
      await new Promise((r) => setTimeout(r, 60));
    }
    await seen('dragstart');
    // The drag may start after the motions above have all gone by: moves on until the page sees
    // one over the target. WebKit takes the drop where the last motion it saw ended, so the last
    // one, at rest, is seen before the drop.
    const overTarget = async (x, y) => {
      const from = await session.execute('return window.__drags.dragover ?? 0;');
      for (let i = 0; i < 60; i++) {
        await xdo('mousemove', String(x + (i % 2)), String(y));
        for (let j = 0; j < 10; j++) {
          if ((await session.execute('return window.__drags.dragover ?? 0;')) > from) return;
          await new Promise((r) => setTimeout(r, 100));
        }
      }
      throw new Error(`no dragover at ${x},${y}: ${JSON.stringify(await session.execute('return window.__drags;'))}`);
    };
    await overTarget(where.x2, where.y2);
    await overTarget(where.x2 + 1, where.y2 + 1);
    await xdo('mouseup', '1');
    try {
      await session.waitFor(`return document.querySelector('.agenda-column[data-day="${where.to}"] .agenda-chip[data-event-id^="e@test"]') !== null;`, 'the occurrence on the other day');
    } catch (e) {
      await shot('agenda-drag-failed.png');
      throw new Error(`${e.message}: ${JSON.stringify(where)} ${JSON.stringify(await session.execute('return window.__drags;'))}`);
    }
    const saved = (await calls('calendarEventSave')).at(-1).params.icalendar;
    assert.match(saved, /RECURRENCE-ID/);
    assert.match(saved, /RRULE:FREQ=WEEKLY;COUNT=10/);
    await shot('agenda-dropped.png');
  });

  test('a CalDAV server and a published calendar join from the options, by keyboard', async () => {
    await activate('.agenda-options > summary');
    await session.waitFor('return document.querySelector(".agenda-options").open;', 'the options open');
    await activate('[data-action="agenda.caldav.connect"]');
    await session.waitFor('return document.querySelector("form[data-form=caldavServer]") !== null;', 'the server form');
    await session.execute(`const f = document.querySelector('form[data-form=caldavServer]'); f.serverUrl.value = 'https://dav.cabinet.invalid/'; f.username.value = 'martin'; f.password.value = 'mot de passe'; f.password.focus(); return 1;`);
    await press(ENTER);
    try {
      await session.waitFor('return document.querySelector("[data-action=\\"agenda.caldav.choose\\"]") !== null;', 'the found calendars');
    } catch (e) {
      await shot('agenda-caldav-failed.png');
      throw new Error(`${e.message}: ${await session.execute('return document.querySelector("[data-role=agenda-caldav]").textContent;')} ${JSON.stringify((await calls('calendarCalDavDiscover')).map((c) => c.params))}`);
    }
    const secret = (await calls('setSecret'))[0].params.value;
    assert.equal(secret, '[secret]', 'the call log never holds the password');
    // The start-up background sync is let run first (the page's clock past its due time, then
    // one turn of its timers): a pass running when the calendar is chosen makes the page skip the
    // chosen calendar's own sync and its result (a page fault, reported), which this test does
    // not look at.
    await session.executeAsync(`while (performance.now() < arguments[0]) await new Promise((r) => setTimeout(r, 100));
      await new Promise((r) => setTimeout(r, 0));`, frameSeenAt + 20000);
    await activate('[data-action="agenda.caldav.choose"]');
    await session.waitFor('return [...document.querySelectorAll(".agenda-calendar")].some((c) => c.textContent.includes("Tableau de garde"));', 'the server calendar listed');
    await session.waitFor('return document.querySelector("[data-role=agenda-caldav] [role=status]")?.textContent.startsWith("Agenda synchronisé — ") === true;', 'the sync result'); // the first pass adds 1; the background pass, 20 s after start, may have run since
    await session.waitFor('return [...document.querySelectorAll(".agenda-chip")].some((c) => c.textContent.includes("Garde serveur"));', 'the server event shown');
    await activate('[data-action="agenda.ics.subscribe"]');
    await session.waitFor('return document.querySelector("form[data-form=icsSubscription]") !== null;', 'the subscription form');
    await session.execute(`const f = document.querySelector('form[data-form=icsSubscription]'); f.url.value = 'webcal://FERIES.example.invalid/fr.ics'; f.url.focus(); return 1;`);
    await press(ENTER);
    await session.waitFor('return document.querySelector("[data-role=agenda-ics] [role=status]")?.textContent.startsWith("Agenda actualisé — ajoutés : 1") === true;', 'the subscription result');
    const listed = await session.execute('return [...document.querySelectorAll(".agenda-calendar")].map((c) => c.textContent.trim());');
    assert.ok(listed.some((l) => l.startsWith('Fériés') && l.includes('Lecture seule')), JSON.stringify(listed));
    await session.execute('document.querySelector(".agenda-sidebar").scrollTop = 0; document.querySelector(".agenda-options summary").scrollIntoView(); return 1;');
    await shot('agenda-sources.png');
  });
});
