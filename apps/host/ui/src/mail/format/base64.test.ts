import { describe, expect, it } from 'vitest';
import { base64Encode, base64EncodeChunked, strictBase64Size, wrapBase64 } from './index.js';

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
});
