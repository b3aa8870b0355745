// Reading URLs the way a browser would before deciding anything about them: character
// references decoded, the characters a browser strips removed, and the slashes after the scheme
// made canonical, so that "ht&#x09;tp:\\\\host" is recognised as the remote address it is.

const NAMED: Readonly<Record<string, string>> = {
  amp: '&', AMP: '&', lt: '<', LT: '<', gt: '>', GT: '>', quot: '"', QUOT: '"', apos: "'",
  nbsp: '\u00a0', colon: ':', Tab: '\t', tab: '\t', NewLine: '\n', newline: '\n',
};

/** Decodes the common named references and every numeric one; numbers past U+10FFFF vanish. */
export function decodeReferences(text: string): string {
  if (!text.includes('&')) return text;
  return text.replace(/&(?:#[xX]([0-9a-fA-F]+)|#([0-9]+)|([a-zA-Z]+));?/g, (whole, hex: string | undefined, dec: string | undefined, name: string | undefined) => {
    if (name !== undefined) return NAMED[name] ?? whole;
    const digits = (hex ?? dec)!;
    // Leading zeros are legal; a value past the last code point is dropped.
    const significant = digits.replace(/^0+/, '');
    const value = significant.length > 8 ? Infinity : parseInt(significant || '0', hex !== undefined ? 16 : 10);
    if (!Number.isFinite(value) || value > 0x10ffff) return '';
    if (value === 0 || (value >= 0xd800 && value <= 0xdfff)) return '\ufffd';
    return String.fromCodePoint(value);
  });
}

/** Decodes CSS escapes: a backslash and 1–6 hex digits (one blank may follow), or any character. */
export function decodeCssEscapes(text: string): string {
  if (!text.includes('\\')) return text;
  return text.replace(/\\(?:([0-9a-fA-F]{1,6})[ \t\n\f]?|\r\n|([\s\S]))/g, (whole, hex: string | undefined, other: string | undefined) => {
    if (hex !== undefined) {
      const value = parseInt(hex, 16);
      return value === 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff) ? '\ufffd' : String.fromCodePoint(value);
    }
    // An escaped line break is a line continuation in a string: nothing.
    return other === undefined || other === '\n' || other === '\r' || other === '\f' ? '' : other;
  });
}

/** The URL as a browser reads it out of an attribute value. */
export function normaliseUrl(raw: string): string {
  return decodeReferences(raw)
    .replace(/[\t\n\r]/g, '')
    .replace(/^[\u0000-\u0020\u007f-\u009f\u00a0]+|[\u0000-\u0020\u007f-\u009f\u00a0]+$/g, '')
    .replace(/^(https?:)[\\/]*/i, (_whole, scheme: string) => `${scheme}//`)
    .replace(/^[\\/]{2,}/, '//');
}

/** True for "http://", "https://" and protocol-relative "//" addresses (any case). */
export function isAbsoluteUrl(normalised: string): boolean {
  return /^(?:https?:)?\/\//i.test(normalised);
}

/** The lower-case host of an absolute URL, without user information, port or trailing dot. */
export function urlHost(normalised: string): string {
  const m = /^(?:[a-z][a-z0-9+.-]*:)?\/\/([^/?#]*)/i.exec(normalised);
  if (!m) return '';
  const authority = m[1]!;
  const at = authority.lastIndexOf('@');
  let host = at >= 0 ? authority.slice(at + 1) : authority;
  if (host.startsWith('[')) {
    const close = host.indexOf(']');
    host = close > 0 ? host.slice(0, close + 1) : host;
  } else {
    host = host.replace(/:[^:]*$/, '');
  }
  return host.replace(/\.+$/, '').toLowerCase();
}

/** True when the URL's authority carries user information ("user@host"). */
export function hasCredentials(normalised: string): boolean {
  const m = /^(?:[a-z][a-z0-9+.-]*:)?\/\/([^/?#]*)/i.exec(normalised);
  return m !== null && m[1]!.includes('@');
}

/** A data URL of a type that becomes a document in a frame. */
export function isDocumentDataUrl(normalised: string): boolean {
  return /^data:[\s]*(?:text\/html|application\/xhtml\+xml|image\/svg\+xml)/i.test(normalised);
}

/** The candidate URLs of a srcset value (descriptors dropped; commas inside a URL kept). */
export function srcsetUrls(value: string): string[] {
  const out: string[] = [];
  let i = 0;
  const n = value.length;
  while (i < n) {
    while (i < n && /[\s,]/.test(value[i]!)) i += 1;
    if (i >= n) break;
    const start = i;
    while (i < n && !/\s/.test(value[i]!)) i += 1;
    let url = value.slice(start, i);
    const trimmed = url.replace(/,+$/, '');
    if (trimmed.length !== url.length) {
      out.push(trimmed);
      continue;
    }
    out.push(url);
    // Skip the descriptors up to the next comma outside parentheses.
    let depth = 0;
    while (i < n) {
      const c = value[i]!;
      if (c === '(') depth += 1;
      else if (c === ')') depth = Math.max(0, depth - 1);
      else if (c === ',' && depth === 0) break;
      i += 1;
    }
    url = '';
  }
  return out.filter((u) => u !== '');
}
