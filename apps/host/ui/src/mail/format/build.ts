// Writing headers and MIME bodies.

import { base64Encode, wrapBase64 } from './base64.js';
import { displayForm, splitAddress } from './addresses.js';
import { utf8Encode } from './bytes.js';

/** Header text cleaning: line breaks become one blank, other controls (not tab) go, trimmed. */
export function cleanHeaderText(text: string): string {
  return text
    .replace(/\r\n|\r|\n/g, ' ')
    .replace(/[\u0000-\u0008\u000a-\u001f\u007f-\u009f]/g, '')
    .trim();
}

/** Packs the words of a value into lines of at most 76 characters joined by CR LF and a blank. */
export function foldHeader(text: string): string {
  const words = cleanHeaderText(text).split(/[ \t]+/).filter((w) => w !== '');
  const lines: string[] = [];
  let line = '';
  for (const w of words) {
    if (line === '') line = w;
    else if (line.length + 1 + w.length <= 76) line += ` ${w}`;
    else {
      lines.push(line);
      line = w;
    }
  }
  if (line !== '') lines.push(line);
  return lines.join('\r\n ');
}

/**
 * A subject ready for the Subject header: folded as is when printable ASCII with no word over
 * 76 characters, else UTF-8 "B" encoded words of at most 45 bytes of whole characters.
 */
export function encodeSubject(subject: string): string {
  const clean = cleanHeaderText(subject);
  if (/^[\x20-\x7e\t]*$/.test(clean) && !clean.split(/[ \t]+/).some((w) => w.length > 76)) {
    return foldHeader(clean);
  }
  return utf8EncodedWords(clean).join('\r\n ');
}

// UTF-8 "B" encoded words of at most 45 bytes each, never splitting a character.
function utf8EncodedWords(text: string): string[] {
  const words: string[] = [];
  let chunk: number[] = [];
  const flush = (): void => {
    if (chunk.length === 0) return;
    words.push(`=?UTF-8?B?${base64Encode(Uint8Array.from(chunk))}?=`);
    chunk = [];
  };
  for (const ch of text) {
    const bytes = utf8Encode(ch);
    if (chunk.length + bytes.length > 45) flush();
    chunk.push(...bytes);
  }
  flush();
  return words;
}

/**
 * One address for an address header, in ASCII: a display name outside ASCII becomes encoded
 * words, other names keep their display form. Line breaks are removed.
 */
export function encodeAddress(text: string): string {
  const { address, name } = splitAddress(cleanHeaderText(text));
  if (name === undefined) return address;
  if (/^[\x20-\x7e]*$/.test(name)) return displayForm(name, address);
  return `${utf8EncodedWords(name).join(' ')} <${address}>`;
}

