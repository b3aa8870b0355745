// Character decoding by charset label, lenient where mail is sloppy.

import { bytesToLatin1 } from './bytes.js';

const CP1252_HIGH: readonly number[] = [
  0x20ac, 0x81, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8d,
  0x017d, 0x8f, 0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a,
  0x0153, 0x9d, 0x017e, 0x0178,
];

let strictUtf8: TextDecoder | null = null;

/**
 * Lenient UTF-8: each well-formed sequence gives its character, any other byte stands for the
 * Latin-1 character with the same number. Never fails.
 */
export function decodeUtf8Lenient(bytes: Uint8Array): string {
  strictUtf8 ??= new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
  try {
    return strictUtf8.decode(bytes);
  } catch {
    return decodeUtf8Slow(bytes);
  }
}

function decodeUtf8Slow(b: Uint8Array): string {
  const out: string[] = [];
  let run: number[] = [];
  const push = (cp: number): void => {
    run.push(cp);
    if (run.length >= 4096) {
      out.push(String.fromCodePoint(...run));
      run = [];
    }
  };
  let i = 0;
  while (i < b.length) {
    const c = b[i]!;
    const cont = (k: number): boolean => i + k < b.length && (b[i + k]! & 0xc0) === 0x80;
    if (c >= 0xc2 && c <= 0xdf && cont(1)) {
      push(((c & 0x1f) << 6) | (b[i + 1]! & 0x3f));
      i += 2;
      continue;
    }
    if (c >= 0xe0 && c <= 0xef && cont(1) && cont(2)) {
      const cp = ((c & 0x0f) << 12) | ((b[i + 1]! & 0x3f) << 6) | (b[i + 2]! & 0x3f);
      if (cp >= 0x800 && (cp < 0xd800 || cp > 0xdfff)) {
        push(cp);
        i += 3;
        continue;
      }
    }
    if (c >= 0xf0 && c <= 0xf4 && cont(1) && cont(2) && cont(3)) {
      const cp = ((c & 0x07) << 18) | ((b[i + 1]! & 0x3f) << 12) | ((b[i + 2]! & 0x3f) << 6) | (b[i + 3]! & 0x3f);
      if (cp >= 0x10000 && cp <= 0x10ffff) {
        push(cp);
        i += 4;
        continue;
      }
    }
    push(c);
    i += 1;
  }
  if (run.length > 0) out.push(String.fromCodePoint(...run));
  return out.join('');
}

function decodeCp1252(bytes: Uint8Array): string {
  const text = bytesToLatin1(bytes);
  return text.replace(/[\u0080-\u009f]/g, (ch) => String.fromCharCode(CP1252_HIGH[ch.charCodeAt(0) - 0x80]!));
}

/**
 * Decodes bytes by a charset label (trimmed, case-insensitive). Unknown labels and the
 * "replacement" encoding fall back to lenient UTF-8. Never fails.
 */
export function decodeCharset(bytes: Uint8Array, label: string | null | undefined): string {
  const name = (label ?? '').trim().toLowerCase();
  switch (name) {
    case 'us-ascii':
    case 'ascii':
    case 'utf-8':
    case 'utf8':
    case '':
      return decodeUtf8Lenient(bytes);
    case 'iso-8859-1':
    case 'latin1':
      return bytesToLatin1(bytes);
    case 'windows-1252':
    case 'cp1252':
      return decodeCp1252(bytes);
    default:
      break;
  }
  let decoder: TextDecoder;
  try {
    decoder = new TextDecoder(name);
  } catch {
    return decodeUtf8Lenient(bytes);
  }
  if (decoder.encoding === 'replacement') return decodeUtf8Lenient(bytes);
  return decoder.decode(bytes);
}
