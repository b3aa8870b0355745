// Calendars and events of the fake agent. Each stored item is the iCalendar text the page wrote
// (one object per UID, overrides included), listed as the page's own parser reads it, so that the
// records have the shape the page expects. CalDAV servers, free/busy answers and published
// calendars are scripted; a write whose entity tag no longer matches the server's is refused as a
// real server would (HTTP 412), leaving everything unchanged.
//
// Script members (under "page"):
//   "calendars":      [CalendarInfo, ...]                       default: none (the page creates its own)
//   "calendarEvents": {calendarId: [icalendar text, ...]}      stored objects
//   "caldavServers":  {serverUrl: [{url, displayName, color, readOnly}, ...]}   discovery answers
//   "caldavItems":    {calendarUrl: [{icalendar, href, etag}, ...]}             the server's side
//   "caldavSync":     {calendarUrl: counts}                      sync answers (default all zero)
//   "freeBusy":       [{email, status, busy: [{start, end}]}]    calendarCalDavFreeBusy answer
//   "published":      {url: {displayName, color, icalendar}}     documents of published calendars
//   "contacts":       [ContactRecord, ...]                       addressBookList answer
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

class Refusal extends Error {}

const here = dirname(fileURLToPath(import.meta.url));
const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

let toolkit;
/** The page's own iCalendar reader, compiled once from its TypeScript source. */
function ical() {
  if (toolkit) return toolkit;
  const require = createRequire(join(here, 'package.json'));
  const { buildSync } = require('esbuild');
  const source = [
    `export { parseEvents } from ${JSON.stringify(resolve(here, '../../apps/host/ui/src/calendar/events.ts'))};`,
    `export { occurrenceKey } from ${JSON.stringify(resolve(here, '../../apps/host/ui/src/calendar/recurrence.ts'))};`,
    `export { parseComponents, standaloneObject } from ${JSON.stringify(resolve(here, '../../apps/host/ui/src/calendar/ical.ts'))};`,
  ].join('\n');
  const out = buildSync({ stdin: { contents: source, resolveDir: here, loader: 'ts' }, bundle: true, format: 'cjs', write: false, platform: 'node', logLevel: 'silent' });
  const module = { exports: {} };
  new Function('module', 'exports', out.outputFiles[0].text)(module, module.exports);
  toolkit = module.exports;
  return toolkit;
}

function uidsOf(text) {
  return [...new Set([...text.matchAll(/^UID:(.*)$/gm)].map((m) => m[1].trim()))];
}

