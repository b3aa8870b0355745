// Where two long strings start and stop differing, compared in native chunks.

const CHUNK = 4096;

/** Length of the common prefix. */
export function commonPrefix(a: string, b: string): number {
  const max = Math.min(a.length, b.length);
  let i = 0;
  while (i + CHUNK <= max && a.substr(i, CHUNK) === b.substr(i, CHUNK)) i += CHUNK;
  while (i < max && a.charCodeAt(i) === b.charCodeAt(i)) i += 1;
  return i;
}

/** Length of the common suffix, not reaching into the first `skip` characters of either. */
export function commonSuffix(a: string, b: string, skip: number): number {
  const max = Math.min(a.length, b.length) - skip;
  let n = 0;
  while (n + CHUNK <= max && a.substr(a.length - n - CHUNK, CHUNK) === b.substr(b.length - n - CHUNK, CHUNK)) n += CHUNK;
  while (n < max && a.charCodeAt(a.length - n - 1) === b.charCodeAt(b.length - n - 1)) n += 1;
  return n;
}

/** Length of the common run of `a` from `i` and `b` from `j`: equal chunks of growing size, then halves. */
export function commonFrom(a: string, i: number, b: string, j: number): number {
  const max = Math.min(a.length - i, b.length - j);
  let n = 0;
  let step = 256;
  while (n + step <= max && a.substr(i + n, step) === b.substr(j + n, step)) {
    n += step;
    if (step < 65536) step *= 4;
  }
  // The first difference (or the end) lies within the next `step` characters; the last few are
  // compared one by one.
  for (let half = step >> 1; half >= 64; half >>= 1) {
    if (n + half <= max && a.substr(i + n, half) === b.substr(j + n, half)) n += half;
  }
  while (n < max && a.charCodeAt(i + n) === b.charCodeAt(j + n)) n += 1;
  return n;
}

const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);

/** True when every tag opened in the markup is closed in order (no comments, no implied ends). */
export function balanced(markup: string): boolean {
  if (markup.includes('<!')) return false;
  const stack: string[] = [];
  for (const m of markup.matchAll(/<(\/?)([a-zA-Z][a-zA-Z0-9-]*)[^<>]*>/g)) {
    const name = m[2]!.toLowerCase();
    if (m[1]) {
      if (stack.pop() !== name) return false;
    } else if (!VOID.has(name) && !m[0].endsWith('/>')) {
      stack.push(name);
    }
  }
  return stack.length === 0;
}
