// Spreadsheet sheets as one HTML document: a section per sheet with its name and a table of at
// most 1000 rows; dates as YYYY-MM-DD (an invalid one empty), every cell escaped.
import { escapeHtml } from '../../../html';

export const SHEET_ROW_LIMIT = 1000;

export type SheetCell = string | number | boolean | Date | null | undefined;

export interface SheetRows {
  readonly sheet: string;
  readonly data: ReadonlyArray<ReadonlyArray<SheetCell>>;
}

const SHEET_STYLE = '<style>body{font:13px system-ui,-apple-system,"Segoe UI",Roboto,Ubuntu,"Noto Sans",sans-serif;margin:8px}'
  + 'h2{font-size:14px;margin:16px 0 6px}table{border-collapse:collapse}'
  + 'td{border:1px solid #c4c7c5;padding:2px 6px;white-space:nowrap;vertical-align:top}</style>';

export function cellText(cell: SheetCell): string {
  if (cell === null || cell === undefined) return '';
  if (cell instanceof Date) return Number.isNaN(cell.getTime()) ? '' : cell.toISOString().slice(0, 10);
  return String(cell);
}

export function sheetsDocument(sheets: readonly SheetRows[]): { document: string; truncated: boolean } {
  let truncated = false;
  const sections = sheets.map((s) => {
    if (s.data.length > SHEET_ROW_LIMIT) truncated = true;
    const rows = s.data.slice(0, SHEET_ROW_LIMIT).map((row) => `<tr>${row.map((c) => `<td>${escapeHtml(cellText(c))}</td>`).join('')}</tr>`);
    return `<section><h2>${escapeHtml(s.sheet)}</h2><table><tbody>${rows.join('')}</tbody></table></section>`;
  });
  return { document: SHEET_STYLE + sections.join(''), truncated };
}