/** The handlers of the calendar methods over their own seeded state. */
export function calendarHandlers(seed) {
  const calendars = clone(seed.calendars) ?? [];
  // calendarId -> [{uid, icalendar, caldavHref, caldavEtag}]
  const items = new Map();
  for (const [id, texts] of Object.entries(seed.calendarEvents ?? {})) {
    items.set(id, texts.flatMap((t) => uidsOf(t).slice(0, 1).map((uid) => ({ uid, icalendar: t, caldavHref: null, caldavEtag: null }))));
  }
  const servers = clone(seed.caldavServers) ?? {};
  const serverItems = new Map(Object.entries(clone(seed.caldavItems) ?? {}));
  const published = clone(seed.published) ?? {};
  let revision = 1;
  let etagCounter = 0;
  const itemsOf = (calendarId) => {
    if (!items.has(calendarId)) items.set(calendarId, []);
    return items.get(calendarId);
  };
  const knownCalendar = (calendarId) => {
    if (!calendars.some((c) => c.id === calendarId)) throw new Refusal(`agenda inconnu : ${calendarId}`);
  };
  const store = (calendarId, icalendar, where = {}) => {
    const uid = uidsOf(icalendar)[0];
    if (!uid) throw new Refusal('objet iCalendar sans UID');
    const list = itemsOf(calendarId);
    const i = list.findIndex((x) => x.uid === uid);
    const next = { uid, icalendar, caldavHref: where.href ?? list[i]?.caldavHref ?? null, caldavEtag: where.etag ?? list[i]?.caldavEtag ?? null };
    if (i >= 0) list[i] = next;
    else list.push(next);
    revision += 1;
  };
  const records = (calendarId) => {
    const { parseEvents, occurrenceKey } = ical();
    return itemsOf(calendarId).flatMap((item) =>
      parseEvents(item.icalendar, { calendarId, caldavHref: item.caldavHref, caldavEtag: item.caldavEtag }).map((e) => ({
        ...e,
        id: e.recurrenceId ? `${item.uid}#${occurrenceKey(e.recurrenceId)}` : item.uid,
      })),
    );
  };
  const secretKnown = (state, ref) => {
    if (!state.secrets.has(ref)) throw new Refusal('identifiants inconnus');
  };

  return {
    Refusal,
    /** The handlers; `state` is the page agent's own (for the secrets). */
    handlers: (state) => ({
      calendarList: () => clone(calendars),
      calendarSave: ({ calendar }) => {
        if (typeof calendar?.id !== 'string' || calendar.id === '') throw new Refusal('agenda sans identifiant');
        const i = calendars.findIndex((c) => c.id === calendar.id);
        if (i >= 0) calendars[i] = clone(calendar);
        else calendars.push(clone(calendar));
      },
      calendarDelete: ({ id }) => {
        const i = calendars.findIndex((c) => c.id === id);
        if (i >= 0) calendars.splice(i, 1);
        items.delete(id);
        revision += 1;
      },
      calendarEventList: ({ calendarId }) => records(calendarId),
      calendarRevision: () => `rev-${revision}`,
      calendarEventSave: ({ calendarId, icalendar }) => {
        knownCalendar(calendarId);
        if (typeof icalendar !== 'string' || !/^BEGIN:VCALENDAR/m.test(icalendar)) throw new Refusal('objet iCalendar illisible');
        store(calendarId, icalendar);
      },
      calendarEventDelete: ({ calendarId, id }) => {
        const list = itemsOf(calendarId);
        const [uid, key] = String(id).split('#');
        const i = list.findIndex((x) => x.uid === uid);
        if (i < 0) return;
        if (!key) list.splice(i, 1);
        else {
          // One override leaves the object; the master and the other overrides stay.
          const { parseComponents, standaloneObject, occurrenceKey, parseEvents } = ical();
          const root = parseComponents(list[i].icalendar)[0];
          const keep = root.components.filter((c) => c.name === 'VEVENT').filter((c) => {
            const rec = parseEvents(standaloneObject(root, [c]), { calendarId })[0];
            return !(rec?.recurrenceId && occurrenceKey(rec.recurrenceId) === key);
          });
          list[i] = { ...list[i], icalendar: standaloneObject(root, keep) };
        }
        revision += 1;
      },
      calendarCalDavDiscover: ({ serverUrl, credentialsSecretRef }) => {
        secretKnown(state, credentialsSecretRef);
        return clone(servers[serverUrl]) ?? [];
      },
      calendarCalDavSync: ({ calendarUrl, calendarId, credentialsSecretRef }) => {
        secretKnown(state, credentialsSecretRef);
        let created = 0;
        for (const it of serverItems.get(calendarUrl) ?? []) {
          const had = itemsOf(calendarId).some((x) => x.uid === uidsOf(it.icalendar)[0]);
          store(calendarId, it.icalendar, { href: it.href, etag: it.etag });
          if (!had) created += 1;
        }
        const scripted = seed.caldavSync?.[calendarUrl] ?? {};
        return { createdLocally: created, updatedLocally: 0, deletedLocally: 0, pushedToServer: 0, failed: 0, fullListingOnly: false, ...scripted };
      },
      calendarCalDavPutEvent: ({ calendarUrl, calendarId, icalendar, href, etag, credentialsSecretRef }) => {
        secretKnown(state, credentialsSecretRef);
        const onServer = serverItems.get(calendarUrl) ?? [];
        const uid = uidsOf(icalendar)[0];
        const there = href ? onServer.find((x) => x.href === href) : onServer.find((x) => uidsOf(x.icalendar)[0] === uid);
        if (href && there && there.etag !== etag) throw new Refusal('HTTP 412 Precondition Failed : l’objet a changé sur le serveur');
        if (!href && there) throw new Refusal('HTTP 412 Precondition Failed : un objet de même UID existe déjà');
        const next = { icalendar, href: href ?? `${calendarUrl}${encodeURIComponent(uid)}.ics`, etag: `"e${++etagCounter}"` };
        serverItems.set(calendarUrl, [...onServer.filter((x) => x !== there), next]);
        store(calendarId, icalendar, next);
      },
      calendarCalDavDeleteEvent: ({ calendarUrl, calendarId, href, credentialsSecretRef }) => {
        secretKnown(state, credentialsSecretRef);
        serverItems.set(calendarUrl, (serverItems.get(calendarUrl) ?? []).filter((x) => x.href !== href));
        const list = itemsOf(calendarId);
        const i = list.findIndex((x) => x.caldavHref === href);
        if (i >= 0) list.splice(i, 1);
        revision += 1;
      },
      calendarCalDavFreeBusy: ({ credentialsSecretRef }) => {
        secretKnown(state, credentialsSecretRef);
        return clone(seed.freeBusy) ?? [];
      },
      calendarIcsRefresh: ({ url, calendarId }) => {
        const doc = published[url];
        if (!doc) throw new Refusal(`agenda publié injoignable : ${url}`);
        const before = new Map(itemsOf(calendarId).map((x) => [x.uid, x.icalendar]));
        const { parseComponents, standaloneObject } = ical();
        const root = parseComponents(doc.icalendar)[0];
        const byUid = new Map();
        for (const c of root?.components ?? []) {
          if (c.name !== 'VEVENT') continue;
          const uid = c.properties.find((p) => p.name === 'UID')?.value;
          if (uid) byUid.set(uid, [...(byUid.get(uid) ?? []), c]);
        }
        const counts = { displayName: doc.displayName ?? null, color: doc.color ?? null, created: 0, updated: 0, deleted: 0, unchanged: 0 };
        const next = [];
        for (const [uid, comps] of byUid) {
          const text = standaloneObject(root, comps);
          if (!before.has(uid)) counts.created += 1;
          else if (before.get(uid) === text) counts.unchanged += 1;
          else counts.updated += 1;
          next.push({ uid, icalendar: text, caldavHref: null, caldavEtag: null });
        }
        counts.deleted = [...before.keys()].filter((u) => !byUid.has(u)).length;
        items.set(calendarId, next);
        revision += 1;
        return counts;
      },
      openExternalLink: ({ url }) => {
        if (!/^https?:\/\//.test(String(url))) throw new Refusal('lien refusé');
      },
      addressBookList: () => clone(seed.contacts) ?? [],
      // For the tests: someone else changes an object on the server (its entity tag moves on).
      fakeCalDavServerChange: ({ calendarUrl, href, icalendar }) => {
        const it = (serverItems.get(calendarUrl) ?? []).find((x) => x.href === href);
        if (!it) throw new Refusal(`objet inconnu sur le serveur : ${href}`);
        it.icalendar = icalendar;
        it.etag = `"e${++etagCounter}"`;
      },
    }),
  };
}
