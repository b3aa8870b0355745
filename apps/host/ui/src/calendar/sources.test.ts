import { describe, expect, it } from 'vitest';
import { syntheticEvent } from '../dom';
import { createAgendaController } from './agenda-controller';
import type { CalendarStore } from './store';

interface PageAgent {
  record(method: string, params: unknown): void;
  takeOnce(method: string): { result?: unknown; error?: string } | undefined;
  answer(method: string, params: unknown): { result?: unknown; error?: { message: string } };
}
// The fake agent's page side, in process: the answers the real shell's tests get.
const FAKE = '../../../../../tests/fake-agent/page-agent.mjs';
const { createPageAgent } = (await import(FAKE)) as { createPageAgent: (seed: unknown, write: () => void) => PageAgent };
import { createCalendarStore } from './store';
import { createCalendarSources, exportFileName, normaliseSubscriptionUrl, type PickedFile } from './sources';

const NOW = Date.UTC(2026, 11, 19, 9);

const ics = (uid: string, summary: string) =>
  ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:x', 'BEGIN:VEVENT', `UID:${uid}`, 'DTSTAMP:20261201T000000Z', 'DTSTART:20261221T090000Z', 'DTEND:20261221T100000Z', `SUMMARY:${summary}`, 'END:VEVENT', 'END:VCALENDAR', ''].join('\r\n');

/** The fake agent's page side in process: the same answers the real shell's tests get. */
function setup(seed: Record<string, unknown> = {}, group: Record<string, unknown> = {}, more: { pick?: PickedFile[] | Error; saved?: Array<{ name: string; type: string; text: string }> } = {}) {
  const agent = createPageAgent({ calendars: [{ id: 'quillane.local', displayName: 'Quillane', color: null, caldavUrl: null, readOnly: false, visible: true }], ...seed }, () => undefined);
  const calls: Array<{ method: string; params: Record<string, unknown> }> = [];
  const call = async (method: string, params: Record<string, unknown>) => {
    calls.push({ method, params });
    agent.record(method, params);
    const once = agent.takeOnce(method);
    if (once?.error) throw new Error(once.error);
    const a = agent.answer(method, params);
    if (a.error) throw new Error(a.error.message);
    return a.result;
  };
  const store: CalendarStore = createCalendarStore(call);
  let stored: Record<string, unknown> = { ...group };
  const deleted: string[] = [];
  const secrets = {
    setSecret: async (value: string) => ((await call('setSecret', { value })) as { ref: string }).ref,
    deleteSecret: async (ref: string) => {
      deleted.push(ref);
      await call('deleteSecret', { ref });
    },
    getSecret: async () => { throw new Error('écriture seule'); },
  };
  let sources: ReturnType<typeof createCalendarSources> | null = null;
  const agenda = createAgendaController({
    store, options: { read: async () => stored, write: async (p) => void (stored = { ...stored, ...p }) }, now: () => NOW, zones: () => ['UTC'],
    loadSections: () => sources?.load(),
  });
  sources = createCalendarSources({
    agenda, call, store, secrets, readGroup: () => stored, writeGroup: async (p) => void (stored = { ...stored, ...p }), now: () => NOW,
    pickFiles: async () => { if (more.pick instanceof Error) throw more.pick; return more.pick ?? []; },
    saveFile: async (f) => { more.saved?.push({ name: f.name, type: f.type, text: new TextDecoder().decode(f.bytes) }); return true; },
  });
  const act = async (name: string, attrs: Record<string, string> = {}, fields: Record<string, string> = {}) => {
    const el = { getAttribute: (k: string) => attrs[k] ?? null, closest: () => el, getFormFieldValue: (k: string) => fields[k], toggleAttribute: () => false };
    await sources!.actions[name]!(el, syntheticEvent());
  };
  return { agent, agenda, sources, calls, act, deleted, stored: () => stored, methods: () => calls.map((c) => c.method) };
}

