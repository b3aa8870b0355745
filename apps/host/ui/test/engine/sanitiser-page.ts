// The sanitiser's page in the real engine: the sanitiser, DOMPurify with the same allow-list (for
// the benchmark), and a checker that reads an output back with the engine's parser.
import DOMPurify from 'dompurify';
import { createBlockSanitiser, sanitiseRichText, topLevelBlocks } from '../../src/mail/sanitiser';

const ALLOWED = new Set([
  'a', 'b', 'blockquote', 'br', 'code', 'div', 'em', 'h1', 'h2', 'h3', 'h4', 'hr', 'i', 'img', 'li', 'ol', 'p', 'pre', 's',
  'span', 'strike', 'strong', 'sub', 'sup', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'tr', 'u', 'ul',
]);
const STYLE_PROPERTIES = new Set(['color', 'background-color', 'font-size', 'font-family', 'text-align', 'margin-left', 'border-collapse', 'border', 'padding']);

/** The faults of one output as the engine reads it back (empty when it is clean). */
function faults(output: string): string[] {
  const found: string[] = [];
  const doc = new DOMParser().parseFromString(`<!doctype html><body>${output}`, 'text/html');
  for (const el of doc.body.querySelectorAll('*')) {
    const name = el.localName;
    if (el.namespaceURI !== 'http://www.w3.org/1999/xhtml' || !ALLOWED.has(name)) found.push(`element ${name}`);
    for (const attr of el.attributes) {
      const value = attr.value;
      if (/^on/i.test(attr.name)) found.push(`handler ${attr.name}`);
      if (attr.name === 'href' && !(name === 'a' && /^(?:https?:\/\/|mailto:)/i.test(value))) found.push(`href ${value}`);
      if (attr.name === 'src' && !(name === 'img' && /^data:image\/(?:png|jpeg|jpg|gif|webp);base64,[a-z0-9+/]+={0,2}$/i.test(value))) found.push(`src ${value}`);
      if (attr.name === 'style') {
        for (const d of value.split(';')) {
          const property = d.split(':')[0]!.trim().toLowerCase();
          if (property !== '' && !STYLE_PROPERTIES.has(property)) found.push(`style ${property}`);
          if (/url\(|expression|\\|\/\*/i.test(d)) found.push(`style value ${d}`);
        }
      }
      if (!['href', 'src', 'style', 'alt', 'colspan', 'rowspan'].includes(attr.name)) found.push(`attribute ${attr.name}`);
    }
  }
  return found;
}

/** Cleans every input; answers the outputs, their faults and whether a second pass changed them. */
function check(inputs: string[]): Array<{ output: string; faults: string[]; second: string | null }> {
  return inputs.map((input) => {
    const output = sanitiseRichText(input).html;
    const again = sanitiseRichText(output).html;
    return { output, faults: faults(output), second: again === output ? null : again };
  });
}

/**
 * Each body cleaned whole beside its blocks cleaned one by one, two by two and by the block
 * sanitiser after a run of edits (each block in turn changed, then the first ones dropped); answers
 * how many bodies were cut and the first differences.
 */
function blocks(inputs: string[]): { cut: number; differences: Array<{ input: string; whole: string; other: string }> } {
  const differences: Array<{ input: string; whole: string; other: string }> = [];
  let cut = 0;
  const clean = (input: string): string => sanitiseRichText(input).html;
  const compare = (input: string, other: string): void => {
    const whole = clean(input);
    if (other !== whole && differences.length < 5) differences.push({ input, whole, other });
  };
  for (const input of inputs) {
    const pieces = topLevelBlocks(input);
    if (pieces === null || pieces.join('') !== input) {
      if (pieces !== null) differences.push({ input, whole: input, other: pieces.join('') });
      continue;
    }
    cut += 1;
    compare(input, pieces.map(clean).join(''));
    const pairs: string[] = [];
    for (let i = 0; i < pieces.length; i += 2) pairs.push(clean(pieces.slice(i, i + 2).join('')));
    compare(input, pairs.join(''));
    const block = createBlockSanitiser();
    compare(input, block(input).html);
    pieces.forEach((piece, i) => {
      const edited = [...pieces.slice(0, i), piece.replace(/>([^<]*)</, '>$1x<'), ...pieces.slice(i + 1)].join('');
      compare(edited, block(edited).html);
    });
    const shorter = pieces.slice(Math.ceil(pieces.length / 2)).join('');
    compare(shorter, block(shorter).html);
    compare(input, block(input).html);
  }
  return { cut, differences };
}

const PURIFY_CONFIG = {
  ALLOWED_TAGS: [...ALLOWED],
  ALLOWED_ATTR: ['href', 'src', 'alt', 'colspan', 'rowspan', 'style'],
  ALLOWED_URI_REGEXP: /^(?:https?:\/\/|mailto:|data:image\/(?:png|jpeg|jpg|gif|webp);base64,)/i,
  FORBID_CONTENTS: ['script', 'style', 'iframe', 'object', 'embed', 'noscript', 'noembed', 'noframes', 'template', 'textarea', 'title', 'xmp', 'svg', 'math', 'select', 'head'],
  KEEP_CONTENT: true,
};

/** Cleans the corpus `rounds` times with one engine; answers the median time and the faults left. */
function bench(engine: 'ours' | 'dompurify', inputs: string[], rounds: number): { ms: number; faults: number } {
  const run = engine === 'ours' ? (s: string) => sanitiseRichText(s).html : (s: string) => DOMPurify.sanitize(s, PURIFY_CONFIG) as string;
  const times: number[] = [];
  let outputs: string[] = [];
  for (let r = 0; r < rounds; r += 1) {
    const start = performance.now();
    outputs = inputs.map(run);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { ms: times[Math.floor(times.length / 2)]!, faults: outputs.reduce((n, o) => n + faults(o).length, 0) };
}

(window as unknown as { __sanitiser: unknown }).__sanitiser = {
  bench,
  blocks,
  check,
  faults,
  sanitise: (input: string) => sanitiseRichText(input).html,
  purify: (input: string) => DOMPurify.sanitize(input, PURIFY_CONFIG) as string,
};
