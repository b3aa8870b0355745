// Drafts, templates and scheduled tasks of the fake agent: stored as the page sends them (their
// attachments stay Base64, as a real agent keeps them) and listed in the order they were saved.
//
// Script members (under "page"): "drafts", "templates", "tasks": [record, ...] already stored.

class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

function keyed(list) {
  const map = new Map();
  for (const r of list ?? []) if (typeof r?.id === 'string') map.set(r.id, clone(r));
  return map;
}

function store(map, what) {
  return {
    list: () => [...map.values()].map(clone),
    save: (record) => {
      if (typeof record?.id !== 'string') throw new Refusal(`${what} sans identifiant`);
      map.set(record.id, clone(record));
    },
    remove: ({ id }) => void map.delete(id),
  };
}

/** The handlers of the compose methods over their own seeded state. */
export function composeHandlers(seed) {
  const drafts = store(keyed(seed.drafts), 'brouillon');
  const templates = store(keyed(seed.templates), 'modèle');
  const taskMap = keyed(seed.tasks);
  const tasks = store(taskMap, 'tâche');
  return {
    Refusal,
    handlers: {
      draftList: drafts.list,
      draftSave: ({ draft }) => drafts.save(draft),
      draftRemove: drafts.remove,
      templateList: templates.list,
      templateSave: ({ template }) => templates.save(template),
      templateRemove: templates.remove,
      productivitySchedule: ({ task }) => tasks.save(task),
      productivityList: tasks.list,
      productivityGet: ({ id }) => clone(taskMap.get(id)) ?? null,
      productivityCancel: tasks.remove,
    },
  };
}
