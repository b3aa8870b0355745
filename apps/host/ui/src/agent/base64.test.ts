import { Buffer } from 'node:buffer';
import { describe, expect, it } from 'vitest';
import { BASE64_CHUNK, decodeBase64, encodeBase64, encodeBase64Chunked } from './base64';

function bytes(n: number): Uint8Array {
  const b = new Uint8Array(n);
  for (let i = 0; i < n; i++) b[i] = (i * 131 + 7) & 0xff;
  return b;
}

describe('Base64 at the boundary', () => {
  it.each([0, 1, 2, 3, 4, 5, 12_287, 12_288, 12_289])('encodes %i bytes as the standard alphabet does', (n) => {
    const b = bytes(n);
    expect(encodeBase64(b)).toBe(Buffer.from(b).toString('base64'));
    expect(decodeBase64(encodeBase64(b))).toEqual(b);
  });

  it('encodes one chunk plus one byte in two chunks with one yield, equal to a one-pass encoding', async () => {
    const b = bytes(BASE64_CHUNK + 1);
    let yields = 0;
    const out = await encodeBase64Chunked(b, async () => void yields++);
    expect(yields).toBe(1);
    expect(out).toBe(Buffer.from(b).toString('base64'));
  });

  it('encodes up to one chunk without yielding', async () => {
    let yields = 0;
    await encodeBase64Chunked(bytes(BASE64_CHUNK), async () => void yields++);
    expect(yields).toBe(0);
  });

  it('lets other work run while a large attachment is encoded', async () => {
    const order: string[] = [];
    const pending = encodeBase64Chunked(bytes(BASE64_CHUNK * 2 + 5)).then(() => order.push('encoded'));
    setTimeout(() => order.push('other'), 0);
    await pending;
    expect(order).toEqual(['other', 'encoded']);
  });

  it('decoding skips characters outside the alphabet and stops at the first "="', () => {
    expect(new TextDecoder().decode(decodeBase64('SGVs\r\nbG8h'))).toBe('Hello!');
    expect(new TextDecoder().decode(decodeBase64('SGk=QUFB'))).toBe('Hi');
    expect(decodeBase64('é€*')).toEqual(new Uint8Array(0));
  });
});
