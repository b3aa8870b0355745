// Notebooks and notes of the fake agent. Each note is the iCalendar text the page wrote, listed
// with its UID as id; the page reads the records from that text.
//
// Script members (under "page"):
//   "notebooks":  [CalendarInfo, ...]                 default: none (the page creates its own)
//   "noteItems":  {notebookId: [icalendar text, ...]} stored notes
class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
const uidOf = (text) => /^UID:(.*)$/m.exec(text)?.[1]?.trim() ?? null;

export function notesHandlers(seed) {
  const lists = clone(seed.notebooks) ?? [];
  const items = new Map(Object.entries(clone(seed.noteItems) ?? {}).map(([id, texts]) => [id, texts.map((t) => ({ uid: uidOf(t), icalendar: t })).filter((x) => x.uid)]));
  const itemsOf = (id) => {
    if (!items.has(id)) items.set(id, []);
    return items.get(id);
  };
  return {
    Refusal,
    handlers: {
      journalListList: () => clone(lists),
      journalListSave: ({ list }) => {
        if (typeof list?.id !== 'string' || list.id === '') throw new Refusal('carnet sans identifiant');
        const i = lists.findIndex((l) => l.id === list.id);
        if (i >= 0) lists[i] = clone(list);
        else lists.push(clone(list));
      },
      journalListDelete: ({ id }) => {
        const i = lists.findIndex((l) => l.id === id);
        if (i >= 0) lists.splice(i, 1);
        items.delete(id);
      },
      journalList: ({ calendarId }) => itemsOf(calendarId).map((x) => ({ id: x.uid, calendarId, icalendar: x.icalendar })),
      journalSave: ({ calendarId, icalendar }) => {
        const list = lists.find((l) => l.id === calendarId);
        if (!list) throw new Refusal(`carnet inconnu : ${calendarId}`);
        if (list.readOnly) throw new Refusal('carnet en lecture seule');
        if (typeof icalendar !== 'string' || !/^BEGIN:VJOURNAL/m.test(icalendar)) throw new Refusal('objet iCalendar illisible');
        const uid = uidOf(icalendar);
        if (!uid) throw new Refusal('objet iCalendar sans UID');
        const all = itemsOf(calendarId);
        const i = all.findIndex((x) => x.uid === uid);
        if (i >= 0) all[i] = { uid, icalendar };
        else all.push({ uid, icalendar });
      },
      journalDelete: ({ calendarId, id }) => {
        const all = itemsOf(calendarId);
        const i = all.findIndex((x) => x.uid === id);
        if (i >= 0) all.splice(i, 1);
      },
    },
  };
}
