// The start of a text attachment as the preview shows it: at most 256 KiB, strict UTF-8 else
// windows-1252, line ends as line feeds; refused when it holds a NUL byte (not text).

export const TEXT_PREVIEW_BYTES = 262_144;

export class NotTextError extends Error {
  override readonly name = 'NotTextError';
  constructor() {
    super('Contenu binaire : pas d’aperçu texte.');
  }
}

// windows-1252 differs from Latin-1 only in 0x80–0x9F; some engines decode the label as Latin-1.
const CP1252_HIGH = '\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F'
  + '\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178';

export function decodeWindows1252(bytes: Uint8Array): string {
  let out = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    const chunk = bytes.subarray(i, i + 8192);
    out += String.fromCharCode(...Array.from(chunk, (b) => (b >= 0x80 && b <= 0x9f ? CP1252_HIGH.charCodeAt(b - 0x80) : b)));
  }
  return out;
}

export function textPreview(bytes: Uint8Array): { text: string; truncated: boolean } {
  const truncated = bytes.length > TEXT_PREVIEW_BYTES;
  const head = truncated ? bytes.subarray(0, TEXT_PREVIEW_BYTES) : bytes;
  if (head.includes(0)) throw new NotTextError();
  let text: string;
  try {
    // A cut may split the last character: only the cut end may be incomplete.
    text = new TextDecoder('utf-8', { fatal: true }).decode(head, { stream: truncated });
  } catch {
    text = decodeWindows1252(head);
  }
  return { text: text.replace(/\r\n?/g, '\n'), truncated };
}
