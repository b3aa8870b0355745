// The rich body is edited with its blanks kept as typed ("pre-wrap"): the engine then inserts
// plain blanks and line feeds instead of balancing no-break spaces, and its work after each
// keystroke, which reads the whole editable text, costs about half as much in a long body.
// Two passes keep what a reader sees unchanged: markup written into the body has its collapsible
// blanks collapsed first, as the reader's view would collapse them, and the body read back has
// its typed line feeds written as line breaks and its runs of blanks kept with no-break spaces.
// Both are pure string passes over the sanitiser's output (quoted attributes, balanced tags).

const TOKEN = /<!--[\s\S]*?-->|<(\/?)([a-zA-Z][a-zA-Z0-9-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>/g;
// Elements that start a new line: blanks at their edges are never shown.
const BLOCKS = new Set([
  'address', 'article', 'aside', 'blockquote', 'br', 'caption', 'center', 'dd', 'details', 'div', 'dl', 'dt', 'fieldset', 'figcaption',
  'figure', 'footer', 'form', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'header', 'hr', 'li', 'main', 'nav', 'ol', 'p', 'pre', 'section',
  'summary', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'tr', 'ul',
]);
const VOID = new Set(['area', 'br', 'col', 'embed', 'hr', 'img', 'input', 'source', 'track', 'wbr']);
// Where the blanks are already kept: preformatted elements and any element styled for it.
const KEEPS = new Set(['pre', 'textarea', 'listing', 'plaintext', 'xmp']);
const keeps = (name: string, attributes: string): boolean => KEEPS.has(name) || /white-space/i.test(attributes);

interface Walk {
  /** Text outside any element that keeps its blanks, `lineStart` when nothing shown precedes it on its line. */
  text(segment: string, lineStart: boolean): { out: string; lineStart: boolean };
  /** A tag; `block` when it starts a new line. */
  tag?(markup: string, block: boolean): string;
}

function walk(html: string, visit: Walk): string {
  let out = '';
  let last = 0;
  let lineStart = true;
  // The open elements, innermost last, and the places among them of those that keep their blanks.
  const open: string[] = [];
  const kept: number[] = [];
  const text = (segment: string): void => {
    if (segment === '') return;
    if (kept.length > 0) {
      out += segment;
      lineStart = false;
      return;
    }
    const r = visit.text(segment, lineStart);
    out += r.out;
    lineStart = r.lineStart;
  };
  TOKEN.lastIndex = 0;
  for (let m = TOKEN.exec(html); m; m = TOKEN.exec(html)) {
    text(html.slice(last, m.index));
    last = m.index + m[0].length;
    const name = (m[2] ?? '').toLowerCase();
    const block = BLOCKS.has(name);
    out += m[2] && visit.tag && kept.length === 0 ? visit.tag(m[0], block) : m[0];
    if (!m[2]) continue;
    if (block) lineStart = true;
    else if (name === 'img' || name === 'input') lineStart = false;
    if (m[1]) {
      const at = open.lastIndexOf(name);
      if (at >= 0) {
        open.length = at;
        while (kept.length > 0 && kept[kept.length - 1]! >= at) kept.pop();
      }
    } else if (!VOID.has(name) && !m[3]!.trimEnd().endsWith('/')) {
      if (keeps(name, m[3]!)) kept.push(open.length);
      open.push(name);
    }
  }
  text(html.slice(last));
  return out;
}

/** The markup with the blanks a reader's view collapses removed, so that a body keeping blanks shows it alike. */
export function collapseBlanks(html: string): string {
  // A blank waits for what follows it on its line; one written before an inline element takes the
  // place of any that follows it.
  let pending = false;
  let written = false;
  const flush = (): string => {
    if (!pending) return '';
    pending = false;
    written = true;
    return ' ';
  };
  return walk(html, {
    text(segment, lineStart) {
      let out = '';
      let start = lineStart;
      for (const part of segment.split(/([ \t\n\r\f]+)/)) {
        if (part === '') continue;
        if (/^[ \t\n\r\f]/.test(part)) {
          if (!start && !written) pending = true;
        } else {
          out += flush() + part;
          start = false;
          written = false;
        }
      }
      return { out, lineStart: start };
    },
    tag(markup, block) {
      if (block) {
        // A blank ending a line hangs there unseen; it is kept ("-- " before a signature).
        const before = flush();
        written = false;
        return before + markup;
      }
      // Before an inline element, not inside it: a link does not begin with an underlined blank.
      const before = markup.startsWith('</') ? '' : flush();
      // An image is shown: a blank after it is too.
      if (/^<(?:img|input)\b/i.test(markup)) written = false;
      return before + markup;
    },
  });
}

/** The body as edited back as a reader's view shows it: typed line feeds as breaks, runs of blanks kept. */
export function keepTypedSpacing(html: string): string {
  if (!/\n| {2}|> /.test(html)) return html;
  return walk(html, {
    text(segment, lineStart) {
      let out = '';
      let start = lineStart;
      segment.split('\n').forEach((part, i) => {
        if (i > 0) {
          out += '<br>';
          start = true;
        }
        // Blanks after the first of a run, and one opening a line, would be collapsed.
        let kept = part.replace(/ {2,}/g, (run) => ` ${'&nbsp;'.repeat(run.length - 1)}`);
        if (start && kept.startsWith(' ')) kept = `&nbsp;${kept.slice(1)}`;
        out += kept;
        if (part !== '') start = false;
      });
      return { out, lineStart: start };
    },
  });
}
