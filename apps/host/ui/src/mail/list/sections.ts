// Date sections of the list (and due sections when sorting by due date), and the category groups
// shown when every category is listed grouped.
import { TRIAGE_CATEGORIES } from '../../assistant/triage';
import { dueState } from './filters';
import { localDay, midnight } from './instants';
import { rowInstant } from './sort';
import type { MessageListItem } from './types';

export interface Section {
  key: string;
  label: string;
  rows: MessageListItem[];
}

type Translate = (key: string) => string;

function capitalise(text: string, locale: string): string {
  return text ? text.charAt(0).toLocaleUpperCase(locale) + text.slice(1) : text;
}

function relative(locale: string, value: number, unit: 'day' | 'week'): string {
  try {
    return capitalise(new Intl.RelativeTimeFormat(locale, { numeric: 'auto' }).format(value, unit), locale);
  } catch {
    return capitalise(new Intl.RelativeTimeFormat('fr', { numeric: 'auto' }).format(value, unit), 'fr');
  }
}

function monthLabel(locale: string, year: number, month: number): string {
  const d = new Date(year, month, 1);
  try {
    return capitalise(new Intl.DateTimeFormat(locale, { month: 'long', year: 'numeric' }).format(d), locale);
  } catch {
    return `${year}-${String(month + 1).padStart(2, '0')}`;
  }
}

const DAY_MS = 86_400_000;

// Keys of memoised rows, per day of "now".
const keys = new WeakMap<MessageListItem, { day: number; key: string }>();

/** The section key of a row by date ("today", "yesterday", "lastWeek", "YYYY-MM" or "undated"). */
export function dateKey(row: MessageListItem, now: Date, today = midnight(now).getTime()): string {
  const known = keys.get(row);
  if (known && known.day === today) return known.key;
  const key = computeDateKey(row, now, today);
  keys.set(row, { day: today, key });
  return key;
}

function computeDateKey(row: MessageListItem, now: Date, today: number): string {
  const t = rowInstant(row);
  if (Number.isNaN(t)) return 'undated';
  const d = new Date(t);
  const back = Math.round((today - midnight(d).getTime()) / DAY_MS);
  if (back === 0 || (back < 0 && localDay(d) === localDay(now))) return 'today';
  if (back === 1) return 'yesterday';
  if (back > 1 && back < 7) return 'lastWeek';
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}`;
}

/** The label of a section key, in the locale's words. */
export function sectionLabel(key: string, locale: string, t: Translate): string {
  if (key.startsWith('category-')) return t(`messageList.category.${key.slice('category-'.length)}`);
  switch (key) {
    case 'pinned': return t('messageList.pinned');
    case 'today': return relative(locale, 0, 'day');
    case 'yesterday': return relative(locale, -1, 'day');
    case 'lastWeek': return t('messageList.dateGroups.lastWeek');
    case 'undated': return t('messageList.dateGroups.undated');
    case 'due-today': return relative(locale, 0, 'day');
    case 'due-tomorrow': return relative(locale, 1, 'day');
    case 'due-thisWeek': return relative(locale, 0, 'week');
    case 'due-nextWeek': return relative(locale, 1, 'week');
    case 'due-overdue': return t('messageList.filter.flagOverdue');
    case 'due-none': return t('messageList.dueGroups.none');
    case 'due-later': return t('messageList.dueGroups.later');
    default: {
      const m = /^(\d{4})-(\d{2})$/.exec(key);
      return m ? monthLabel(locale, Number(m[1]), Number(m[2]) - 1) : key;
    }
  }
}

/** Consecutive rows with the same key form one section; pinned rows are "pinned". */
export function dateSections(rows: readonly MessageListItem[], locale: string, t: Translate, dueMode: boolean, weekStart: number, now: Date): Section[] {
  const out: Section[] = [];
  const today = midnight(now).getTime();
  for (const row of rows) {
    const key = row.pinned ? 'pinned' : dueMode ? `due-${dueState(row.flagged ? row.flagDue : undefined, now, weekStart)}` : dateKey(row, now, today);
    const last = out[out.length - 1];
    if (last && last.key === key) last.rows.push(row);
    else out.push({ key, label: sectionLabel(key, locale, t), rows: [row] });
  }
  return out;
}

/** One group per category in the fixed order, empty ones left out. */
export function categorySections(rows: readonly MessageListItem[], t: Translate): Section[] {
  return TRIAGE_CATEGORIES.map((c) => ({
    key: `category-${c}`,
    label: t(`messageList.category.${c}`),
    rows: rows.filter((r) => (r.category ?? 'primary') === c),
  })).filter((s) => s.rows.length > 0);
}
