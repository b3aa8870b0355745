// The one way rich text enters a composition (quotes, paste, loaded drafts, links, mentions,
// images). It goes to the page's strict sanitiser; until that sanitiser is part of the page, the
// HTML is reduced to its text, escaped, which is always safe and loses only the formatting.
import { html, joinHtml, type SafeHtml } from '../html';
import { htmlToText } from './convert';

export interface RichTextOptions {
  /** Remote images and styles are neutralised (quotes of received mail). */
  blockRemote?: boolean;
}

export function sanitiseRichText(markup: string, _options: RichTextOptions = {}): SafeHtml {
  const lines = htmlToText(markup).split('\n');
  return joinHtml(lines.map((line) => html`${line}`), '<br>');
}
