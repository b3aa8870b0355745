// The HTML a document viewer made, as the preview frame shows it: links cleaned and marked but
// not clickable, and everything remote neutralised like a message body's, before the frame's own
// policy (nothing but data: URLs) even applies.
import { blockRemoteContent, cleanLinks, markLinksForFrame } from '../../display';

export function safePreviewHtml(html: string): string {
  return markLinksForFrame(blockRemoteContent(cleanLinks(html)).html, false);
}
