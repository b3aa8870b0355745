// The invitation carried by a message: which attachment holds it, what the block above the body
// shows, and answering it (the account's own meeting answer first, else a REPLY mail), then saving
// the accepted event. The calendar's reading and building of iTIP objects are used as they are.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { MailTransport, MeetingAnswer } from '../../agent/mail-types';
import { buildImipMail, buildReplyCalendar, canAnswer, ownAnswer, readInvitation, type InvitationSummary, type ReplyAnswer } from '../../calendar/itip';
import type { ReplyResult } from '../../calendar/invitations';
import { toInstant } from '../../calendar/zones';
import type { CalendarDateTime } from '../../calendar/ical';
import { decodeUtf8Lenient, makeIdentifier } from '../format';
import type { ReadAttachment } from './message';

export const ANSWERS: readonly ReplyAnswer[] = ['ACCEPTED', 'TENTATIVE', 'DECLINED'];

export type InvitationKind = 'cancel' | 'request' | 'reply' | 'event';

/** The attachment read as an invitation: text/calendar exactly first, else a calendar type. */
export function invitationAttachment(attachments: readonly ReadAttachment[]): ReadAttachment | null {
  const type = (a: ReadAttachment): string => a.mimeType.split(';')[0]!.trim().toLowerCase();
  return attachments.find((a) => type(a) === 'text/calendar') ?? attachments.find((a) => type(a) === 'application/ics') ?? null;
}

export function invitationKind(inv: InvitationSummary): InvitationKind {
  if (inv.method === 'CANCEL' || inv.status === 'CANCELLED') return 'cancel';
  if (inv.method === 'REQUEST') return 'request';
  if (inv.method === 'REPLY') return 'reply';
  return 'event';
}

export interface InvitationState {
  /** The calendar text as received, kept for saving. */
  readonly text: string;
  readonly summary: InvitationSummary;
  /** The message's account can answer it (and it is not cancelled). */
  readonly answerable: boolean;
  /** The answer given since the page started, else the user's PARTSTAT. */
  readonly current: string | null;
  readonly sending: boolean;
  readonly sent: { readonly answer: ReplyAnswer; readonly denied: boolean; readonly saved: boolean } | null;
  readonly error: boolean;
  /** Applying a received reply: pending, then the outcome. */
  readonly applyReply: { readonly pending: boolean; readonly outcome: ReplyResult | 'failed' | null } | null;
}

/** The invitation state for a calendar text, or null when it does not read as one. */
export function invitationState(text: string, me: string | null, remembered: string | null): InvitationState | null {
  const summary = readInvitation(text);
  if (!summary) return null;
  const answerable = me !== null && invitationKind(summary) !== 'cancel' && canAnswer(summary, me);
  return { text, summary, answerable, current: remembered ?? (me ? ownAnswer(summary, me) : null), sending: false, sent: null, error: false, applyReply: null };
}

export function decodeCalendar(bytes: Uint8Array): string {
  return decodeUtf8Lenient(bytes);
}

const STATUS_KEY: Readonly<Record<string, string>> = { ACCEPTED: 'accepted', TENTATIVE: 'tentative', DECLINED: 'declined' };

export function statusText(texts: Texts, answer: string): string {
  return texts.t(`readingPane.invitation.status.${STATUS_KEY[answer] ?? 'accepted'}`);
}

const dayAfter = (dt: CalendarDateTime, days: number): number => Date.UTC(dt.year, dt.month - 1, dt.day + days);

