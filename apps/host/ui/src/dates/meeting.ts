// Meeting links of known video services, the date of a message, and the event values that a
// message proposes to the event editor.
import { parseWhen } from './when';
import type { WhenResult } from './when';

export interface MeetingLink {
  url: string;
  service: string;
}

// Host test and path test of each service's meeting page.
const SERVICES: { service: string | ((host: string) => string); host: RegExp; path: RegExp }[] = [
  { service: 'Microsoft Teams', host: /^teams\.(?:microsoft|live)\.com$/, path: /^\/(?:l\/meetup-join|meet)\/./ },
  { service: 'Zoom', host: /^(?:[\w-]+\.)*zoom\.us$/, path: /^\/(?:j|my|w)\/./ },
  { service: 'Google Meet', host: /^meet\.google\.com$/, path: /^\/[a-z]{3}-[a-z]{4}-[a-z]{3}(?:$|[/?#])/ },
  { service: 'Webex', host: /^(?:[\w-]+\.)*webex\.com$/, path: /^\/(?:meet|join|[\w-]+\/j\.php|[\w-]+\/join|wbxmjs)\b/ },
  { service: 'Jitsi', host: /^meet\.jit\.si$/, path: /^\/[^/]+/ },
  { service: (host) => host, host: /^(?:webconf|visio|webinaire)\.numerique\.gouv\.fr$/, path: /^\/./ },
  { service: 'Whereby', host: /^(?:[\w-]+\.)?whereby\.com$/, path: /^\/[^/]+/ },
];

export function findMeetingLink(body: string): MeetingLink | null {
  for (const m of body.matchAll(/https:\/\/[^\s<>"')\]]+/gi)) {
    // Sentence punctuation right after a link is not part of it.
    const link = m[0].replace(/[.,;:!?]+$/, '');
    let u: URL;
    try {
      u = new URL(link);
    } catch {
      continue;
    }
    const host = u.hostname.toLowerCase();
    for (const s of SERVICES) {
      if (s.host.test(host) && s.path.test(u.pathname)) {
        return { url: link, service: typeof s.service === 'string' ? s.service : s.service(host) };
      }
    }
  }
  return null;
}

export interface MessageWhen {
  when: WhenResult;
  joinUrl: string | null;
  service: string | null;
}

export function dateOfMessage(subject: string, body: string, locale: string, messageDate: Date): MessageWhen {
  let when = parseWhen(subject, locale, messageDate);
  if (!when.startDay) {
    for (const line of body.split(/\r\n|\r|\n/)) {
      const l = line.trim();
      if (l.startsWith('>') || l.length < 4) continue;
      const found = parseWhen(l, locale, messageDate);
      if (!found.startDay) continue;
      const useTimes = found.startTime !== undefined || when.startTime === undefined;
      when = useTimes ? found : { ...when, startDay: found.startDay, endDay: found.startDay };
      break;
    }
  }
  const link = findMeetingLink(body);
  return { when, joinUrl: link?.url ?? null, service: link?.service ?? null };
}

export interface MessageForEvent {
  subject: string;
  from: string;
  date: string;
  text: string;
  categories: string[];
}

export interface EventValuesFromMessage {
  summary: string;
  description: string;
  startDay?: string;
  endDay?: string;
  startTime?: string;
  endTime?: string;
  location?: string;
  url?: string;
  categories: string;
}

export type Translate = (key: string, params: Record<string, string>) => string;

export function eventValuesFromMessage(m: MessageForEvent, locale: string, t: Translate): EventValuesFromMessage {
  const parsed = new Date(m.date);
  const received = Number.isNaN(parsed.getTime())
    ? m.date
    : new Intl.DateTimeFormat(locale, { dateStyle: 'long', timeStyle: 'short' }).format(parsed);
  let description = t('tasks.fromMessage.description', { from: m.from, date: received });
  const text = m.text.trim();
  if (text) description += `\n\n${text.slice(0, 8000)}`;
  const found = dateOfMessage(m.subject, m.text, locale, Number.isNaN(parsed.getTime()) ? new Date() : parsed);
  const values: EventValuesFromMessage = { summary: m.subject.trim(), description, ...found.when, categories: m.categories.join(', ') };
  if (found.joinUrl && found.service) {
    values.location = found.service;
    values.url = found.joinUrl;
  }
  return values;
}
