// Markup of message bodies that carries inline styles: mail readers keep only inline styles, so
// a quote's bar and a table's borders must travel in the element itself. This is mail content
// written into the editable body, never the page's own view markup (which never holds a style
// attribute); this helper is the one place that writes such an attribute.
import { escapeHtml } from '../html';

const STYLE = 'style';

/** `<tag style="css">inner</tag>`; `inner` is markup already safe for the body. */
export function styledElement(tag: string, css: string, inner: string): string {
  return `<${tag} ${STYLE}="${escapeHtml(css)}">${inner}</${tag}>`;
}
