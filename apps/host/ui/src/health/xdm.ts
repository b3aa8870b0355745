// IHE XDM packages: the CDA documents of a ZIP attachment's IHE_XDM folder.

import { readCdaBody, readCdaMetadata } from './cda-read.js';
import type { HealthDocument } from './metadata.js';
import { readZipEntries } from './zip.js';

/** A ZIP attachment the mail screen examines at all. */
export const MAX_XDM_ATTACHMENT_BYTES = 10_485_760;

/** True for IHE_XDM/<one folder>/<file>.xml, METADATA.XML excepted. */
export function isXdmDocumentPath(path: string): boolean {
  const m = /^IHE_XDM\/[^/]+\/([^/]+\.xml)$/i.exec(path);
  return m !== null && path.startsWith('IHE_XDM/') && m[1]!.toUpperCase() !== 'METADATA.XML';
}

/** True when an attachment may be an XDM package: a ".zip" name or a zip media type, 10 MiB at most. */
export function isXdmCandidate(filename: string | null, mediaType: string, size: number): boolean {
  const named = filename !== null && filename.toLowerCase().endsWith('.zip');
  return (named || mediaType.toLowerCase().includes('zip')) && size <= MAX_XDM_ATTACHMENT_BYTES;
}

/**
 * Reads the CDA documents of an XDM package (possibly none). Rejects with
 * InvalidZipArchiveError when the archive cannot be read.
 */
export async function readXdmPackage(bytes: Uint8Array): Promise<HealthDocument[]> {
  const entries = await readZipEntries(bytes, isXdmDocumentPath);
  const utf8 = new TextDecoder('utf-8');
  const out: HealthDocument[] = [];
  for (const entry of entries) {
    const text = utf8.decode(entry.content);
    const metadata = readCdaMetadata(text);
    if (metadata === null) continue;
    const body = readCdaBody(text);
    out.push(body === null ? { path: entry.path, metadata } : { path: entry.path, metadata, body });
  }
  return out;
}
