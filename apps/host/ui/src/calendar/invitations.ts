// Invitations by mail: the sender of REQUEST and CANCEL messages through the organizer's own
// mailbox, the saving of a received invitation, and the application of a received REPLY to the
// organiser's event. An invitation never takes over an event it does not belong to.
import type { Texts } from '../frame/texts-type';
import { readAuthenticationResults } from '../mail/format';
import { effectiveDefaultCalendar } from './agenda-model';
import type { AgendaController } from './agenda-controller';
import { modifyEvent, seriesObject, type CalendarEvent } from './events';
import type { InvitationSender, InvitationToSend, OrganizerIdentity } from './event-editor';
import { parseComponents, parseDateTime, standaloneObject, writeObject, unfold } from './ical';
import type { ItemWriter } from './items';
import { buildImipMail, InvitationError, readInvitation, type InvitationSummary } from './itip';
import { detachOccurrence, occurrenceKey } from './recurrence';
import type { CalendarStore } from './store';

export const NO_MAILBOX = 'Aucune boîte réelle ouverte : invitation non envoyée.';

/** The organizer identity with the account it sends from. */
export interface SendingIdentity extends OrganizerIdentity {
  accountId: string;
}

export interface SenderDeps {
  identity: () => SendingIdentity | null;
  sendRaw: (accountId: string, message: { to: string[]; messageId: string; raw: string }) => Promise<void>;
  texts: () => Texts;
  now?: () => number;
}

export function createInvitationSender(deps: SenderDeps): InvitationSender {
  const now = deps.now ?? Date.now;
  return {
    organizer: () => {
      const id = deps.identity();
      return id ? { address: id.address, name: id.name } : null;
    },
    async send(inv: InvitationToSend) {
      const me = deps.identity();
      if (!me) throw new InvitationError(NO_MAILBOX);
      const texts = deps.texts();
      const when = new Intl.DateTimeFormat(texts.locale, inv.allDay ? { dateStyle: 'full', timeZone: 'UTC' } : { dateStyle: 'full', timeStyle: 'short' }).format(new Date(inv.start));
      const kind = inv.method === 'CANCEL' ? 'cancel' : inv.update ? 'update' : 'request';
      const params = { summary: inv.summary, when, organizer: me.name ?? me.address };
      const mail = buildImipMail({
        method: inv.method,
        icalendar: inv.icalendar,
        from: me.address,
        to: inv.to,
        subject: texts.t(`agenda.invitation.${kind}.subject`, params),
        body: texts.t(`agenda.invitation.${kind}.body`, params),
        now: now(),
      });
      await deps.sendRaw(me.accountId, { to: mail.to, messageId: mail.messageId, raw: mail.raw });
    },
  };
}

export type ReplyRefusal =
  | 'not-a-reply'
  | 'sender-mismatch'
  | 'no-response'
  | 'unknown-event'
  | 'outdated'
  | 'unknown-attendee'
  | 'already-applied'
  | 'not-organizer'
  | 'organizer-mismatch'
  | 'untrusted-sender';

export type ReplyResult =
  | { applied: false; reason: ReplyRefusal }
  | { applied: true; event: CalendarEvent; attendee: string; response: string };

const ANSWERS = new Set(['ACCEPTED', 'TENTATIVE', 'DECLINED']);

/** The object to store for an invitation: only the VEVENTs of its UID and the zones, no METHOD. */
export function invitationObject(text: string, uid: string): string | null {
  const root = parseComponents(text).find((c) => c.name === 'VCALENDAR');
  if (!root) return null;
  const own = root.components.filter((c) => c.name === 'VEVENT' && c.properties.some((p) => p.name === 'UID' && p.value.trim() === uid));
  if (!own.length) return null;
  const lines = unfold(standaloneObject(root, own)).filter((l) => !/^METHOD[;:]/i.test(l));
  return writeObject(lines);
}

export interface InvitationDeps {
  agenda: AgendaController;
  store: CalendarStore;
  writer: ItemWriter;
  identity: () => OrganizerIdentity | null;
  now?: () => number;
}

export interface InvitationOperations {
  saveInvitation(icalendar: string): Promise<boolean>;
  /** `received` is the header block of the message that carried the reply, when known. */
  applyInvitationReply(reply: InvitationSummary, sender: string, received?: { headerBlock?: string }): Promise<ReplyResult>;
}

