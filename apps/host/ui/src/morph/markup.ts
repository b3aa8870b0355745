import { morphInnerHtml } from './morph';
import { morphChangedRows } from './range';

/**
 * Brings the container in line with `next`. `previous` is the markup it was last brought in line
 * with (null when unknown): when the two differ only in a stretch of keyed rows, only that stretch
 * is parsed. Never fails.
 */
export function morphMarkup(container: Element, previous: string | null, next: string): void {
  if (previous !== null && morphChangedRows(container, previous, next)) return;
  morphInnerHtml(container, next);
}
