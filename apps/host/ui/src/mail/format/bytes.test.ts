import { describe, expect, it } from 'vitest';
import { asciiView, charCodes, latin1ToBytes } from './bytes.js';

describe('raw text and its character codes', () => {
  it.each([
    ['empty', '', 'bytes', []],
    ['ASCII', 'QUJD\r\n=', 'bytes', [81, 85, 74, 68, 13, 10, 61]],
    ['Latin-1 after ASCII', 'ab\u00e9\u00ff', 'bytes', [97, 98, 0xe9, 0xff]],
    ['Latin-1 first', '\u0080a', 'bytes', [0x80, 97]],
    ['wide', 'a\u0141\u00e9', 'units', [97, 0x141, 0xe9]],
  ])('%s', (_name, text, kind, codes) => {
    const got = charCodes(text);
    expect(got instanceof Uint8Array ? 'bytes' : 'units').toBe(kind);
    expect([...got]).toEqual(codes);
    // Characters above U+00FF keep their low byte.
    expect([...latin1ToBytes(text)]).toEqual(codes.map((c) => c & 0xff));
  });

  it('views ASCII as itself and every other byte as a character outside ASCII', () => {
    expect(asciiView(Uint8Array.of(65, 13, 10, 0))).toBe('A\r\n\0');
    for (const bytes of [[0xef, 0xbb, 0xbf], [0xe9], [0xc3, 0xa9], [0xc0, 0x81], [0xff]]) {
      expect(asciiView(Uint8Array.from(bytes))).toMatch(/^[^\u0000-\u007f]+$/);
    }
  });
});
