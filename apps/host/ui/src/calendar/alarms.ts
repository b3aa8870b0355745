// Reminders as VALARM blocks: the one relative form the page understands, and absolute ones it
// only reads. Other alarms are never touched.
import { escapeText, firstProperty, paramValue, parseContentLine, parseDateTime, parseDuration } from './ical';
import type { CalendarDateTime, ICalComponent } from './ical';
import { toInstant } from './zones';

export type AlarmAnchor = 'start' | 'end';

export const MAX_REMINDER_MINUTES = 40320;

function actionOk(alarm: ICalComponent): boolean {
  const action = (firstProperty(alarm, 'ACTION')?.value ?? '').trim().toUpperCase();
  return action === 'DISPLAY' || action === 'AUDIO';
}

// Minutes before the anchor for an understood alarm, else null.
export function understoodMinutes(alarm: ICalComponent, anchor: AlarmAnchor): number | null {
  if (alarm.name !== 'VALARM' || !actionOk(alarm)) return null;
  const trigger = firstProperty(alarm, 'TRIGGER');
  if (!trigger) return null;
  if ((paramValue(trigger, 'VALUE') ?? '').toUpperCase() === 'DATE-TIME') return null;
  if ((paramValue(trigger, 'RELATED') === 'END') !== (anchor === 'end')) return null;
  if (firstProperty(alarm, 'REPEAT') || firstProperty(alarm, 'DURATION')) return null;
  const seconds = parseDuration(trigger.value);
  if (seconds === null || seconds > 0 || seconds % 60 !== 0) return null;
  const minutes = -seconds / 60;
  return minutes <= MAX_REMINDER_MINUTES ? minutes : null;
}

export function readReminders(c: ICalComponent, anchor: AlarmAnchor): number[] {
  const out: number[] = [];
  for (const a of c.components) {
    const m = understoodMinutes(a, anchor);
    if (m !== null && !out.includes(m)) out.push(m);
  }
  return out.length > 1 ? out.sort((a, b) => b - a) : out;
}

export function readReminderTimes(c: ICalComponent): CalendarDateTime[] {
  let seen: Map<number, CalendarDateTime> | null = null;
  for (const a of c.components) {
    if (a.name !== 'VALARM' || !actionOk(a)) continue;
    const trigger = firstProperty(a, 'TRIGGER');
    if (!trigger || (paramValue(trigger, 'VALUE') ?? '').toUpperCase() !== 'DATE-TIME') continue;
    const dt = parseDateTime(trigger);
    if (!dt || dt.dateOnly) continue;
    const t = toInstant(dt).instant;
    seen ??= new Map();
    if (!seen.has(t)) seen.set(t, dt);
  }
  return seen ? [...seen.entries()].sort((a, b) => a[0] - b[0]).map((e) => e[1]) : [];
}

export function normaliseReminders(list: number[]): number[] {
  const out = new Set<number>();
  for (const m of list) if (Number.isInteger(m) && m >= 0 && m <= MAX_REMINDER_MINUTES) out.add(m);
  return [...out].sort((a, b) => b - a);
}

export function alarmLines(minutes: number[], summary: string, anchor: AlarmAnchor): string[] {
  const lines: string[] = [];
  const text = summary.trim() ? escapeText(summary.trim()) : 'Rappel';
  for (const m of normaliseReminders(minutes)) {
    lines.push('BEGIN:VALARM', 'ACTION:DISPLAY', `DESCRIPTION:${text}`);
    lines.push(`${anchor === 'end' ? 'TRIGGER;RELATED=END' : 'TRIGGER'}:${m === 0 ? 'PT0S' : `-PT${m}M`}`);
    lines.push('END:VALARM');
  }
  return lines;
}

function blockIsUnderstood(block: string[], anchor: AlarmAnchor): boolean {
  const alarm: ICalComponent = { name: 'VALARM', properties: [], components: [], rawLines: block };
  let depth = 0;
  for (const line of block) {
    const p = parseContentLine(line);
    if (!p) continue;
    if (p.name === 'BEGIN') depth++;
    else if (p.name === 'END') depth--;
    else if (depth === 1) alarm.properties.push(p);
  }
  return understoodMinutes(alarm, anchor) !== null;
}

// Drops the understood alarms of the component's raw lines and writes the new ones before its END.
export function replaceReminders(rawLines: string[], minutes: number[], summary: string, anchor: AlarmAnchor): string[] {
  const out: string[] = [];
  let depth = 0;
  let block: string[] | null = null;
  let blockDepth = 0;
  for (const line of rawLines) {
    const p = parseContentLine(line);
    const name = p?.name ?? '';
    const value = (p?.value ?? '').trim().toUpperCase();
    if (block) {
      block.push(line);
      if (name === 'BEGIN') blockDepth++;
      else if (name === 'END' && --blockDepth === 0) {
        if (!blockIsUnderstood(block, anchor)) out.push(...block);
        block = null;
        depth--;
      }
      continue;
    }
    if (name === 'BEGIN') {
      depth++;
      if (depth === 2 && value === 'VALARM') {
        block = [line];
        blockDepth = 1;
        continue;
      }
    } else if (name === 'END') {
      depth--;
      if (depth === 0) out.push(...alarmLines(minutes, summary, anchor));
    }
    out.push(line);
  }
  return out;
}
