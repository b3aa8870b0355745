import { zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { readZipEntries } from '../../../health/zip';
import { checkedOfficeArchive } from './office-archive';
import { fittedScale } from './page-scale';
import { safePreviewHtml } from './safe-document';
import { sheetsDocument } from './sheets-document';

describe('spreadsheet document', () => {
  it('writes every sheet with escaped cells and dates as days, cut at 1000 rows', () => {
    const rows = [
      ['<b>Nom</b> & co', new Date('2026-03-04T00:00:00Z'), new Date(Number.NaN), 12.5, true, null, undefined],
      ...Array.from({ length: 1200 }, (_, i) => [`ligne ${i}`]),
    ];
    const { document, truncated } = sheetsDocument([{ sheet: 'Été <1>', data: rows }, { sheet: 'Vide', data: [] }]);
    expect(truncated).toBe(true);
    expect(document).toContain('<h2>Été &lt;1&gt;</h2>');
    expect(document).toContain('<tr><td>&lt;b&gt;Nom&lt;/b&gt; &amp; co</td><td>2026-03-04</td><td></td><td>12.5</td><td>true</td><td></td><td></td></tr>');
    expect(document.match(/<tr>/g)).toHaveLength(1000);
    expect(document).toContain('<h2>Vide</h2><table><tbody></tbody></table>');
    expect(sheetsDocument([{ sheet: 'a', data: [['x']] }]).truncated).toBe(false);
  });
});

describe('PDF page scale', () => {
  it.each([
    ['A4', 595.28, 841.89, 1.5],
    ['a poster wider than a canvas side', 20000, 100, 8192 / 20000],
    ['a page past the pixel budget', 5000, 5000, Math.sqrt(16_777_216) / 5000],
    ['a page without size', 0, 0, 1.5],
  ])('%s', (_, width, height, scale) => {
    expect(fittedScale(width, height)).toBeCloseTo(scale, 6);
  });
});

describe('office archives', () => {
  const zip = (files: Record<string, Uint8Array>) => zipSync(Object.fromEntries(Object.entries(files).map(([n, d]) => [n, [d, { level: 9 }]])));

  it('hands over exactly the checked entries, stored', async () => {
    const input = zip({ 'word/document.xml': new TextEncoder().encode('<w:document/>'.repeat(100)), '[Content_Types].xml': new TextEncoder().encode('<Types/>') });
    const checked = await checkedOfficeArchive(input);
    const entries = await readZipEntries(checked);
    expect(entries.map((e) => [e.path, e.content.length])).toEqual([['word/document.xml', 1300], ['[Content_Types].xml', 8]]);
    // Stored: the method field of the first local header is 0.
    expect(new DataView(checked.buffer).getUint16(8, true)).toBe(0);
  });

  it.each([
    ['one entry past its limit', { maxEntries: 10, maxEntryBytes: 1000, maxArchiveBytes: 10_000 }, 'Archive ZIP illisible : document trop volumineux une fois décompressé.'],
    ['the archive past its limit', { maxEntries: 10, maxEntryBytes: 3000, maxArchiveBytes: 4000 }, 'Archive ZIP illisible : archive trop volumineuse une fois décompressée.'],
  ])('refuses %s', async (_, limits, message) => {
    const input = zip({ a: new Uint8Array(2500), b: new Uint8Array(2500) });
    await expect(checkedOfficeArchive(input, limits)).rejects.toThrow(message);
  });

  it('refuses a damaged archive', async () => {
    await expect(checkedOfficeArchive(new TextEncoder().encode('PK pas une archive du tout, vraiment pas'))).rejects.toThrow('Archive ZIP illisible');
  });
});

describe('preview document', () => {
  it('keeps links as text and neutralises remote references', () => {
    const out = safePreviewHtml('<a href="https://exemple.invalid/x?utm_source=y">lien</a><img src="http://127.0.0.1:9/i"><p style="background:url(http://127.0.0.1:9/s)">p</p>');
    expect(out).not.toMatch(/\shref=|\ssrc=|url\(http/);
    expect(out).toContain('data-quillane-link');
    expect(out).toContain('lien');
  });
});