/** "Quand": the day (range) and "all day", or the start and end times, with an unresolved zone named. */
export function whenText(texts: Texts, inv: InvitationSummary): string {
  const start = inv.start;
  if (!start) return '';
  if (start.dateOnly) {
    const day = new Intl.DateTimeFormat(texts.locale, { dateStyle: 'full', timeZone: 'UTC' });
    const first = dayAfter(start, 0);
    const last = inv.end && inv.end.dateOnly ? dayAfter(inv.end, -1) : first;
    const range = last > first ? `${day.format(first)} – ${day.format(last)}` : day.format(first);
    return `${range} · ${texts.t('readingPane.invitation.allDay')}`;
  }
  const from = toInstant(start);
  const format = new Intl.DateTimeFormat(texts.locale, { dateStyle: 'full', timeStyle: 'short' });
  const to = inv.end && !inv.end.dateOnly ? toInstant(inv.end).instant : null;
  let text = format.format(from.instant);
  if (to !== null && to > from.instant) {
    const sameDay = new Date(to).toDateString() === new Date(from.instant).toDateString();
    text += ` – ${sameDay ? new Intl.DateTimeFormat(texts.locale, { timeStyle: 'short' }).format(to) : format.format(to)}`;
  }
  if (!from.exact && start.tzid) text += ` · ${texts.t('readingPane.invitation.timeZone', { zone: start.tzid })}`;
  return text;
}

function person(p: { email: string; name?: string | null } | null): string {
  if (!p) return '';
  return p.name ? `${p.name} <${p.email}>` : p.email;
}

const REPLY_OUTCOME: Readonly<Record<string, string>> = {
  applied: 'readingPane.invitation.applyReply.applied',
  'already-applied': 'readingPane.invitation.applyReply.alreadyApplied',
  'unknown-event': 'readingPane.invitation.applyReply.unknownEvent',
};

/** The block above the body (`data-role` "invitation", `data-invitation-kind`). */
export function invitationView(texts: Texts, messageId: string, subject: string, state: InvitationState, calendarArea: boolean): SafeHtml {
  const inv = state.summary;
  const kind = invitationKind(inv);
  const ids = html`data-message-id="${messageId}"`;
  const row = (key: string, value: string): SafeHtml => (value === '' ? html`` : html`<div class="ql-invitation-row"><dt>${texts.t(key)}</dt><dd>${value}</dd></div>`);
  const details = html`<dl class="ql-invitation-details">${row('readingPane.invitation.when', whenText(texts, inv))}${inv.recurring ? html`<div class="ql-invitation-row"><dd>${texts.t('readingPane.invitation.recurring')}</dd></div>` : ''}${row('readingPane.invitation.where', inv.location ?? '')}${row('readingPane.invitation.organizer', person(inv.organizer))}${kind === 'reply' ? '' : row('readingPane.invitation.attendees', inv.attendees.length === 0 ? '' : String(inv.attendees.length))}</dl>`;
  const parts: SafeHtml[] = [];
  if (kind === 'reply') {
    const answered = inv.attendees.filter((a) => STATUS_KEY[(a.partstat ?? '').toUpperCase()] !== undefined);
    parts.push(joinHtml(answered.map((a) => html`<p data-role="invitation-reply-from">${texts.t('readingPane.invitation.replyFrom', { attendee: person(a), status: statusText(texts, (a.partstat ?? '').toUpperCase()) })}</p>`)));
    if (calendarArea) {
      const apply = state.applyReply;
      const applied = apply?.outcome !== null && apply?.outcome !== undefined && apply.outcome !== 'failed' && apply.outcome.applied;
      parts.push(html`<button type="button" class="message-action" data-action="invitation.applyReply" ${ids}${apply?.pending || applied ? html` disabled` : ''}>${texts.t('readingPane.invitation.applyReply')}</button>`);
      if (apply?.pending) parts.push(html`<p role="status">${texts.t('readingPane.invitation.applyReply.pending')}</p>`);
      else if (apply?.outcome) {
        const o = apply.outcome;
        const key = o === 'failed' ? 'readingPane.invitation.applyReply.failed' : REPLY_OUTCOME[o.applied ? 'applied' : o.reason] ?? 'readingPane.invitation.applyReply.refused';
        const alert = o === 'failed' || !o.applied;
        parts.push(html`<p data-role="invitation-apply-outcome" role="${alert ? 'alert' : 'status'}">${texts.t(key)}</p>`);
      }
    }
  }
  if (state.answerable) {
    const buttons = ANSWERS.map((a) => html`<button type="button" class="message-action" data-action="invitation.respond" data-response="${a}" ${ids} aria-pressed="${state.current === a ? 'true' : 'false'}"${state.sending ? html` disabled` : ''}>${texts.t(`readingPane.invitation.answer.${STATUS_KEY[a]}`)}</button>`);
    parts.push(html`<div class="ql-invitation-answers" role="group" aria-label="${texts.t('readingPane.invitation.yourResponse')}"><span>${texts.t('readingPane.invitation.yourResponse')}</span>${joinHtml(buttons)}</div>`);
    if (state.sending) parts.push(html`<p role="status">${texts.t('readingPane.invitation.sending')}</p>`);
    if (state.error) parts.push(html`<p role="alert">${texts.t('readingPane.invitation.error')}</p>`);
    if (state.sent) {
      parts.push(html`<p role="status" data-role="invitation-sent">${texts.t('readingPane.invitation.sent', { status: statusText(texts, state.sent.answer) })}</p>`);
      if (state.sent.denied) parts.push(html`<p>${texts.t('readingPane.invitation.exchangeDenied')}</p>`);
      if (state.sent.saved) parts.push(html`<p>${texts.t('readingPane.invitation.savedToCalendar')}</p>`);
    }
  }
  const title = inv.summary?.trim() || subject;
  return html`<section class="ql-invitation" data-role="invitation" data-invitation-kind="${kind}" aria-label="${texts.t(`readingPane.invitation.kind.${kind}`)}"><h3><span>${texts.t(`readingPane.invitation.kind.${kind}`)}</span> ${title}</h3>${details}${joinHtml(parts)}</section>`;
}