const caldavSeed = {
  caldavServers: {
    'https://dav.cabinet.invalid/': [
      { url: 'https://dav.cabinet.invalid/cal/perso/', displayName: 'Perso', color: '#336699', readOnly: false },
      { url: 'https://dav.cabinet.invalid/cal/garde/', displayName: 'Gardes', color: null, readOnly: true },
    ],
  },
  caldavItems: { 'https://dav.cabinet.invalid/cal/perso/': [{ icalendar: ics('srv-1@dav', 'Réunion serveur'), href: 'https://dav.cabinet.invalid/cal/perso/srv-1.ics', etag: '"e0"' }] },
};

describe('calendar sources', () => {
  it.each([
    ['webcal://Calendrier.Example.FR/feries.ics', 'https://calendrier.example.fr/feries.ics'],
    ['  https://EXAMPLE.org ', 'https://example.org/'],
    ['http://example.org/a.ics', null],
    ['https://user:pw@example.org/a.ics', null],
    ['https://example.org/a b.ics', null],
  ])('published address %j', (text, want) => {
    if (want) expect(normaliseSubscriptionUrl(text)).toBe(want);
    else expect(() => normaliseSubscriptionUrl(text)).toThrow(/https|identifiants/);
  });

  it.each([
    ['Équipe Médicale', 'equipe-medicale.ics'],
    ['  ', 'agenda.ics'],
    ['Garde — Été 2027 !', 'garde-ete-2027.ics'],
    ['x'.repeat(70), `${'x'.repeat(60)}.ics`],
  ])('export name of %j', (name, want) => expect(exportFileName(name)).toBe(want));

  it('an http server is refused without contacting anything; the typed password is never kept', async () => {
    const t = setup(caldavSeed);
    await t.agenda.load();
    await t.act('agenda.caldav.connect');
    await t.act('caldavServer', {}, { serverUrl: 'http://dav.cabinet.invalid/', username: 'martin', password: 'secret' });
    expect(t.agenda.getModel().caldav?.form).toEqual({ serverUrl: 'http://dav.cabinet.invalid/', username: 'martin', invalid: true });
    expect(t.methods().filter((m) => m.startsWith('calendarCalDav') || m === 'setSecret')).toEqual([]);
    expect(JSON.stringify(t.agenda.getModel())).not.toContain('secret');
  });

  it('discovering twice forgets the first credentials; choosing connects and synchronises; forgetting one keeps shared credentials', async () => {
    const t = setup(caldavSeed);
    await t.agenda.load();
    await t.act('agenda.caldav.connect');
    const form = { serverUrl: 'https://dav.cabinet.invalid/', username: 'martin', password: 'mot de passe' };
    await t.act('caldavServer', {}, form);
    await t.act('caldavServer', {}, form);
    expect(t.deleted).toEqual(['fake-secret-1']);
    expect(t.agenda.getModel().caldav?.found.map((f) => f.displayName)).toEqual(['Perso', 'Gardes']);
    await t.act('agenda.caldav.choose', { 'data-caldav-url': 'https://dav.cabinet.invalid/cal/perso/' });
    expect(t.agenda.getModel().caldav?.outcome).toEqual({ created: 1, updated: 0, deleted: 0, pushed: 0, failed: 0 });
    await t.act('agenda.caldav.choose', { 'data-caldav-url': 'https://dav.cabinet.invalid/cal/garde/' });
    const accounts = t.stored()['caldav'] as Array<{ calendarUrl: string; credentialsSecretRef: string; lastSyncAt?: string }>;
    expect(accounts.map((a) => [a.calendarUrl, a.credentialsSecretRef])).toEqual([['https://dav.cabinet.invalid/cal/perso/', 'fake-secret-2'], ['https://dav.cabinet.invalid/cal/garde/', 'fake-secret-2']]);
    expect(accounts[0]!.lastSyncAt).toBe('2026-12-19T09:00:00.000Z');
    expect(t.agenda.getModel().caldav?.form).toBeNull();
    expect(t.agenda.getModel().calendars.map((c) => [c.displayName, c.readOnly, c.caldavUrl !== null])).toEqual([['Quillane', false, false], ['Perso', false, true], ['Gardes', true, true]]);
    expect(t.agenda.cachedEvents().map((e) => e.summary)).toContain('Réunion serveur');
    await t.act('agenda.caldav.forget', { 'data-caldav-url': 'https://dav.cabinet.invalid/cal/garde/' });
    expect(t.deleted).toEqual(['fake-secret-1']);
    await t.act('agenda.caldav.forget', { 'data-caldav-url': 'https://dav.cabinet.invalid/cal/perso/' });
    expect([t.deleted, t.stored()['caldav']]).toEqual([['fake-secret-1', 'fake-secret-2'], undefined]);
  });

  it('an event changed on the server first is refused as a failed save with nothing changed; moving it home deletes it on the server', async () => {
    const t = setup(caldavSeed);
    await t.agenda.load();
    expect(await t.sources.connectServer('https://dav.cabinet.invalid/', 'fake-secret-unknown')).toBe('failed');
    const ref = (t.agent.answer('setSecret', { value: '{"username":"m","password":"p"}' }).result as { ref: string }).ref;
    expect(await t.sources.connectServer('https://dav.cabinet.invalid/', ref)).toBe('connected');
    expect(await t.sources.connectServer('https://dav.cabinet.invalid/', ref)).toBe('already');
    await t.sources.backgroundSync();
    const { createItemWriter } = await import('./items');
    const { createEventEditor } = await import('./event-editor');
    const logged = async (m: string, p: Record<string, unknown>): Promise<unknown> => {
      t.calls.push({ method: m, params: p });
      const a = t.agent.answer(m, p);
      if (a.error) throw new Error(a.error.message);
      return a.result;
    };
    const store = createCalendarStore(logged);
    const writer = createItemWriter(logged, store, (c) => t.sources.accountFor(c));
    const editor = createEventEditor({ agenda: t.agenda, store, writer, now: () => NOW });
    const item = t.agenda.cachedEvents().find((e) => e.uid === 'srv-1@dav')!;
    t.agent.answer('fakeCalDavServerChange', { calendarUrl: 'https://dav.cabinet.invalid/cal/perso/', href: item.caldavHref, icalendar: ics('srv-1@dav', 'Changé ailleurs') });
    const act = async (name: string, attrs: Record<string, string> = {}, fields: Record<string, string> = {}) => {
      const all = name === 'agendaEvent' ? { 'data-form': 'agendaEvent', ...attrs } : attrs;
      const el = { getAttribute: (k: string) => all[k] ?? null, closest: () => el, getFormFieldValue: (k: string) => fields[k], toggleAttribute: () => false };
      await editor.actions[name]!(el, syntheticEvent());
    };
    await t.agenda.actions['agenda.view']!({ getAttribute: () => 'month', closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false }, syntheticEvent());
    await act('agenda.editEvent', { 'data-event-id': item.id });
    await act('agendaEvent', {}, { summary: 'Réunion modifiée ici' });
    expect([t.agenda.getModel().notice, Boolean(t.agenda.getModel().editor)]).toEqual([{ kind: 'eventFailed' }, true]);
    await t.agenda.reload();
    expect(t.agenda.cachedEvents().find((e) => e.uid === 'srv-1@dav')?.summary).toBe('Réunion serveur');
    // Moved to the local calendar: written there without href, then deleted on the server.
    await act('agendaEvent', {}, { calendarId: 'quillane.local' });
    const writes = t.calls.filter((c) => /^calendar(EventSave|EventDelete|CalDavPutEvent|CalDavDeleteEvent)$/.test(c.method));
    expect(writes.slice(-2).map((c) => c.method)).toEqual(['calendarEventSave', 'calendarCalDavDeleteEvent']);
    expect(writes.at(-2)!.params['icalendar']).not.toMatch(/href/i);
    expect(t.agenda.getModel().notice).toEqual({ kind: 'eventSaved' });
  });

  it('a published calendar: subscribe, read-only copy, refresh, a failure keeps the address, remove', async () => {
    const url = 'https://feries.example.org/fr.ics';
    const t = setup({ published: { [url]: { displayName: 'Jours fériés', color: '#c2410c', icalendar: ics('noel@feries', 'Noël') } } });
    await t.agenda.load();
    await t.act('agenda.ics.subscribe');
    await t.act('icsSubscription', {}, { url: 'webcal://Feries.Example.org/fr.ics' });
    const sub = t.agenda.getModel().subscriptions!;
    expect([sub.outcome, sub.form, sub.list.map((s) => s.url)]).toEqual([{ created: 1, updated: 0, deleted: 0, unchanged: 0 }, null, [url]]);
    const cal = t.agenda.getModel().calendars.find((c) => c.displayName === 'Jours fériés')!;
    expect([cal.readOnly, cal.caldavUrl, cal.color]).toEqual([true, null, '#c2410c']);
    await t.act('agenda.ics.refresh', { 'data-calendar-id': cal.id });
    expect(t.agenda.getModel().subscriptions?.outcome).toEqual({ created: 0, updated: 0, deleted: 0, unchanged: 1 });
    await t.act('agenda.ics.subscribe');
    await t.act('icsSubscription', {}, { url: 'https://nowhere.example.org/x.ics' });
    expect(t.agenda.getModel().subscriptions).toMatchObject({ error: 'add', form: { url: 'https://nowhere.example.org/x.ics' } });
    await t.act('agenda.ics.remove', { 'data-calendar-id': cal.id });
    expect([t.stored()['subscriptions'], t.agenda.getModel().calendars.some((c) => c.id === cal.id)]).toEqual([[], false]);
  });

  it('importing two files with the same UID imports it once; a refused resource counts as skipped; export saves the calendar', async () => {
    const enc = (s: string) => new TextEncoder().encode(s);
    const saved: Array<{ name: string; type: string; text: string }> = [];
    const pick: PickedFile[] = [
      { filename: 'a.ics', mimeType: 'text/calendar', data: enc(ics('same@x', 'Un')) },
      { filename: 'b.ics', mimeType: 'text/calendar', data: enc(ics('same@x', 'Un bis') + ics('other@x', 'Deux')) },
      { filename: 'c.txt', mimeType: 'text/plain', data: enc('pas un agenda') },
    ];
    const t = setup({ once: { calendarEventSave: [{ result: null }, { error: 'disque plein' }] } }, {}, { pick, saved });
    await t.agenda.load();
    await t.act('agenda.file.import', {}, { calendarId: 'quillane.local' });
    expect(t.agenda.getModel().icsFile?.result).toEqual({ kind: 'imported', imported: 1, skipped: 2 });
    await t.act('agenda.file.export', {}, { calendarId: 'quillane.local' });
    expect(saved.map((s) => [s.name, s.type])).toEqual([['quillane.ics', 'text/calendar']]);
    expect(saved[0]!.text).toContain('UID:same@x');
    expect(t.agenda.getModel().icsFile?.result).toEqual({ kind: 'exported', count: 1 });
  });

  it('files that are not calendars import nothing', async () => {
    const t = setup({}, {}, { pick: [{ filename: 'x.ics', mimeType: 'text/calendar', data: new TextEncoder().encode('bonjour') }] });
    await t.agenda.load();
    await t.act('agenda.file.import', {}, { calendarId: 'quillane.local' });
    expect(t.agenda.getModel().icsFile?.result).toEqual({ kind: 'error', reason: 'notCalendar' });
    const broken = setup({}, {}, { pick: new Error('lecture') });
    await broken.agenda.load();
    await broken.act('agenda.file.import', {}, { calendarId: 'quillane.local' });
    expect(broken.agenda.getModel().icsFile?.result).toEqual({ kind: 'error', reason: 'read' });
  });
});

