// Header block splitting and the header map.

/** Header block and body of a raw message; without an empty line everything is header. */
export interface HeaderSplit {
  readonly header: string;
  readonly body: string;
}

/** Splits at the first empty line (CR LF CR LF or LF LF); the separator belongs to neither. */
export function splitHeaderBlock(raw: string): HeaderSplit {
  if (raw.startsWith('\r\n')) return { header: '', body: raw.slice(2) };
  if (raw.startsWith('\n')) return { header: '', body: raw.slice(1) };
  const crlf = raw.indexOf('\r\n\r\n');
  const lf = raw.indexOf('\n\n');
  if (crlf < 0 && lf < 0) return { header: raw, body: '' };
  if (lf >= 0 && (crlf < 0 || lf < crlf)) {
    // "\r\n\n" also ends the block at the LF LF.
    return { header: raw.slice(0, lf).replace(/\r$/, ''), body: raw.slice(lf + 2) };
  }
  return { header: raw.slice(0, crlf), body: raw.slice(crlf + 4) };
}

/** One header line after unfolding: name lower-cased and trimmed, value trimmed. */
export interface HeaderField {
  readonly name: string;
  readonly value: string;
}

/** Unfolds the block and lists its fields in order; lines without a name are skipped. */
export function headerFields(block: string): HeaderField[] {
  const unfolded = block.replace(/\r?\n[ \t]/g, ' ');
  const fields: HeaderField[] = [];
  for (const line of unfolded.split(/\r?\n/)) {
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    const name = line.slice(0, colon).trim().toLowerCase();
    if (name === '') continue;
    fields.push({ name, value: line.slice(colon + 1).trim() });
  }
  return fields;
}

// A second From must not replace the first: that is how a forged sender hides behind a real one.
const FIRST_WINS = new Set(['from']);

/**
 * Header map: a later header of the same name replaces an earlier one, except From, where the
 * first stays (a message with two From headers is shown as from the first). Never fails.
 */
export function headerMap(block: string): Map<string, string> {
  const map = new Map<string, string>();
  for (const { name, value } of headerFields(block)) {
    if (FIRST_WINS.has(name) && map.has(name)) continue;
    map.set(name, value);
  }
  return map;
}

/** Every value of one header, in order (name compared case-insensitively). */
export function headerValues(block: string, name: string): string[] {
  const wanted = name.toLowerCase();
  return headerFields(block)
    .filter((f) => f.name === wanted)
    .map((f) => f.value);
}
