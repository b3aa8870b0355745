// format=flowed text (RFC 3676) turned back into paragraphs.

/**
 * Unflows text: soft lines (ending with a space, other than the signature separator) are joined
 * with the next line of the same quote depth; with delsp the trailing space goes first. Quoted
 * lines are written back as ">" repeated and one space. Lines are joined with LF. Never fails.
 */
export function unflow(text: string, delsp: boolean): string {
  const out: string[] = [];
  let current: string | null = null;
  let currentDepth = 0;
  const emit = (): void => {
    if (current === null) return;
    out.push(currentDepth > 0 ? `${'>'.repeat(currentDepth)} ${current}` : current);
    current = null;
  };
  for (const rawLine of text.split(/\r?\n/)) {
    let depth = 0;
    while (depth < rawLine.length && rawLine[depth] === '>') depth++;
    let line = rawLine.slice(depth);
    if (line.startsWith(' ')) line = line.slice(1);
    if (current !== null && depth !== currentDepth) emit();
    const soft = line.endsWith(' ') && line !== '-- ';
    const piece = soft && delsp ? line.slice(0, -1) : line;
    if (current === null) {
      current = piece;
      currentDepth = depth;
    } else {
      current += piece;
    }
    if (!soft) emit();
  }
  emit();
  return out.join('\n');
}
