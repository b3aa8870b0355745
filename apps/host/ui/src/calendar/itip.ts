// iTIP (RFC 5546) and iMIP (RFC 6047) building blocks: reading a received invitation, building
// a REPLY, setting the METHOD of an object, and wrapping a calendar object in a mail (written by
// the mail format library's MIME writer).
import {
  addSeconds,
  allProperties,
  firstProperty,
  formatStamp,
  paramValue,
  parseComponents,
  parseDateTime,
  parseDuration,
  textValue,
  unfold,
  writeObject,
  writeProperty,
} from './ical';
import type { CalendarDateTime, ICalProperty } from './ical';
import { isCalendarAddress, PRODID, readParticipant } from './events';
import { base64Encode, buildMultipart, cleanBoundary, encodeSubject, foldHeader, headerLine, makeIdentifier, utf8Encode, wrapBase64 } from '../mail/format';
import type { CalendarParticipant } from './events';

export class InvitationError extends Error {
  override name = 'InvitationError';
}

export const ITIP_MESSAGES = {
  notAscii: (label: string) => `${label} n’est pas représentable en ASCII (adresse internationalisée, SMTPUTF8/RFC 6531 non pris en charge).`,
  badOrganizer: 'Adresse d’organisateur invalide pour l’invitation.',
  noRecipient: 'Aucun participant valide : aucune invitation n’a été envoyée.',
  unreadable: 'L’objet iCalendar du rendez-vous est illisible : aucune invitation n’a été envoyée.',
  cannotReply: 'Cette invitation ne permet pas de réponse (méthode, organisateur absent ou invalide).',
  badReplySender: 'Adresse d’expéditeur invalide pour la réponse à l’invitation.',
} as const;

export interface InvitationSummary {
  method: string;
  uid: string;
  sequence: number;
  summary: string | null;
  location: string | null;
  start: CalendarDateTime | null;
  end: CalendarDateTime | null;
  recurring: boolean;
  status: string | null;
  organizer: CalendarParticipant | null;
  attendees: CalendarParticipant[];
  replyContext: { organizer: ICalProperty | null; recurrenceId: ICalProperty | null; timezones: Map<string, string[]> };
}

export function readInvitation(text: string): InvitationSummary | null {
  const vcal = parseComponents(text).find((c) => c.name === 'VCALENDAR');
  if (!vcal) return null;
  const events = vcal.components.filter((c) => c.name === 'VEVENT');
  const chosen = events.find((e) => !firstProperty(e, 'RECURRENCE-ID')) ?? events[0];
  if (!chosen) return null;
  const uid = (textValue(chosen, 'UID') ?? '').trim();
  if (!uid) return null;
  const start = parseDateTime(firstProperty(chosen, 'DTSTART'));
  let end = parseDateTime(firstProperty(chosen, 'DTEND'));
  const duration = firstProperty(chosen, 'DURATION');
  const seconds = duration ? parseDuration(duration.value) : null;
  if (!end && start && seconds !== null) end = addSeconds(start, seconds);
  const seq = Number((firstProperty(chosen, 'SEQUENCE')?.value ?? '').trim());
  const timezones = new Map<string, string[]>();
  for (const z of vcal.components) {
    if (z.name === 'VTIMEZONE') timezones.set((firstProperty(z, 'TZID')?.value ?? '').trim(), z.rawLines);
  }
  const organizer = firstProperty(chosen, 'ORGANIZER');
  const status = textValue(chosen, 'STATUS');
  return {
    method: (firstProperty(vcal, 'METHOD')?.value ?? '').trim().toUpperCase(),
    uid,
    sequence: Number.isInteger(seq) && seq > 0 ? seq : 0,
    summary: textValue(chosen, 'SUMMARY'),
    location: textValue(chosen, 'LOCATION'),
    start,
    end,
    recurring: !!(firstProperty(chosen, 'RRULE') || firstProperty(chosen, 'RDATE')),
    status: status ? status.toUpperCase() : null,
    organizer: organizer ? readParticipant(organizer) : null,
    attendees: allProperties(chosen, 'ATTENDEE')
      .map(readParticipant)
      .filter((p): p is CalendarParticipant => p !== null),
    replyContext: { organizer, recurrenceId: firstProperty(chosen, 'RECURRENCE-ID'), timezones },
  };
}

// The ASCII form of an address (internationalised domains as punycode), or null.
export function asciiAddress(address: string): string | null {
  const at = address.lastIndexOf('@');
  if (at < 0) return /^[\x20-\x7e]*$/.test(address) ? address : null;
  const local = address.slice(0, at);
  let domain = address.slice(at + 1);
  if (!/^[\x21-\x7e]*$/.test(local)) return null;
  if (!/^[\x21-\x7e]*$/.test(domain)) {
    try {
      domain = new URL(`http://${domain}`).hostname;
    } catch {
      return null;
    }
  }
  return `${local}@${domain}`;
}

function requireAscii(address: string, label: string): string {
  const a = asciiAddress(address);
  if (a === null) throw new InvitationError(ITIP_MESSAGES.notAscii(label));
  return a;
}

export function ownAnswer(inv: InvitationSummary, me: string): string | null {
  return inv.attendees.find((a) => a.email === me.trim().toLowerCase())?.partstat ?? null;
}

