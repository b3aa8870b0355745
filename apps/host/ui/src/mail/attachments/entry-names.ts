// Names of the files inside an attachments archive: safe on every desktop's file system once
// unpacked, unique without regard to case.

const BIDI_CONTROLS = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/gu;
const FORBIDDEN = /[\\/:*?"<>|\u0000-\u001f\u007f]/gu;
const RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.|$)/iu;
const MAX_NAME_BYTES = 150;
const MAX_EXTENSION_BYTES = 16;

const utf8Length = (text: string): number => new TextEncoder().encode(text).length;

// The longest start of `text` within `bytes` of UTF-8, cut between characters.
function cutToBytes(text: string, bytes: number): string {
  let out = '';
  let used = 0;
  for (const ch of text) {
    const size = utf8Length(ch);
    if (used + size > bytes) break;
    out += ch;
    used += size;
  }
  return out;
}

function splitExtension(name: string): [string, string] {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
}

function shorten(name: string): string {
  if (utf8Length(name) <= MAX_NAME_BYTES) return name;
  const [stem, extension] = splitExtension(name);
  const kept = utf8Length(extension) <= MAX_EXTENSION_BYTES ? extension : '';
  return cutToBytes(stem, MAX_NAME_BYTES - utf8Length(kept)) + kept;
}

/** One name made safe; '' when nothing is left. */
export function safeEntryName(name: string): string {
  let safe = name.replace(BIDI_CONTROLS, '').replace(FORBIDDEN, '_').replace(/\s+/gu, ' ').trim();
  safe = shorten(safe).replace(/^[.\s]+|[.\s]+$/gu, '');
  return RESERVED.test(safe) ? `_${safe}` : safe;
}

/** The entry names for the files, in order: safe, numbered when empty, " (2)" on a clash. */
export function safeEntryNames(names: readonly string[]): string[] {
  const taken = new Set<string>();
  return names.map((name, i) => {
    const base = safeEntryName(name) || String(i + 1);
    let candidate = base;
    const [stem, extension] = splitExtension(base);
    for (let n = 2; taken.has(candidate.toLowerCase()); n++) candidate = `${stem} (${n})${extension}`;
    taken.add(candidate.toLowerCase());
    return candidate;
  });
}
