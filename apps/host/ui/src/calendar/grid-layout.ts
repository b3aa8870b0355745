// The timed grid's geometry: the span of hours shown, each occurrence's place and height in
// minutes, and the lane layout of overlapping occurrences. Pure.

export const MIN_CHIP_MINUTES = 25;
/** An occurrence starting less than this after a group's start joins it side by side. */
export const CLUSTER_JOIN_MINUTES = 15;
export const MAX_INDENT = 3;
const DAY_MINUTES = 1440;

/** One timed occurrence of a day as minutes past that day's midnight (0 and 1,440 at most). */
export interface DayInterval {
  start: number;
  end: number;
}

export interface GridSpan {
  first: number;
  last: number;
}

/** Minutes past the local midnight `dayStart` (clock reading, so a change of offset keeps hours). */
export function dayMinutes(instant: number, dayStart: number, dayEnd: number): number {
  if (instant <= dayStart) return 0;
  if (instant >= dayEnd) return DAY_MINUTES;
  const d = new Date(instant);
  return d.getHours() * 60 + d.getMinutes();
}

/** The working hours widened to cover every interval, rounded to whole hours, one hour at least. */
export function gridSpan(work: { start: number; end: number }, intervals: readonly DayInterval[]): GridSpan {
  let first = work.start;
  let last = work.end;
  for (const i of intervals) {
    first = Math.min(first, i.start);
    last = Math.max(last, i.end, Math.min(DAY_MINUTES, i.start + MIN_CHIP_MINUTES));
  }
  last = Math.min(DAY_MINUTES, last);
  first = Math.floor(first / 60) * 60;
  last = Math.ceil(last / 60) * 60;
  if (last - first < 60) {
    if (first + 60 <= DAY_MINUTES) last = first + 60;
    else first = last - 60;
  }
  return { first, last };
}

export interface ChipPlace {
  top: number;
  height: number;
  lane: number;
  lanes: number;
  indent: number;
  lines: number;
}

/** Text lines that fit a chip of that height in minutes (0.8 px a minute, 15 px a line). */
export function chipLines(heightMinutes: number): number {
  return Math.max(1, Math.floor((heightMinutes * 0.8 - 2 - 3.84) / 15));
}

interface Cluster {
  start: number;
  laneEnds: number[];
  indent: number;
  members: ChipPlace[];
}

/**
 * Places one day's timed intervals, given in day order, on a grid starting at `gridFirst`.
 * A group of occurrences that start within 15 minutes of each other shares lanes; a later
 * overlapping one opens a group indented one step further, at most three steps.
 */
export function layoutDay(intervals: readonly DayInterval[], gridFirst: number): ChipPlace[] {
  const places: ChipPlace[] = [];
  let open: Cluster[] = [];
  const close = (c: Cluster): void => {
    for (const m of c.members) m.lanes = c.laneEnds.length;
  };
  for (const i of intervals) {
    const height = Math.max(i.end - i.start, MIN_CHIP_MINUTES);
    const end = i.start + height;
    open = open.filter((c) => {
      if (Math.max(...c.laneEnds) > i.start) return true;
      close(c);
      return false;
    });
    const place: ChipPlace = { top: i.start - gridFirst, height, lane: 0, lanes: 1, indent: 0, lines: chipLines(height) };
    const joined = [...open].reverse().find((c) => i.start - c.start < CLUSTER_JOIN_MINUTES);
    if (joined) {
      let lane = joined.laneEnds.findIndex((e) => e <= i.start);
      if (lane < 0) lane = joined.laneEnds.length;
      joined.laneEnds[lane] = end;
      place.lane = lane;
      place.indent = joined.indent;
      joined.members.push(place);
    } else {
      const indent = open.length === 0 ? 0 : Math.min(MAX_INDENT, Math.max(...open.map((c) => c.indent)) + 1);
      open.push({ start: i.start, laneEnds: [end], indent, members: [place] });
      place.indent = indent;
    }
    places.push(place);
  }
  for (const c of open) close(c);
  return places;
}
