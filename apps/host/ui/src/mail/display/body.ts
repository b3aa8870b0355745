// From a message's HTML to what the reading pane shows: the safe body (links cleaned, then
// remote content or only trackers blocked), and the frame's body with the quoted history folded,
// the find marks and the links marked. Also the remote-content decision and the senders list.
import { addressKey, splitAddress } from '../format/addresses';
import type { SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { extractFromHtml, extractFromText, type EmailLinkRecord, type LinkRecord } from './extract';
import { highlightParts, textFromHtml, type FindResult } from './find';
import { textBodyView } from './frame';
import { cleanLinks, markLinksForFrame } from './links';
import { foldedTextView, foldQuotedHtml, quotedStartInHtml, quotedStartInText } from './quote';
import { divertedReplyTo, lookalikeDomain, misleadingName, unverifiedSender, type AuthenticationInput } from './sender';
import { markedTextView, type SenderWarningsModel } from './views';
import { blockRemoteContent, blockTrackers } from './remote';

export interface SafeBody {
  readonly safeHtml: string;
  readonly blockedRemoteContentCount: number;
  readonly trackers: readonly string[];
}

/** The safe HTML of a body: tracker-blocked when remote content is allowed, else fully blocked. */
export function safeBody(html: string, remoteContentAllowed: boolean): SafeBody {
  const cleaned = cleanLinks(html);
  if (remoteContentAllowed) {
    const { html: out, trackers } = blockTrackers(cleaned);
    return { safeHtml: out, blockedRemoteContentCount: 0, trackers };
  }
  // Trackers are named even while everything is blocked, so the panel can say what was there.
  const { trackers } = blockTrackers(cleaned);
  const { html: out, blockedCount } = blockRemoteContent(cleaned);
  return { safeHtml: out, blockedRemoteContentCount: blockedCount, trackers };
}

export interface FrameBodyOptions {
  readonly linksClickable: boolean;
  /** The find query and the requested match, when the find bar is open. */
  readonly find?: { readonly query: string; readonly current: number } | null;
}

export interface FrameBody {
  readonly body: string;
  readonly find: FindResult | null;
}

/** The body the frame shows: quoted history folded (open when a match is in it), marks, links. */
export function frameBody(texts: Texts, safeHtml: string, options: FrameBodyOptions): FrameBody {
  const start = quotedStartInHtml(safeHtml);
  let body = safeHtml;
  let find: FindResult | null = null;
  let quotedHasMatch = false;
  if (options.find && options.find.query.trim() !== '') {
    const own = start === null ? safeHtml : safeHtml.slice(0, start);
    const quoted = start === null ? null : safeHtml.slice(start);
    find = highlightParts([{ kind: 'html', source: own }, ...(quoted === null ? [] : [{ kind: 'html' as const, source: quoted }])], options.find.query, options.find.current);
    body = find.parts.map((p) => p.highlighted).join('');
    quotedHasMatch = (find.parts[1]?.count ?? 0) > 0;
  }
  const folded = start === null ? body : foldQuotedHtml(texts, body, quotedHasMatch, find === null ? start : find.parts[0]!.highlighted.length);
  return { body: markLinksForFrame(folded, options.linksClickable), find };
}

export interface TextBody {
  readonly view: SafeHtml;
  readonly find: FindResult | null;
}

/** The text body: escaped, its quoted part folded (open when a match is in it), with find marks. */
export function textBody(texts: Texts, text: string, find: FrameBodyOptions['find'] = null): TextBody {
  const start = quotedStartInText(text);
  const own = start === null ? text : text.slice(0, start);
  const quoted = start === null ? null : text.slice(start);
  if (!find || find.query.trim() === '') return { view: textBodyView(foldedTextView(texts, own, quoted, false)), find: null };
  const found = highlightParts([{ kind: 'text', source: own }, ...(quoted === null ? [] : [{ kind: 'text' as const, source: quoted }])], find.query, find.current);
  const [ownPart, quotedPart] = found.parts;
  const view = foldedTextView(texts, markedTextView(ownPart!.segments), quotedPart ? markedTextView(quotedPart.segments) : null, (quotedPart?.count ?? 0) > 0);
  return { view: textBodyView(view), find: found };
}

export interface RemoteContentInput {
  /** Whether the page permits remote content at all. */
  readonly pagePermits: boolean;
  readonly blockRemoteContent: boolean | undefined;
  readonly remoteContentSenders: readonly string[] | undefined;
  readonly sender: string;
}

/** Whether a message opens with its remote content shown. */
export function remoteContentAllowed(input: RemoteContentInput): boolean {
  if (!input.pagePermits) return false;
  if (input.blockRemoteContent === false) return true;
  const key = addressKey(input.sender);
  return key !== '' && (input.remoteContentSenders ?? []).some((s) => addressKey(s) === key);
}

/** The senders list after "always for this sender": appended once, the last 500 kept. */
export function withRemoteContentSender(list: readonly string[], sender: string): string[] {
  const key = addressKey(sender);
  if (key === '' || list.some((s) => addressKey(s) === key)) return [...list];
  return [...list, key].slice(-500);
}

export interface BodyInput {
  readonly html: string | null | undefined;
  readonly text: string | null | undefined;
  readonly remoteContentAllowed: boolean;
}

/** The body fields of the reading pane model. */
export interface BodyModel extends SafeBody {
  readonly hasHtml: boolean;
  /** The text part, or the text of the HTML when there is none. */
  readonly text: string;
  readonly remoteContentAllowed: boolean;
  readonly links: readonly LinkRecord[];
  readonly emailLinks: readonly EmailLinkRecord[];
}

/** Prepares a message's body for the reading pane: safe HTML, text, counts, links and addresses. */
export function bodyModel(input: BodyInput): BodyModel {
  const html = typeof input.html === 'string' && input.html.trim() !== '' ? input.html : null;
  const safe = html === null ? { safeHtml: '', blockedRemoteContentCount: 0, trackers: [] } : safeBody(html, input.remoteContentAllowed);
  const text = typeof input.text === 'string' && input.text !== '' ? input.text : html === null ? '' : textFromHtml(safe.safeHtml);
  const { links, emailLinks } = html === null ? extractFromText(text) : extractFromHtml(safe.safeHtml);
  return { ...safe, hasHtml: html !== null, text, remoteContentAllowed: input.remoteContentAllowed, links, emailLinks };
}

/** Whether links inside the body may be clicked: the setting is on and external links can open. */
export function linksClickable(clickLinksInMessage: boolean | undefined, externalLinksAvailable: boolean): boolean {
  return clickLinksInMessage !== false && externalLinksAvailable;
}

export interface SenderInput {
  readonly from: string;
  readonly replyTo: readonly string[];
  readonly hasHeaderSignals: boolean;
  readonly authentication: AuthenticationInput | null | undefined;
  readonly serverSpam: boolean | undefined;
}

/** The sender warnings of the reading pane model. */
export function senderWarnings(input: SenderInput): SenderWarningsModel {
  return {
    unverifiedSender: unverifiedSender(input.authentication),
    misleadingName: misleadingName(input.from),
    lookalikeDomain: lookalikeDomain(splitAddress(input.from).address),
    divertedReplyTo: divertedReplyTo(input.from, input.replyTo, input.hasHeaderSignals),
    serverSpam: input.serverSpam === true,
  };
}
