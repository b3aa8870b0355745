// The one way rich text enters a composition (quotes, paste, loaded drafts, links, mentions,
// images): the page's strict sanitiser, with the remote references of received mail neutralised
// first when the text is quoted from a message.
import type { SafeHtml } from '../html';
import { blockRemoteContent } from '../mail/display';
import { sanitiseRichText as strict } from '../mail/sanitiser';

export interface RichTextOptions {
  /** Remote images and styles are neutralised (quotes of received mail). */
  blockRemote?: boolean;
}

export function sanitiseRichText(markup: string, options: RichTextOptions = {}): SafeHtml {
  return strict(options.blockRemote ? blockRemoteContent(markup).html : markup);
}
