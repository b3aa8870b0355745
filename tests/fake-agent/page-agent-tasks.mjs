// Task lists and tasks of the fake agent. Each task is the iCalendar text the page wrote, listed
// with its UID as id; the page reads the records from that text. CalDAV task lists are scripted:
// a write carries the entity tag it was read with, and a stale one is refused as a server would
// (HTTP 412), leaving everything unchanged.
//
// Script members (under "page"):
//   "taskLists":     [CalendarInfo, ...]                 default: none (the page creates its own)
//   "taskItems":     {listId: [icalendar text, ...]}     stored tasks ("tasks" are the scheduled ones)
//   "taskServers":   {serverUrl: [{url, displayName}]}   taskCalDavDiscover answers
//   "taskEtags":     {listId: {uid: etag}}               server positions of seeded CalDAV tasks
class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
const uidOf = (text) => /^UID:(.*)$/m.exec(text)?.[1]?.trim() ?? null;

export function tasksHandlers(seed) {
  const lists = clone(seed.taskLists) ?? [];
  const items = new Map();
  const etags = clone(seed.taskEtags) ?? {};
  for (const [id, texts] of Object.entries(seed.taskItems ?? {})) {
    items.set(id, texts.flatMap((t) => {
      const uid = uidOf(t);
      const etag = etags[id]?.[uid] ?? null;
      return uid ? [{ uid, icalendar: t, caldavHref: etag ? `/tasks/${uid}.ics` : null, caldavEtag: etag }] : [];
    }));
  }
  const servers = clone(seed.taskServers) ?? {};
  let revision = 1;
  let etagCounter = 0;
  const itemsOf = (id) => {
    if (!items.has(id)) items.set(id, []);
    return items.get(id);
  };
  const known = (id) => {
    if (!lists.some((l) => l.id === id)) throw new Refusal(`liste de tâches inconnue : ${id}`);
  };
  const store = (id, icalendar, where = {}) => {
    if (typeof icalendar !== 'string' || !/^BEGIN:VCALENDAR/m.test(icalendar) || !/^BEGIN:VTODO/m.test(icalendar)) throw new Refusal('objet iCalendar illisible');
    const uid = uidOf(icalendar);
    if (!uid) throw new Refusal('objet iCalendar sans UID');
    const list = itemsOf(id);
    const i = list.findIndex((x) => x.uid === uid);
    const next = { uid, icalendar, caldavHref: where.href ?? list[i]?.caldavHref ?? null, caldavEtag: where.etag ?? list[i]?.caldavEtag ?? null };
    if (i >= 0) list[i] = next;
    else list.push(next);
    revision += 1;
  };
  return {
    Refusal,
    handlers: {
      taskListList: () => clone(lists),
      taskListSave: ({ list }) => {
        if (typeof list?.id !== 'string' || list.id === '') throw new Refusal('liste sans identifiant');
        const i = lists.findIndex((l) => l.id === list.id);
        if (i >= 0) lists[i] = clone(list);
        else lists.push(clone(list));
      },
      taskListDelete: ({ id }) => {
        const i = lists.findIndex((l) => l.id === id);
        if (i >= 0) lists.splice(i, 1);
        items.delete(id);
      },
      taskList: ({ calendarId }) => itemsOf(calendarId).map((x) => ({ id: x.uid, calendarId, icalendar: x.icalendar, caldavHref: x.caldavHref, caldavEtag: x.caldavEtag })),
      taskRevision: () => `rev-${revision}`,
      taskSave: ({ calendarId, icalendar }) => {
        known(calendarId);
        store(calendarId, icalendar);
      },
      taskDelete: ({ calendarId, id }) => {
        const list = itemsOf(calendarId);
        const i = list.findIndex((x) => x.uid === id);
        if (i >= 0) list.splice(i, 1);
        revision += 1;
      },
      taskCalDavDiscover: ({ serverUrl }) => {
        const found = servers[serverUrl];
        if (!found) throw new Refusal('401 identifiants refusés');
        return clone(found);
      },
      taskCalDavSync: () => ({ createdLocally: 0, updatedLocally: 0, deletedLocally: 0, pushedToServer: 0, failed: 0 }),
      taskCalDavPut: ({ calendarId, icalendar, href, etag }) => {
        known(calendarId);
        const uid = uidOf(icalendar ?? '');
        const current = itemsOf(calendarId).find((x) => x.uid === uid);
        if (current?.caldavEtag && current.caldavEtag !== etag) throw new Refusal('412 l’élément a changé sur le serveur');
        store(calendarId, icalendar, { href: href ?? `/tasks/${uid}.ics`, etag: `"e${++etagCounter}"` });
      },
      taskCalDavDelete: ({ calendarId, href }) => {
        const list = itemsOf(calendarId);
        const i = list.findIndex((x) => x.caldavHref === href);
        if (i >= 0) list.splice(i, 1);
        revision += 1;
      },
    },
  };
}
