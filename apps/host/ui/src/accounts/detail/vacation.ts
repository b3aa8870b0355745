// The vacation responder's form: reading, validation and the agent's answers. Plain functions.

export interface VacationResponder {
  enabled: boolean;
  subject: string;
  message: string;
  days: number;
  startDate?: string;
  endDate?: string;
}

export type VacationInvalid = 'message' | 'dates' | 'days';
export type VacationStatus = 'loading' | 'ready' | 'saving' | 'saved' | 'failed';
export const VACATION_REASONS = ['auth-failed', 'conflict', 'failed', 'insecure', 'invalid', 'unreachable', 'unsupported'] as const;

export interface VacationState {
  status: VacationStatus;
  responder?: VacationResponder;
  reason?: string;
  unsupported: readonly string[];
  invalid: readonly VacationInvalid[];
}

/** A real calendar date written "YYYY-MM-DD". */
export function isCalendarDate(text: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/u.exec(text);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(Date.UTC(y, mo - 1, d));
  return date.getUTCFullYear() === y && date.getUTCMonth() === mo - 1 && date.getUTCDate() === d;
}

/** The form's responder (days NaN when not a number) and what is invalid in it. */
export function readVacation(field: (name: string) => string | boolean | undefined): { responder: VacationResponder; invalid: VacationInvalid[] } {
  const text = (n: string) => {
    const v = field(n);
    return typeof v === 'string' ? v : '';
  };
  const daysText = text('days').trim();
  const responder: VacationResponder = {
    enabled: field('enabled') === true,
    subject: text('subject').trim(),
    message: text('message'),
    days: /^-?\d+$/u.test(daysText) ? Number(daysText) : Number.NaN,
  };
  const start = text('startDate').trim();
  const end = text('endDate').trim();
  if (start) responder.startDate = start;
  if (end) responder.endDate = end;
  const invalid: VacationInvalid[] = [];
  if (responder.enabled && responder.message.trim() === '') invalid.push('message');
  const badDate = (start !== '' && !isCalendarDate(start)) || (end !== '' && !isCalendarDate(end));
  if (badDate || (start !== '' && end !== '' && start > end)) invalid.push('dates');
  if (!Number.isInteger(responder.days) || responder.days < 1 || responder.days > 30) invalid.push('days');
  return { responder, invalid };
}

/** The agent's answer as {ok, responder, unsupported} or {ok false, reason}; a thrown error is "failed". */
export function readVacationAnswer(answer: unknown): { ok: true; responder: VacationResponder; unsupported?: string[] } | { ok: false; reason: string } {
  if (typeof answer !== 'object' || answer === null) return { ok: false, reason: 'failed' };
  const a = answer as Record<string, unknown>;
  if (a['ok'] !== true) {
    const reason = typeof a['reason'] === 'string' && (VACATION_REASONS as readonly string[]).includes(a['reason']) ? a['reason'] : 'failed';
    return { ok: false, reason };
  }
  const r = (typeof a['responder'] === 'object' && a['responder'] !== null ? a['responder'] : {}) as Record<string, unknown>;
  const responder: VacationResponder = {
    enabled: r['enabled'] === true,
    subject: typeof r['subject'] === 'string' ? r['subject'] : '',
    message: typeof r['message'] === 'string' ? r['message'] : '',
    days: typeof r['days'] === 'number' && Number.isInteger(r['days']) ? r['days'] : 7,
  };
  if (typeof r['startDate'] === 'string' && r['startDate']) responder.startDate = r['startDate'];
  if (typeof r['endDate'] === 'string' && r['endDate']) responder.endDate = r['endDate'];
  const unsupported = Array.isArray(a['unsupported']) ? a['unsupported'].filter((u): u is string => u === 'subject' || u === 'days') : undefined;
  return unsupported ? { ok: true, responder, unsupported } : { ok: true, responder };
}
