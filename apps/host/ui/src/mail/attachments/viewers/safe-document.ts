// The HTML a document viewer made, as the preview frame shows it: links marked but not clickable,
// and everything remote neutralised like a message body's, before the frame's own policy (nothing
// but data: URLs) even applies. Links are not cleaned of tracking parameters: none can be followed.
import { blockRemoteContent, markLinksForFrame } from '../../display';

export function safePreviewHtml(html: string): string {
  return markLinksForFrame(blockRemoteContent(html).html, false);
}
