// The one way rich text enters a composition (quotes, paste, loaded drafts, links, mentions,
// images): the page's strict sanitiser, with the remote references of received mail neutralised
// first when the text is quoted from a message.
import type { SafeHtml } from '../html';
import { blockRemoteContent } from '../mail/display';
import { createBlockSanitiser, sanitiseRichText as strict } from '../mail/sanitiser';

export interface RichTextOptions {
  /** Remote images and styles are neutralised (quotes of received mail). */
  blockRemote?: boolean;
}

// A long text is most often the body, read again after a small edit: its cleaned blocks are kept
// from one read to the next, and only the blocks that changed are cleaned again. Short texts
// (a signature, a paste) are cleaned whole and leave the body's blocks where they are.
const LONG = 16_384;
const bodies = createBlockSanitiser();

// The last text cleaned, and what came out: the form read and the message sent clean the same
// long body, and cleaning an output again changes nothing.
let last: { input: string; output: SafeHtml } | null = null;

export function sanitiseRichText(markup: string, options: RichTextOptions = {}): SafeHtml {
  if (options.blockRemote) return strict(blockRemoteContent(markup).html);
  if (last && (markup === last.input || markup === last.output.html)) return last.output;
  const output = markup.length >= LONG ? bodies(markup) : strict(markup);
  last = { input: markup, output };
  return output;
}
