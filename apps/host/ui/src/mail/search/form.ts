// The search form's values and their two-way mapping with criteria: the form's own boxes win over
// the same operators typed in the free text, its "until" day is inclusive (the criteria's end is
// the next midnight), and what has no box of its own is written back into the free text. Pure.
import { isEmptyCriteria, isValidDay, normaliseCriteria, type SearchCriteria } from './criteria';
import { nextDay } from './dates';
import { parseQuery, writeQuery, type QueryContext } from './query';

export interface SearchForm {
  text: string;
  from: string;
  to: string;
  subject: string;
  folderId: string;
  dateFrom: string;
  dateTo: string;
  hasAttachments: boolean;
  flagged: boolean;
  unseenOnly: boolean;
  tag: string;
}

export const EMPTY_FORM: Readonly<SearchForm> = Object.freeze({
  text: '', from: '', to: '', subject: '', folderId: '', dateFrom: '', dateTo: '', hasAttachments: false, flagged: false, unseenOnly: false, tag: '',
});

const FORM_FIELDS = new Set(['from', 'to', 'subject', 'folderId', 'dateFrom', 'dateTo', 'hasAttachments', 'flagged', 'unseenOnly', 'tag']);

/** Form values read from a submitted form's fields (missing ones empty). */
export function readForm(fields: Readonly<Record<string, unknown>>): SearchForm {
  const s = (k: string): string => (typeof fields[k] === 'string' ? (fields[k] as string) : '');
  const b = (k: string): boolean => fields[k] === true || fields[k] === 'on' || fields[k] === 'true';
  return {
    text: s('text'), from: s('from'), to: s('to'), subject: s('subject'), folderId: s('folderId'), dateFrom: s('dateFrom'), dateTo: s('dateTo'),
    hasAttachments: b('hasAttachments'), flagged: b('flagged'), unseenOnly: b('unseenOnly'), tag: s('tag'),
  };
}

/** The criteria of the form: the free text read as a query, then the boxes on top. */
export function formToCriteria(form: SearchForm, ctx: QueryContext): SearchCriteria {
  const c: Record<string, unknown> = { ...parseQuery(form.text, ctx) };
  const groups = [...((c['anyOf'] as unknown[]) ?? [])];
  for (const field of ['from', 'to', 'subject'] as const) {
    const v = form[field].trim();
    if (v === '') continue;
    delete c[field];
    if (field !== 'subject' && v.toLowerCase() === 'me') {
      if (ctx.keepMe || ctx.ownAddresses.length === 0) c[field] = 'me';
      else if (ctx.ownAddresses.length === 1) c[field] = ctx.ownAddresses[0];
      else groups.push(ctx.ownAddresses.map((a) => ({ [field]: a })));
    } else {
      c[field] = v;
    }
  }
  if (groups.length > 0) c['anyOf'] = groups;
  if (form.folderId.trim() !== '') c['folderId'] = form.folderId.trim();
  if (isValidDay(form.dateFrom)) c['dateFrom'] = form.dateFrom;
  if (isValidDay(form.dateTo)) c['dateTo'] = nextDay(form.dateTo);
  if (form.hasAttachments) c['hasAttachments'] = true;
  if (form.flagged) c['flagged'] = true;
  if (form.unseenOnly) {
    c['unseenOnly'] = true;
    delete c['seenOnly'];
  }
  if (form.tag.trim() !== '') c['tag'] = form.tag.trim();
  return normaliseCriteria(c);
}

/** The form showing the criteria: boxed fields in their boxes, the rest written as operators. */
export function criteriaToForm(criteria: SearchCriteria): SearchForm {
  const c = normaliseCriteria(criteria);
  return {
    text: writeQuery(c, FORM_FIELDS),
    from: c.from ?? '',
    to: c.to ?? '',
    subject: c.subject ?? '',
    folderId: c.folderId ?? '',
    dateFrom: c.dateFrom ?? '',
    dateTo: c.dateTo ? nextDay(c.dateTo, -1) : '',
    hasAttachments: c.hasAttachments === true,
    flagged: c.flagged === true,
    unseenOnly: c.unseenOnly === true,
    tag: c.tag ?? '',
  };
}

/** Criteria as they run: re-derived through the form so that a saved "me" follows the account. */
export function rederive(criteria: SearchCriteria, ctx: QueryContext): SearchCriteria {
  return formToCriteria(criteriaToForm(criteria), { ...ctx, keepMe: false });
}

export { isEmptyCriteria };