function percentEncodeUtf8(value: string): string {
  let out = '';
  for (const b of utf8Encode(value)) {
    const c = String.fromCharCode(b);
    out += /[A-Za-z0-9\-_.]/.test(c) ? c : `%${b.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return out;
}

/**
 * An RFC 2231 parameter: name*=utf-8''value, split into name*0*=…; name*1*=… sections of at
 * most 76 characters (at least 3 of value each, never splitting an escape) when longer.
 */
export function encodeParameter(name: string, value: string): string {
  const cleanName = cleanHeaderText(name).replace(/[^A-Za-z0-9\-_.]/g, '');
  const encoded = percentEncodeUtf8(cleanHeaderText(value));
  const single = `${cleanName}*=utf-8''${encoded}`;
  if (single.length <= 76) return single;
  const sections: string[] = [];
  let rest = encoded;
  for (let n = 0; rest.length > 0; n++) {
    const prefix = n === 0 ? `${cleanName}*0*=utf-8''` : `${cleanName}*${n}*=`;
    let take = Math.max(3, 76 - prefix.length);
    if (take < rest.length) {
      // Step back when the cut falls inside a %XX escape.
      if (rest[take - 1] === '%') take -= 1;
      else if (rest[take - 2] === '%') take -= 2;
    }
    sections.push(prefix + rest.slice(0, take));
    rest = rest.slice(take);
  }
  return sections.join(';\r\n ');
}

/** Random letters and digits for identifiers. */
function randomToken(): string {
  const c = globalThis.crypto;
  if (typeof c?.randomUUID === 'function') return c.randomUUID().replace(/-/g, '');
  let s = '';
  while (s.length < 24) s += Math.random().toString(36).slice(2);
  return s + Date.now().toString(36);
}

/** Identifier: the prefix, "_" and a random UUID (random base-36 digits and the time without one). */
export function makeIdentifier(prefix: string): string {
  const c = globalThis.crypto;
  if (typeof c?.randomUUID === 'function') return `${prefix}_${c.randomUUID()}`;
  return `${prefix}_${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;
}

/** A boundary token: "=_quillane_" and up to 32 letters and digits. */
export function makeBoundary(): string {
  return `=_quillane_${randomToken().replace(/[^A-Za-z0-9]/g, '').slice(0, 32)}`;
}

/** A caller's boundary reduced to the characters a boundary may hold (RFC 2046). */
export function cleanBoundary(boundary: string): string {
  return boundary.replace(/[^A-Za-z0-9'()+_,\-./:=?]/g, '').slice(0, 70) || makeBoundary();
}

/** One part of a multipart body: its headers and body, or its raw text as is. */
export type MultipartPart =
  | { readonly contentType: string; readonly headers?: readonly string[]; readonly body: string }
  | { readonly raw: string };

/**
 * A multipart body: each part after "--" boundary, then "--" boundary "--". Header values of
 * structured parts are cleaned of line breaks.
 */
export function buildMultipart(parts: readonly MultipartPart[], boundary: string): string {
  let out = '';
  for (const part of parts) {
    out += `--${boundary}\r\n`;
    if ('raw' in part) {
      out += `${part.raw}\r\n`;
    } else {
      const lines = [`Content-Type: ${cleanHeaderLine(part.contentType)}`];
      for (const h of part.headers ?? []) lines.push(cleanHeaderLine(h));
      out += `${lines.join('\r\n')}\r\n\r\n${part.body}\r\n`;
    }
  }
  return `${out}--${boundary}--`;
}

// "Name: value" with the value cleaned; folded continuation lines keep their CR LF and blank.
function cleanHeaderLine(line: string): string {
  return line
    .split(/\r\n[ \t]/)
    .map((piece) => cleanHeaderText(piece))
    .join('\r\n ');
}

/** A "Name: value" header line whose value has had CR and LF removed. */
export function headerLine(name: string, value: string): string {
  return `${cleanHeaderText(name).replace(/[:\s]/g, '')}: ${value
    .split(/\r\n[ \t]/)
    .map((piece) => cleanHeaderText(piece))
    .join('\r\n ')}`;
}

/** An attachment of a built message. */
export interface BuiltAttachment {
  readonly filename: string;
  readonly mimeType: string;
  readonly content: Uint8Array;
  readonly contentId?: string;
  readonly inline?: boolean;
}

/** The fields of a message to build. Addresses are given as display forms. */
export interface MessageToBuild {
  readonly from: string;
  readonly to: readonly string[];
  readonly cc?: readonly string[];
  readonly subject: string;
  readonly date: Date;
  readonly messageId: string;
  readonly inReplyTo?: string;
  readonly references?: readonly string[];
  readonly text: string;
  readonly html?: string;
  readonly attachments?: readonly BuiltAttachment[];
  /** Fixed boundary for reproducible output; random by default. */
  readonly boundary?: string;
}

function textPart(type: string, text: string): MultipartPart {
  return {
    contentType: `${type}; charset=utf-8`,
    headers: ['Content-Transfer-Encoding: base64'],
    body: wrapBase64(base64Encode(utf8Encode(text))),
  };
}

/**
 * Builds a MIME message in ASCII with CR LF line ends: UTF-8 text (and HTML) parts in Base64, attachments
 * in Base64 lines of 76 with RFC 2231 file names. Every header value is cleaned of CR and LF.
 */
export function buildMessage(m: MessageToBuild): string {
  const headers = [
    headerLine('From', encodeAddress(m.from)),
    headerLine('To', foldHeader(m.to.map(encodeAddress).join(', '))),
  ];
  if (m.cc !== undefined && m.cc.length > 0) headers.push(headerLine('Cc', foldHeader(m.cc.map(encodeAddress).join(', '))));
  headers.push(headerLine('Subject', encodeSubject(m.subject)));
  headers.push(headerLine('Date', m.date.toUTCString()));
  headers.push(headerLine('Message-ID', m.messageId));
  if (m.inReplyTo !== undefined) headers.push(headerLine('In-Reply-To', m.inReplyTo));
  if (m.references !== undefined && m.references.length > 0) {
    headers.push(headerLine('References', foldHeader(m.references.join(' '))));
  }
  headers.push('MIME-Version: 1.0');
  const boundary = m.boundary === undefined ? makeBoundary() : cleanBoundary(m.boundary);
  let content: MultipartPart = textPart('text/plain', m.text);
  if (m.html !== undefined) {
    const alt = `${boundary}_alt`;
    content = {
      contentType: `multipart/alternative;\r\n boundary="${alt}"`,
      body: buildMultipart([textPart('text/plain', m.text), textPart('text/html', m.html)], alt),
    };
  }
  const attachments = m.attachments ?? [];
  if (attachments.length === 0) {
    const only = content as { contentType: string; headers?: readonly string[]; body: string };
    const lines = [...headers, headerLine('Content-Type', only.contentType), ...(only.headers ?? []).map(cleanHeaderLine)];
    return `${lines.join('\r\n')}\r\n\r\n${only.body}\r\n`;
  }
  const parts: MultipartPart[] = [content];
  for (const a of attachments) {
    const extra = [
      'Content-Transfer-Encoding: base64',
      `Content-Disposition: ${a.inline === true ? 'inline' : 'attachment'};\r\n ${encodeParameter('filename', a.filename)}`,
    ];
    if (a.contentId !== undefined) extra.push(headerLine('Content-ID', `<${a.contentId}>`));
    parts.push({ contentType: a.mimeType, headers: extra, body: wrapBase64(base64Encode(a.content)) });
  }
  headers.push(`Content-Type: multipart/mixed;\r\n boundary="${boundary}"`);
  return `${headers.join('\r\n')}\r\n\r\n${buildMultipart(parts, boundary)}\r\n`;
}
