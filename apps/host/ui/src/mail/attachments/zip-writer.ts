// A stored (uncompressed) ZIP archive of attachments, written in one pass into one buffer: local
// header, name and content per entry, then the central directory and the end record. UTF-8
// names, no dates (1 January 1980), no extra fields; no ZIP64, so the counts and sizes are capped.

/** One file of the archive; `name` is used as given (see `safeEntryNames`). */
export interface ZipInput {
  name: string;
  data: Uint8Array;
}

/** Thrown when the archive would need ZIP64; the message is the French text shown. */
export class ZipTooLargeError extends Error {
  override readonly name = 'ZipTooLargeError';
  constructor() {
    super('Archive ZIP trop volumineuse (plus de 65 535 entrées ou de 4 Gio) : ZIP64 non pris en charge.');
  }
}

const LOCAL_SIGNATURE = 0x04034b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const END_SIGNATURE = 0x06054b50;
const VERSION = 20;
const UTF8_NAMES = 0x0800;
const DOS_DATE_1980 = 33;
const LOCAL_HEADER = 30;
const CENTRAL_HEADER = 46;
const END_RECORD = 22;
const MAX_ENTRIES = 0xffff;
const MAX_BYTES = 0xffffffff;

// Slicing-by-8 tables: eight bytes per step instead of one keeps the checksum near memory speed.
const CRC_TABLES = (() => {
  const t = new Uint32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  for (let n = 0; n < 256; n++) {
    let c = t[n]!;
    for (let k = 1; k < 8; k++) {
      c = t[c & 0xff]! ^ (c >>> 8);
      t[k * 256 + n] = c >>> 0;
    }
  }
  return t;
})();

/** The standard CRC-32 (polynomial 0xEDB88320) of the bytes. */
export function crc32(data: Uint8Array): number {
  const t = CRC_TABLES;
  let c = 0xffffffff;
  let i = 0;
  const fast = data.length - (data.length % 8);
  for (; i < fast; i += 8) {
    const a = (data[i]! | (data[i + 1]! << 8) | (data[i + 2]! << 16) | (data[i + 3]! << 24)) ^ c;
    const b = data[i + 4]! | (data[i + 5]! << 8) | (data[i + 6]! << 16) | (data[i + 7]! << 24);
    c =
      t[7 * 256 + (a & 0xff)]! ^ t[6 * 256 + ((a >>> 8) & 0xff)]! ^ t[5 * 256 + ((a >>> 16) & 0xff)]! ^ t[4 * 256 + (a >>> 24)]! ^
      t[3 * 256 + (b & 0xff)]! ^ t[2 * 256 + ((b >>> 8) & 0xff)]! ^ t[256 + ((b >>> 16) & 0xff)]! ^ t[b >>> 24]!;
  }
  for (; i < data.length; i++) c = t[(c ^ data[i]!) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** The archive's bytes. Throws ZipTooLargeError past 65,535 entries or 4 GiB. */
export function storedZip(entries: readonly ZipInput[]): Uint8Array {
  if (entries.length > MAX_ENTRIES) throw new ZipTooLargeError();
  const encoder = new TextEncoder();
  const names = entries.map((e) => encoder.encode(e.name));
  let localTotal = 0;
  let centralTotal = 0;
  entries.forEach((e, i) => {
    localTotal += LOCAL_HEADER + names[i]!.length + e.data.length;
    centralTotal += CENTRAL_HEADER + names[i]!.length;
  });
  // Every offset and size must fit the 32-bit fields, the directory's offset included.
  if (localTotal > MAX_BYTES || localTotal + centralTotal + END_RECORD > MAX_BYTES) throw new ZipTooLargeError();
  const out = new Uint8Array(localTotal + centralTotal + END_RECORD);
  const view = new DataView(out.buffer);
  const offsets: number[] = [];
  const crcs: number[] = [];
  let p = 0;
  entries.forEach((e, i) => {
    const name = names[i]!;
    const crc = crc32(e.data);
    offsets.push(p);
    crcs.push(crc);
    view.setUint32(p, LOCAL_SIGNATURE, true);
    view.setUint16(p + 4, VERSION, true);
    view.setUint16(p + 6, UTF8_NAMES, true);
    view.setUint16(p + 8, 0, true);
    view.setUint16(p + 10, 0, true);
    view.setUint16(p + 12, DOS_DATE_1980, true);
    view.setUint32(p + 14, crc, true);
    view.setUint32(p + 18, e.data.length, true);
    view.setUint32(p + 22, e.data.length, true);
    view.setUint16(p + 26, name.length, true);
    view.setUint16(p + 28, 0, true);
    out.set(name, p + LOCAL_HEADER);
    out.set(e.data, p + LOCAL_HEADER + name.length);
    p += LOCAL_HEADER + name.length + e.data.length;
  });
  const directory = p;
  entries.forEach((e, i) => {
    const name = names[i]!;
    view.setUint32(p, CENTRAL_SIGNATURE, true);
    view.setUint16(p + 4, VERSION, true);
    view.setUint16(p + 6, VERSION, true);
    view.setUint16(p + 8, UTF8_NAMES, true);
    view.setUint16(p + 10, 0, true);
    view.setUint16(p + 12, 0, true);
    view.setUint16(p + 14, DOS_DATE_1980, true);
    view.setUint32(p + 16, crcs[i]!, true);
    view.setUint32(p + 20, e.data.length, true);
    view.setUint32(p + 24, e.data.length, true);
    view.setUint16(p + 28, name.length, true);
    // Extra, comment, disk, internal and external attributes stay 0.
    view.setUint32(p + 42, offsets[i]!, true);
    out.set(name, p + CENTRAL_HEADER);
    p += CENTRAL_HEADER + name.length;
  });
  view.setUint32(p, END_SIGNATURE, true);
  view.setUint16(p + 8, entries.length, true);
  view.setUint16(p + 10, entries.length, true);
  view.setUint32(p + 12, p - directory, true);
  view.setUint32(p + 16, directory, true);
  return out;
}