export interface AnswerDeps {
  readonly transport: MailTransport;
  readonly texts: Texts;
  readonly saveInvitation: ((icalendar: string) => Promise<boolean>) | null;
  readonly now: () => number;
}

export interface AnswerInput {
  readonly accountId: string;
  readonly messageId: string;
  readonly state: InvitationState;
  readonly answer: ReplyAnswer;
  readonly me: { readonly address: string; readonly name: string | null };
  /** The message's subject, when the invitation has no summary. */
  readonly subject: string;
  /** The invitation message's Message-ID, for In-Reply-To. */
  readonly inReplyTo: string;
}

/**
 * Answers an invitation: the account's transport answers the meeting itself when it can;
 * otherwise a REPLY mail leaves through the account. Unless declined, the event is then saved
 * (a saving failure is silent). Throws when the answer could not leave.
 */
export async function answerInvitation(deps: AnswerDeps, input: AnswerInput): Promise<{ denied: boolean; saved: boolean }> {
  let outcome: MeetingAnswer = 'not-handled';
  if (deps.transport.respondToMeeting) outcome = await deps.transport.respondToMeeting(input.accountId, input.messageId, input.answer);
  if (outcome !== 'answered') {
    if (!deps.transport.sendRaw) throw new Error('envoi brut indisponible');
    const inv = input.state.summary;
    const calendar = buildReplyCalendar(inv, input.answer, input.me, deps.now());
    const status = statusText(deps.texts, input.answer);
    const summary = inv.summary?.trim() || input.subject;
    const domain = input.me.address.split('@')[1] || 'quillane.invalid';
    const mail = buildImipMail({
      method: 'REPLY',
      icalendar: calendar,
      from: input.me.address,
      to: [inv.organizer!.email],
      subject: deps.texts.t('readingPane.invitation.subject', { status, summary }),
      body: deps.texts.t('readingPane.invitation.replyBody', { attendee: input.me.name ?? input.me.address, status, summary }),
      messageId: `<${makeIdentifier('imip')}@${domain}>`,
      ...(input.inReplyTo ? { inReplyTo: input.inReplyTo } : {}),
      now: deps.now(),
    });
    await deps.transport.sendRaw(input.accountId, { to: mail.to, messageId: mail.messageId, raw: mail.raw });
  }
  let saved = false;
  if (input.answer !== 'DECLINED' && deps.saveInvitation) {
    try {
      saved = await deps.saveInvitation(input.state.text);
    } catch {
      saved = false;
    }
  }
  return { denied: outcome === 'denied', saved };
}
