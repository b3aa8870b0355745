import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { base64DecodeLenient, base64Encode, base64EncodeChunked, strictBase64Size, wrapBase64 } from './index.js';

// The lenient rule one character at a time: outside the alphabet ignored, the first "=" ends.
function lenientByRule(text: string): number[] {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const out: number[] = [];
  let acc = 0;
  let bits = 0;
  for (const ch of text) {
    if (ch === '=') break;
    const v = alphabet.indexOf(ch);
    if (v < 0) continue;
    acc = ((acc << 6) | v) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push((acc >> bits) & 0xff);
    }
  }
  return out;
}

describe('Base64', () => {
  it.each([
    ['', 0],
    ['QUJD', 3],
    ['QUI=', 2],
    ['QQ==', 1],
    ['QR==', -1],
    ['QUJ=', -1],
    ['Q===', -1],
    ['QU=D', -1],
    ['QUJD=', -1],
    ['QUJ!', -1],
    ['=AAA', -1],
  ])('strict size of %s is %d', (text, size) => {
    expect(strictBase64Size(text)).toBe(size);
  });

  it('encodes large inputs in slices like the platform does', async () => {
    const bytes = Uint8Array.from({ length: 500_001 }, (_, i) => (i * 31) & 0xff);
    const expected = Buffer.from(bytes).toString('base64');
    expect(base64Encode(bytes)).toBe(expected);
    expect(await base64EncodeChunked(bytes)).toBe(expected);
    expect(wrapBase64(expected).split('\r\n').every((l) => l.length <= 76)).toBe(true);
  });

  it('decodes leniently by the rule, from text or from bytes, whatever stands between the groups', () => {
    const piece = fc.oneof(
      fc.uint8Array({ maxLength: 60 }).map((b) => Buffer.from(b).toString('base64').replace(/=+$/, '')),
      fc.constantFrom('\r\n', ' ', '\t', '!', '-', '\u00e9', '\u0141', '=', 'Q', 'QU', 'QUJ'),
    );
    fc.assert(fc.property(fc.array(piece, { maxLength: 12 }), (pieces) => {
      const text = pieces.join('');
      const expected = lenientByRule(text);
      expect([...base64DecodeLenient(text)]).toEqual(expected);
      if (!/[^\u0000-\u00ff]/.test(text)) expect([...base64DecodeLenient(Uint8Array.from(text, (c) => c.charCodeAt(0)))]).toEqual(expected);
    }), { numRuns: 300 });
  });
});
