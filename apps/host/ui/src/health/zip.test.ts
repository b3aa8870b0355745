import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { runPython } from '../mail/format/testing/python.js';
import { InvalidZipArchiveError, ZIP_LIMITS, readZipEntries } from './zip.js';

// Archives made by Python's zipfile module, written to a temporary directory.
const MAKE = String.raw`
import sys, os, zipfile, zlib, struct, io
d = sys.argv[1]
MiB = 1 << 20
def make(name, entries, method=zipfile.ZIP_DEFLATED):
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', method) as z:
        for n, data, *m in entries:
            z.writestr(zipfile.ZipInfo(n) if not m else n, data, compress_type=(m[0] if m else method))
    return b.getvalue()
def save(name, raw): open(os.path.join(d, name), 'wb').write(raw)
def eocd(raw): return raw.rindex(b'PK\x05\x06')
def cd(raw): return struct.unpack_from('<I', raw, eocd(raw) + 16)[0]

save('stored', make('s', [('a.txt', b'alpha'), ('dir/', b''), ('b/c.xml', 'é'.encode())], zipfile.ZIP_STORED))
save('deflated', make('d', [('a.txt', b'alpha' * 1000), ('b.bin', bytes(range(256)) * 10)]))
save('unsupported', make('u', [('x.bz', b'bz' * 100, zipfile.ZIP_BZIP2), ('ok.txt', b'ok', zipfile.ZIP_STORED)]))
save('many', make('m', [('f%02d.txt' % i, b'%d' % i) for i in range(65)]))
save('entry-max', make('e', [('max.bin', bytes(8 * MiB))]))
save('entry-over', make('e', [('over.bin', bytes(8 * MiB + 1))]))
save('stored-over', make('e', [('over.bin', bytes(8 * MiB + 1))], zipfile.ZIP_STORED))
save('four', make('f', [('%d.bin' % i, bytes(8 * MiB)) for i in range(4)]))
save('five', make('f', [('%d.bin' % i, bytes(8 * MiB)) for i in range(5)]))
save('noise', os.urandom(4000))
b = io.BytesIO()
with zipfile.ZipFile(b, 'w') as z:
    z.writestr('a.txt', b'alpha'); z.comment = b'c' * 65535
save('comment-max', b.getvalue())
# One byte more after the longest comment puts the record out of reach.
save('comment-over', b.getvalue() + b'!')
raw = make('t', [('a.txt', b'alpha' * 1000)])
# Central directory claims only half of the compressed stream: the deflate data ends early.
p = cd(raw); half = bytearray(raw); size = struct.unpack_from('<I', raw, p + 20)[0]
struct.pack_into('<I', half, p + 20, size // 2); save('deflate-cut', bytes(half))
# Garbage where the deflate stream should be.
bad = bytearray(raw); start = 30 + len('a.txt')
bad[start:start + 12] = b'\xff' * 12; save('deflate-garbage', bytes(bad))
# Entry data running past the end of the file: directory first, then a cut local entry.
raw = make('t', [('a.txt', os.urandom(5000))], zipfile.ZIP_STORED)
c, e = cd(raw), eocd(raw)
directory = bytearray(raw[c:e]); struct.pack_into('<I', directory, 42, len(directory))
end = bytearray(raw[e:]); struct.pack_into('<I', end, 16, 0)
save('truncated', bytes(directory) + raw[:c - 3000] + bytes(end))
broken = bytearray(raw); broken[c] = 0; save('bad-central', bytes(broken))
broken = bytearray(raw); broken[0] = 0; save('bad-local', bytes(broken))
# The bomb: 1 GiB of zeros in about 1 MiB. Each full flush resets the compressor, so every
# 1 MiB block compresses to the same bytes; zipfile builds the container around them.
ch = bytes(MiB)
comp = zlib.compressobj(9, zlib.DEFLATED, -15)
block = comp.compress(ch) + comp.flush(zlib.Z_FULL_FLUSH)
tail = comp.flush()
class Repeat:
    def compress(self, data): return block
    def flush(self): return tail
zipfile._get_compressor = lambda *a, **k: Repeat()
b = io.BytesIO()
with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('IHE_XDM/SUBSET01/DOC0001.XML', 'w') as f:
        for i in range(1024): f.write(ch)
save('bomb', b.getvalue())
`;

let dir = '';
const archive = (name: string): Uint8Array => new Uint8Array(readFileSync(join(dir, name)));

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'quillane-zip-'));
  runPython(`import sys; sys.argv = ['x', ${JSON.stringify(dir)}]\n${MAKE}`);
});
afterAll(() => {
  if (dir !== '') rmSync(dir, { recursive: true, force: true });
});

async function reason(name: string): Promise<string> {
  try {
    await readZipEntries(archive(name));
  } catch (e) {
    expect(e).toBeInstanceOf(InvalidZipArchiveError);
    expect((e as Error).message).toBe(`Archive ZIP illisible : ${(e as InvalidZipArchiveError).reason}.`);
    return (e as InvalidZipArchiveError).reason;
  }
  return 'ok';
}

describe('readZipEntries', () => {
  it('reads stored and deflated entries, skipping directories and unknown methods', async () => {
    const stored = await readZipEntries(archive('stored'));
    expect(stored.map((e) => [e.path, new TextDecoder().decode(e.content)])).toEqual([
      ['a.txt', 'alpha'],
      ['b/c.xml', 'é'],
    ]);
    const deflated = await readZipEntries(archive('deflated'));
    expect(deflated.map((e) => e.content.length)).toEqual([5000, 2560]);
    expect(deflated[1]!.content[255]).toBe(255);
    expect((await readZipEntries(archive('unsupported'))).map((e) => e.path)).toEqual(['ok.txt']);
    expect((await readZipEntries(archive('deflated'), (p) => p.endsWith('.bin'))).map((e) => e.path)).toEqual(['b.bin']);
  });

  it('reads only the first 64 directory entries', async () => {
    const many = await readZipEntries(archive('many'));
    expect(many.length).toBe(ZIP_LIMITS.maxEntries);
    expect(many.at(-1)!.path).toBe('f63.txt');
  });

  it.each([
    ['entry-max', 'ok'],
    ['entry-over', 'document trop volumineux une fois décompressé'],
    ['stored-over', 'document trop volumineux'],
    ['four', 'ok'],
    ['five', 'archive trop volumineuse une fois décompressée'],
    ['noise', 'fin du répertoire central introuvable'],
    ['comment-max', 'ok'],
    ['comment-over', 'fin du répertoire central introuvable'],
    ['deflate-cut', 'données compressées illisibles'],
    ['deflate-garbage', 'données compressées illisibles'],
    ['truncated', 'entrée tronquée'],
    ['bad-central', 'répertoire central abîmé'],
    ['bad-local', 'entrée locale abîmée'],
  ])('%s → %s', async (name, expected) => {
    expect(await reason(name)).toBe(expected);
  });

  it('refuses a 1 GiB bomb without inflating it whole', async () => {
    const before = process.memoryUsage().arrayBuffers;
    expect(archive('bomb').length).toBeLessThan(2 * 1024 * 1024);
    expect(await reason('bomb')).toBe('document trop volumineux une fois décompressé');
    // Bounded memory: at most the entry limit and a few stream buffers were held.
    expect(process.memoryUsage().arrayBuffers - before).toBeLessThan(64 * 1024 * 1024);
  });
});
