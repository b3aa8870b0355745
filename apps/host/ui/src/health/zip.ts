// A small ZIP reader with strict size limits, inflating as a stream so that a compression bomb
// is refused as soon as it passes a limit, with bounded memory.

/** One file of an archive. */
export interface ArchiveEntry {
  /** The entry's name decoded as UTF-8. */
  readonly path: string;
  readonly content: Uint8Array;
}

/** Limits of the reader. */
export interface ZipLimits {
  /** Central directory entries read; the rest are left unread. */
  readonly maxEntries: number;
  /** One entry, decompressed. */
  readonly maxEntryBytes: number;
  /** All entries of one archive, decompressed. */
  readonly maxArchiveBytes: number;
}

/** The limits of a health document archive. */
export const ZIP_LIMITS = {
  /** Central directory entries read. */
  maxEntries: 64,
  /** One entry, decompressed. */
  maxEntryBytes: 8_388_608,
  /** All entries of one archive, decompressed. */
  maxArchiveBytes: 33_554_432,
  /** How far back from the end the end-of-directory record is searched. */
  maxCommentBytes: 65_535,
} as const;

/** Any reason an archive cannot be read; the message is the French text shown. */
export class InvalidZipArchiveError extends Error {
  override readonly name = 'InvalidZipArchiveError';
  readonly reason: string;

  constructor(reason: string) {
    super(`Archive ZIP illisible : ${reason}.`);
    this.reason = reason;
  }
}

const EOCD = 0x06054b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const FEED_SLICE = 65_536;

function findEndOfDirectory(view: DataView): number {
  const last = view.byteLength - 22;
  const first = Math.max(0, last - ZIP_LIMITS.maxCommentBytes);
  for (let p = last; p >= first; p--) {
    if (view.getUint32(p, true) === EOCD) return p;
  }
  throw new InvalidZipArchiveError('fin du répertoire central introuvable');
}

type Budget = { total: number; limits: ZipLimits };

function overBudget(entrySize: number, budget: Budget): InvalidZipArchiveError | null {
  if (entrySize > budget.limits.maxEntryBytes) return new InvalidZipArchiveError('document trop volumineux une fois décompressé');
  if (budget.total + entrySize > budget.limits.maxArchiveBytes) {
    return new InvalidZipArchiveError('archive trop volumineuse une fois décompressée');
  }
  return null;
}

// Raw inflate through the platform's decoder, fed in slices and read as it comes, stopping the
// moment the output passes the entry limit or the archive's remaining budget.
async function inflate(data: Uint8Array, budget: Budget): Promise<Uint8Array> {
  let stream: DecompressionStream;
  try {
    stream = new DecompressionStream('deflate-raw');
  } catch {
    throw new InvalidZipArchiveError('décompression indisponible sur ce poste');
  }
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  const feeding = (async () => {
    for (let at = 0; at < data.length; at += FEED_SLICE) {
      await writer.ready;
      // A copy: the decoder takes only buffers that are not shared.
      await writer.write(new Uint8Array(data.subarray(at, at + FEED_SLICE)));
    }
    await writer.close();
  })();
  // Errors of the feeding side surface through the reader as well.
  feeding.catch(() => undefined);
  const chunks: Uint8Array[] = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      const refused = overBudget(size, budget);
      if (refused !== null) {
        await reader.cancel().catch(() => undefined);
        await writer.abort().catch(() => undefined);
        throw refused;
      }
      chunks.push(value);
    }
    await feeding;
  } catch (e) {
    if (e instanceof InvalidZipArchiveError) throw e;
    await writer.abort().catch(() => undefined);
    throw new InvalidZipArchiveError('données compressées illisibles');
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

/**
 * Reads the files of a ZIP archive whose names pass the filter (directories are skipped, and so
 * are entries of an unknown method). Rejects with InvalidZipArchiveError on a damaged archive or
 * when a limit is passed. May be called from any context with Web streams.
 */
export async function readZipEntries(
  bytes: Uint8Array,
  filter: (path: string) => boolean = () => true,
  limits: ZipLimits = ZIP_LIMITS,
): Promise<ArchiveEntry[]> {
  if (bytes.length < 22) throw new InvalidZipArchiveError('fin du répertoire central introuvable');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const eocd = findEndOfDirectory(view);
  const count = Math.min(view.getUint16(eocd + 10, true), limits.maxEntries);
  let p = view.getUint32(eocd + 16, true);
  const names = new TextDecoder('utf-8');
  const entries: ArchiveEntry[] = [];
  const budget: Budget = { total: 0, limits };
  for (let i = 0; i < count; i++) {
    if (p + 46 > bytes.length || view.getUint32(p, true) !== CENTRAL) {
      throw new InvalidZipArchiveError('répertoire central abîmé');
    }
    const method = view.getUint16(p + 10, true);
    const compressedSize = view.getUint32(p + 20, true);
    const nameLength = view.getUint16(p + 28, true);
    const extraLength = view.getUint16(p + 30, true);
    const commentLength = view.getUint16(p + 32, true);
    const localOffset = view.getUint32(p + 42, true);
    if (p + 46 + nameLength > bytes.length) throw new InvalidZipArchiveError('répertoire central abîmé');
    const path = names.decode(bytes.subarray(p + 46, p + 46 + nameLength));
    p += 46 + nameLength + extraLength + commentLength;
    if (path.endsWith('/') || !filter(path)) continue;
    if (localOffset + 30 > bytes.length || view.getUint32(localOffset, true) !== LOCAL) {
      throw new InvalidZipArchiveError('entrée locale abîmée');
    }
    const start = localOffset + 30 + view.getUint16(localOffset + 26, true) + view.getUint16(localOffset + 28, true);
    if (start + compressedSize > bytes.length) throw new InvalidZipArchiveError('entrée tronquée');
    const raw = bytes.subarray(start, start + compressedSize);
    let content: Uint8Array;
    if (method === 0) {
      if (raw.length > limits.maxEntryBytes) throw new InvalidZipArchiveError('document trop volumineux');
      content = raw.slice();
    } else if (method === 8) {
      content = await inflate(raw, budget);
    } else {
      continue;
    }
    budget.total += content.length;
    if (budget.total > limits.maxArchiveBytes) {
      throw new InvalidZipArchiveError('archive trop volumineuse une fois décompressée');
    }
    entries.push({ path, content });
  }
  return entries;
}