export function canAnswer(inv: InvitationSummary, me: string): boolean {
  const org = inv.organizer?.email;
  return inv.method === 'REQUEST' && !!org && org !== me.trim().toLowerCase() && asciiAddress(org) !== null && asciiAddress(me.trim()) !== null;
}

export type ReplyAnswer = 'ACCEPTED' | 'TENTATIVE' | 'DECLINED';

export function buildReplyCalendar(inv: InvitationSummary, answer: ReplyAnswer, me: { address: string; name: string | null }, now: number): string {
  if (!canAnswer(inv, me.address)) throw new InvitationError(ITIP_MESSAGES.cannotReply);
  const address = me.address.trim().toLowerCase();
  if (!isCalendarAddress(address)) throw new InvitationError(ITIP_MESSAGES.badReplySender);
  const lines = ['BEGIN:VCALENDAR', `PRODID:${PRODID}`, 'VERSION:2.0', 'CALSCALE:GREGORIAN', 'METHOD:REPLY'];
  const rid = inv.replyContext.recurrenceId;
  const zone = rid ? paramValue(rid, 'TZID') : null;
  const zoneLines = zone ? inv.replyContext.timezones.get(zone.trim()) : undefined;
  if (zoneLines) lines.push(...zoneLines);
  lines.push('BEGIN:VEVENT', `UID:${inv.uid}`);
  if (inv.sequence > 0) lines.push(`SEQUENCE:${inv.sequence}`);
  lines.push(`DTSTAMP:${formatStamp(now)}`);
  if (rid) lines.push(writeProperty(rid));
  if (inv.replyContext.organizer) lines.push(writeProperty(inv.replyContext.organizer));
  const cn = (me.name ?? '').replace(/["\r\n]/g, '').trim();
  lines.push(`ATTENDEE;PARTSTAT=${answer}${cn ? `;CN="${cn}"` : ''}:mailto:${address}`);
  if (inv.summary) lines.push(`SUMMARY:${inv.summary.replace(/\\/g, '\\\\').replace(/;/g, '\\;').replace(/,/g, '\\,').replace(/\n/g, '\\n')}`);
  lines.push('END:VEVENT', 'END:VCALENDAR');
  return writeObject(lines);
}

// Replaces every METHOD line with one right after BEGIN:VCALENDAR.
export function withMethod(text: string, method: string): string {
  const lines = unfold(text).filter((l) => !/^METHOD[;:]/i.test(l));
  const begin = lines.findIndex((l) => l.trim().toUpperCase() === 'BEGIN:VCALENDAR');
  if (begin < 0) throw new InvitationError(ITIP_MESSAGES.unreadable);
  lines.splice(begin + 1, 0, `METHOD:${method}`);
  return writeObject(lines);
}

/** A page identifier: the prefix, "_" and a random UUID. */
export const pageIdentifier = makeIdentifier;

export interface ImipMail {
  method: string;
  icalendar: string;
  from: string;
  to: string[];
  subject: string;
  body: string;
  messageId?: string;
  inReplyTo?: string;
  boundary?: string;
  now: number;
}

export interface BuiltMail {
  raw: string;
  messageId: string;
  to: string[];
}

// A multipart/alternative mail with the text and the calendar object (both base64).
export function buildImipMail(m: ImipMail): BuiltMail {
  const from = requireAscii(m.from.trim().toLowerCase(), 'L’adresse d’organisateur');
  if (!isCalendarAddress(from)) throw new InvitationError(ITIP_MESSAGES.badOrganizer);
  const to: string[] = [];
  for (const r of m.to) {
    const a = r.trim().toLowerCase();
    if (!a || a === from || !isCalendarAddress(a)) continue;
    const ascii = requireAscii(a, `L’adresse du participant « ${a} »`);
    if (!to.includes(ascii)) to.push(ascii);
  }
  if (!to.length) throw new InvitationError(ITIP_MESSAGES.noRecipient);
  const domain = from.split('@')[1] || 'quillane.invalid';
  const messageId = requireAscii(m.messageId ?? `<${pageIdentifier('imip')}@${domain}>`, 'L’identifiant de l’invitation');
  const boundary = cleanBoundary(m.boundary ?? pageIdentifier('imip-boundary'));
  const calendar = withMethod(m.icalendar, m.method);
  const headers = [
    headerLine('From', from),
    headerLine('To', foldHeader(to.join(', '))),
    headerLine('Subject', encodeSubject(m.subject)),
    headerLine('Date', new Date(m.now).toUTCString().replace('GMT', '+0000')),
    headerLine('Message-ID', messageId),
    ...(m.inReplyTo ? [headerLine('In-Reply-To', m.inReplyTo)] : []),
    'MIME-Version: 1.0',
    `Content-Type: multipart/alternative; boundary="${boundary}"`,
  ];
  const base64 = (text: string): string => wrapBase64(base64Encode(utf8Encode(text)));
  const body = buildMultipart([
    { contentType: 'text/plain; charset=utf-8', headers: ['Content-Transfer-Encoding: base64'], body: base64(m.body) },
    { contentType: `text/calendar; charset=utf-8; method=${m.method}`, headers: ['Content-Transfer-Encoding: base64'], body: base64(calendar) },
  ], boundary);
  return { raw: `${headers.join('\r\n')}\r\n\r\n${body}\r\n`, messageId, to };
}