export function createInvitationOperations(deps: InvitationDeps): InvitationOperations {
  const { agenda, store, writer } = deps;
  const now = deps.now ?? Date.now;

  const eventsOf = async (ids: readonly string[]): Promise<CalendarEvent[]> => (await Promise.all(ids.map((id) => store.events(id)))).flat();

  return {
    async saveInvitation(icalendar) {
      const inv = readInvitation(icalendar);
      const model = agenda.getModel();
      const target = effectiveDefaultCalendar(model);
      if (!inv || !target) return false;
      const text = invitationObject(icalendar, inv.uid);
      if (!text) return false;
      // A UID already known is replaced only by an invitation of the same organiser that is not
      // older, where the event lives: a crafted one cannot overwrite the user's own event.
      const all = await eventsOf(model.calendars.map((c) => c.id));
      const known = all.find((e) => e.uid === inv.uid && !e.recurrenceId) ?? all.find((e) => e.uid === inv.uid);
      let calendar = target;
      if (known) {
        const sameOrganizer = Boolean(known.organizer && inv.organizer && known.organizer.email === inv.organizer.email);
        const where = model.calendars.find((c) => c.id === known.calendarId);
        if (!sameOrganizer || inv.sequence < known.sequence || !where || where.readOnly) return false;
        calendar = where;
      }
      await writer.write(calendar, text, known ?? null);
      await agenda.reload();
      agenda.setNotice('invitationSaved');
      return true;
    },

    async applyInvitationReply(reply, sender, received = {}) {
      const from = sender.trim().toLowerCase();
      if (reply.method !== 'REPLY') return { applied: false, reason: 'not-a-reply' };
      const answer = reply.attendees.find((a) => a.email === from);
      if (!answer) return { applied: false, reason: 'sender-mismatch' };
      const response = (answer.partstat ?? '').toUpperCase();
      if (!ANSWERS.has(response)) return { applied: false, reason: 'no-response' };
      // A From that the receiving server's DMARC check failed is not trusted to speak for the attendee.
      const auth = received.headerBlock ? readAuthenticationResults(received.headerBlock) : null;
      if ((auth?.dmarc ?? '').toLowerCase() === 'fail') return { applied: false, reason: 'untrusted-sender' };
      const model = agenda.getModel();
      const writable = model.calendars.filter((c) => !c.readOnly);
      const events = (await eventsOf(writable.map((c) => c.id))).filter((e) => e.uid === reply.uid);
      const rid = reply.replyContext.recurrenceId ? parseDateTime(reply.replyContext.recurrenceId) : null;
      const master = events.find((e) => !e.recurrenceId) ?? null;
      let target: CalendarEvent | null;
      if (rid) {
        const key = occurrenceKey(rid);
        target = events.find((e) => e.recurrenceId && occurrenceKey(e.recurrenceId) === key) ?? null;
        if (!target && master?.rrule) target = detachOccurrence(master, rid);
      } else target = master;
      if (!target) return { applied: false, reason: 'unknown-event' };
      const me = deps.identity()?.address.trim().toLowerCase() ?? null;
      const organizer = target.organizer?.email ?? master?.organizer?.email ?? null;
      if (!me || organizer !== me) return { applied: false, reason: 'not-organizer' };
      if (reply.organizer && reply.organizer.email !== organizer) return { applied: false, reason: 'organizer-mismatch' };
      if (reply.sequence < target.sequence) return { applied: false, reason: 'outdated' };
      const attendee = target.attendees.find((a) => a.email === from);
      if (!attendee) return { applied: false, reason: 'unknown-attendee' };
      if ((attendee.partstat ?? '').toUpperCase() === response) return { applied: false, reason: 'already-applied' };
      const attendees = target.attendees.map((a) => (a.email === from ? { ...a, partstat: response, name: a.name ?? answer.name } : a));
      const changed = modifyEvent(target, { attendees, keepSequence: true }, now());
      const calendar = writable.find((c) => c.id === target.calendarId)!;
      const overrides = events.filter((e) => e.recurrenceId && (!changed.recurrenceId || occurrenceKey(e.recurrenceId) !== occurrenceKey(changed.recurrenceId)));
      const text = master && (master.rrule || overrides.length || changed.recurrenceId)
        ? changed.recurrenceId ? seriesObject(master, [...overrides, changed]) : seriesObject(changed, overrides)
        : changed.icalendar;
      await writer.write(calendar, text, master ?? target);
      await agenda.reload();
      agenda.setNotice('eventSaved');
      return { applied: true, event: changed, attendee: from, response };
    },
  };
}

