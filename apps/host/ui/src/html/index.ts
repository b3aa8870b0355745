// The pure HTML layer: escaping, the tagged template and the inline-style allow-list. No document.
export { escapeHtml, decodeEscaped } from './escape';
export { isSafeHtml, type SafeHtml, type HtmlValue } from './safe';
export { html, joinHtml, attrs } from './template';
export { inlineStyle, parseInlineStyle, acceptedStyleEntries, isAllowedStyleValue, INLINE_STYLE_PROPERTIES } from './inline-style';
