// The display order of the list as entries: section headers and rows, and the rendered slice of
// it (the rest stands as two spacers, counted in rows and in headers so the page sizes them).
import { categorySections, dateSections, type MessageListItem, type Section } from '../list';
import type { MessageListModel, Viewport } from './model';

export type Entry = { kind: 'section'; section: Section } | { kind: 'row'; row: MessageListItem };

// The last entries built, so that redraws while scrolling a large list build them once.
let last: { items: MessageListModel['items']; key: string; entries: Entry[] } | null = null;

/** The display order: rows, with their section headers (labels still keys) when sections apply. Pure, memoised. */
export function listEntries(model: MessageListModel, locale: string): Entry[] {
  const o = model.options;
  const key = JSON.stringify([locale, o.groupCategories, o.categoryTabs.active, o.filter, o.dateSections, model.sort.field, o.weekStart, new Date(o.now).toDateString()]);
  if (last && last.items === model.items && last.key === key) return last.entries;
  const entries = buildEntries(model, locale);
  last = { items: model.items, key, entries };
  return entries;
}

function buildEntries(model: MessageListModel, locale: string): Entry[] {
  // Labels are drawn from the keys when rendering, so the entries do not depend on the texts.
  const t = (key: string): string => key;
  const o = model.options;
  let sections: Section[] | null = null;
  if (o.groupCategories && o.categoryTabs.active === 'all' && o.filter !== 'screener') sections = categorySections(model.items, t);
  else if (o.dateSections) sections = dateSections(model.items, locale, t, model.sort.field === 'flagDue', o.weekStart, new Date(o.now));
  if (!sections) return model.items.map((row) => ({ kind: 'row', row }));
  return sections.flatMap((section): Entry[] => [{ kind: 'section', section }, ...section.rows.map((row): Entry => ({ kind: 'row', row }))]);
}

export interface Slice {
  start: number;
  end: number;
  before: { rows: number; heads: number };
  after: { rows: number; heads: number };
}

function count(entries: readonly Entry[], from: number, to: number): { rows: number; heads: number } {
  let heads = 0;
  for (let i = from; i < to; i++) if (entries[i]!.kind === 'section') heads++;
  return { rows: to - from - heads, heads };
}

export function sliceOf(entries: readonly Entry[], viewport: Viewport | undefined): Slice {
  const start = viewport ? Math.max(0, Math.min(viewport.start, entries.length)) : 0;
  const end = viewport ? Math.max(start, Math.min(viewport.end, entries.length)) : entries.length;
  return { start, end, before: count(entries, 0, start), after: count(entries, end, entries.length) };
}
