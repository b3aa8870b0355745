// Safe display of message bodies: links, remote content and trackers, the body frame, quoted
// history, find highlighting, sender checks and the safety views of the reading pane.
export { normaliseUrl, isAbsoluteUrl, decodeReferences, urlHost } from './url';
export { cleanLinks, cleanUrl, markLinksForFrame, removeTrackingParameters, LINK_MARKER } from './links';
export { blockRemoteContent, blockTrackers, MAX_SRCDOC_DEPTH, type RemoteBlockResult, type TrackerBlockResult } from './remote';
export { TRACKER_DOMAINS, isTrackerHost, hasOpenPixelPath } from './trackers';
export { bodyFrameDocument, bodyFramePolicy, bodyFrameView, textBodyView, clampScroll, isDarkBody, type BodyFrameOptions, type BodyFrameView, type DarkBodyInput } from './frame';
export {
  extractFromHtml, extractFromText, linkOpening, linkForBodyClick, isRiskyLink, MAX_LINKS,
  type LinkRecord, type EmailLinkRecord, type ExtractedLinks, type LinkOpening,
} from './extract';
export { unverifiedSender, misleadingName, lookalikeDomain, divertedReplyTo, type UnverifiedSender, type LookalikeDomain } from './sender';
export { quotedStartInHtml, quotedStartInText, foldQuotedHtml, foldedTextView } from './quote';
export { highlightParts, textFromHtml, type FindPart, type FindResult, type FoundPart, type FindSegment } from './find';
export {
  safeBody, frameBody, textBody, bodyModel, linksClickable, senderWarnings, remoteContentAllowed, withRemoteContentSender,
  type SafeBody, type FrameBody, type TextBody, type BodyModel, type BodyInput, type SenderInput,
} from './body';
export {
  linkPanelView, leavingDialogView, protectionPanelView, senderWarningsView, markedTextView,
  type LinkPanelModel, type LinkStatus, type ProtectionModel, type SenderWarningsModel,
} from './views';
