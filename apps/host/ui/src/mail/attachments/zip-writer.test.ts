import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { safeEntryNames } from './entry-names';
import { crc32, storedZip, ZipTooLargeError } from './zip-writer';

const dir = mkdtempSync(join(tmpdir(), 'quillane-zip-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const run = (command: string, args: string[]) => {
  const r = spawnSync(command, args, { encoding: 'utf8' });
  return { code: r.status, out: r.stdout + r.stderr };
};

describe('attachment archive entry names', () => {
  it.each<[string[], string[]]>([
    [['scan.pdf', 'scan.pdf', 'SCAN.pdf'], ['scan.pdf', 'scan (2).pdf', 'SCAN (3).pdf']],
    [['a/b\\c:d*e?f"g<h>i|j.txt'], ['a_b_c_d_e_f_g_h_i_j.txt']],
    [['  compte   rendu\t.pdf  '], ['compte rendu_.pdf']],
    [['facture\u202Efdp.exe'], ['facturefdp.exe']],
    [['con', 'NUL.txt', 'com1.tar.gz', 'console.txt', 'lpt0'], ['_con', '_NUL.txt', '_com1.tar.gz', 'console.txt', 'lpt0']],
    [['...', '', ' .. '], ['1', '2', '3']],
    [['..secret..'], ['secret']],
    [['notes', 'notes', 'notes (2)'], ['notes', 'notes (2)', 'notes (2) (2)']],
  ])('%j gives %j', (names, expected) => {
    expect(safeEntryNames(names)).toEqual(expected);
  });

  it('cuts long names at a character boundary within 150 bytes, keeping a short extension', () => {
    const [kept] = safeEntryNames(['é'.repeat(120) + '.pdf']);
    expect(new TextEncoder().encode(kept).length).toBeLessThanOrEqual(150);
    expect(kept).toBe('é'.repeat(73) + '.pdf');
    const [long] = safeEntryNames(['a'.repeat(200) + '.' + 'x'.repeat(20)]);
    expect(long).toBe('a'.repeat(150));
  });
});

describe('stored ZIP writer', () => {
  it('computes the standard CRC-32', () => {
    expect(crc32(new TextEncoder().encode('123456789'))).toBe(0xcbf43926);
    expect(crc32(new Uint8Array(0))).toBe(0);
    // The eight-byte steps and the tail agree with the byte-wise checksum.
    const bytes = Uint8Array.from({ length: 1037 }, (_, i) => (i * 31 + 7) & 0xff);
    let c = 0xffffffff;
    for (const b of bytes) {
      c ^= b;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    expect(crc32(bytes)).toBe((c ^ 0xffffffff) >>> 0);
  });

  it('writes an archive that Python, unzip and zipinfo read back exactly', () => {
    const files = [
      { name: 'compte rendu é.pdf', data: Uint8Array.from({ length: 70_001 }, (_, i) => (i * 7) & 0xff) },
      { name: 'vide.txt', data: new Uint8Array(0) },
      { name: 'scan (2).pdf', data: new TextEncoder().encode('%PDF-1.4\n') },
    ];
    const zip = storedZip(files);
    const path = join(dir, 'pieces.zip');
    writeFileSync(path, zip);
    const check = run('/usr/bin/python3', ['-c', `
import json, sys, zipfile, zlib
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps([[i.filename, i.flag_bits, i.compress_type, list(i.date_time), i.CRC == zlib.crc32(z.read(i)), i.file_size,
  i.compress_size, i.extra.hex(), i.external_attr, i.create_version, i.extract_version, list(z.read(i)[:3])] for i in z.infolist()]))
print(z.testzip())`, path]);
    expect(check.code).toBe(0);
    const [infos, tested] = check.out.trim().split('\n');
    expect(tested).toBe('None');
    expect(JSON.parse(infos!)).toEqual(files.map((f) => [f.name, 0x0800, 0, [1980, 1, 1, 0, 0, 0], true, f.data.length, f.data.length, '', 0, 20, 20, [...f.data.subarray(0, 3)]]));
    const tested2 = run('unzip', ['-t', path]);
    expect(tested2.code).toBe(0);
    expect(tested2.out).toContain('No errors detected');
    const listed = run('zipinfo', [path]);
    expect(listed.code).toBe(0);
    expect(listed.out).toMatch(/3 files, 70010 bytes uncompressed, 70010 bytes compressed: {2}0\.0%/);
    // The layout is fixed: identical input gives identical bytes.
    expect(storedZip(files)).toEqual(zip);
    expect(zip.length).toBe(files.reduce((n, f) => n + 30 + 46 + 2 * new TextEncoder().encode(f.name).length + f.data.length, 22));
  });

  it('refuses archives that would need ZIP64', () => {
    const text = 'Archive ZIP trop volumineuse (plus de 65 535 entrées ou de 4 Gio) : ZIP64 non pris en charge.';
    const many = Array.from({ length: 65_536 }, (_, i) => ({ name: String(i), data: new Uint8Array(0) }));
    expect(() => storedZip(many)).toThrow(new ZipTooLargeError());
    expect(() => storedZip(many)).toThrow(text);
    expect(storedZip(many.slice(1)).length).toBeGreaterThan(0);
    // Sizes are checked before anything is allocated.
    const huge = { length: 2 ** 32 - 40 } as Uint8Array;
    expect(() => storedZip([{ name: 'a', data: huge }])).toThrow(ZipTooLargeError);
  });
});

describe('the attachments archive', () => {
  it('is named after the subject with safe, unique entries', async () => {
    const { attachmentsArchive } = await import('./archive');
    const pdf = new TextEncoder().encode('%PDF');
    const archive = attachmentsArchive('Re: résultats / mars', [{ filename: 'scan.pdf', data: pdf }, { filename: 'scan.pdf', data: pdf }]);
    expect([archive.filename, archive.mimeType]).toEqual(['Re résultats mars.zip', 'application/zip']);
    const path = join(dir, archive.filename);
    writeFileSync(path, archive.data);
    expect(run('zipinfo', ['-1', path]).out.trim().split('\n')).toEqual(['scan.pdf', 'scan (2).pdf']);
    expect(attachmentsArchive(' .. ', []).filename).toBe('attachments.zip');
  });
});
