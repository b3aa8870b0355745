// The style a user's rich text may keep: a few colours, sizes, fonts, alignment, list indents and
// simple cell borders. Each declaration is checked on its own and written back in one canonical
// form, so that cleaning the result again gives the same text.

const BLOCKS = new Set(['p', 'div', 'blockquote', 'h1', 'h2', 'h3', 'h4', 'pre', 'ol', 'ul', 'li', 'table']);
const CELLS = new Set(['td', 'th']);
const FONT_SIZES = new Set(['x-small', 'small', 'medium', 'large', 'x-large', 'xx-large']);
const FONT_FAMILIES: Readonly<Record<string, string>> = {
  arial: 'sans-serif', verdana: 'sans-serif', tahoma: 'sans-serif', 'trebuchet ms': 'sans-serif',
  georgia: 'serif', 'times new roman': 'serif', garamond: 'serif', 'courier new': 'monospace',
};
const GENERIC = new Set(['sans-serif', 'serif', 'monospace']);

interface Colour {
  /** The canonical text. */
  readonly text: string;
  /** Relative luminance when it is known (opaque enough and of a known value). */
  readonly luminance: number | null;
}

function channel(value: number): number {
  const c = value / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

const luminance = (r: number, g: number, b: number): number => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);

function rgbPart(text: string): number | null {
  const m = /^(\d{1,3}(?:\.\d+)?)(%?)$/.exec(text);
  if (!m) return null;
  const v = Number(m[1]);
  const value = m[2] === '%' ? (v * 255) / 100 : v;
  return value <= 255 ? value : null;
}

function alphaPart(text: string): number | null {
  const m = /^(\d*\.?\d+)(%?)$/.exec(text);
  if (!m) return null;
  const v = Number(m[1]) / (m[2] === '%' ? 100 : 1);
  return v <= 1 ? v : null;
}

/** Reads a colour: hex of 3 to 8 digits, rgb()/rgba(), or a name of 3 to 20 letters. */
export function readColour(raw: string): Colour | null {
  const value = raw.trim().toLowerCase();
  const hex = /^#([0-9a-f]{3,8})$/.exec(value);
  if (hex) {
    const d = hex[1]!;
    if (d.length === 3 || d.length === 4) {
      const [r, g, b, a = 'f'] = [...d].map((c) => parseInt(c + c, 16).toString(16));
      const alpha = parseInt(a, 16);
      return { text: value, luminance: alpha === 0 ? null : luminance(parseInt(r!, 16), parseInt(g!, 16), parseInt(b!, 16)) };
    }
    if (d.length === 6 || d.length === 8) {
      const alpha = d.length === 8 ? parseInt(d.slice(6), 16) : 255;
      return { text: value, luminance: alpha === 0 ? null : luminance(parseInt(d.slice(0, 2), 16), parseInt(d.slice(2, 4), 16), parseInt(d.slice(4, 6), 16)) };
    }
    return { text: value, luminance: null };
  }
  const fn = /^(rgba?)\(([^()]*)\)$/.exec(value);
  if (fn) {
    const parts = fn[2]!.split(',').map((p) => p.trim());
    if (parts.length !== 3 && parts.length !== 4) return null;
    const rgb = parts.slice(0, 3).map(rgbPart);
    const alpha = parts.length === 4 ? alphaPart(parts[3]!) : 1;
    if (rgb.some((v) => v === null) || alpha === null) return null;
    const [r, g, b] = rgb as number[];
    return { text: `${fn[1]}(${parts.join(', ')})`, luminance: alpha === 0 ? null : luminance(r!, g!, b!) };
  }
  if (/^[a-z]{3,20}$/.test(value)) {
    return { text: value, luminance: value === 'black' ? 0 : value === 'white' ? 1 : null };
  }
  return null;
}

function fontFamily(raw: string): string | null {
  const names = raw.split(',').map((n) => n.trim().toLowerCase().replace(/^(["'])(.*)\1$/, '$2').replace(/\s+/g, ' '));
  if (names.length === 1 && GENERIC.has(names[0]!)) return names[0]!;
  const generic = FONT_FAMILIES[names[0]!];
  if (generic === undefined || names.length > 2 || (names.length === 2 && names[1] !== generic)) return null;
  const first = names[0]!.includes(' ') ? `'${names[0]}'` : names[0]!;
  return `${first}, ${generic}`;
}

/** One declaration in canonical form, or null when it is refused for this element. */
function declaration(element: string, property: string, value: string): string | null {
  const v = value.trim().toLowerCase().replace(/\s+/g, ' ');
  switch (property) {
    case 'color':
    case 'background-color': {
      const colour = readColour(v);
      if (colour === null) return null;
      if (colour.luminance !== null && property === 'color' && colour.luminance > 0.85) return null;
      if (colour.luminance !== null && property === 'background-color' && colour.luminance < 0.2) return null;
      return colour.text;
    }
    case 'font-size':
      return FONT_SIZES.has(v) ? v : null;
    case 'font-family':
      return fontFamily(v);
    case 'text-align':
      return (BLOCKS.has(element) || CELLS.has(element)) && /^(?:left|center|right|justify|start|end)$/.test(v) ? v : null;
    case 'margin-left': {
      const m = /^(\d{2,3})px$/.exec(v);
      const px = m ? Number(m[1]) : 0;
      return BLOCKS.has(element) && element !== 'li' && px >= 40 && px <= 400 && px % 40 === 0 ? `${px}px` : null;
    }
    case 'border-collapse':
      return element === 'table' && v === 'collapse' ? v : null;
    case 'border': {
      const m = /^([1-3])px solid (.+)$/.exec(v);
      const colour = m ? readColour(m[2]!) : null;
      return CELLS.has(element) && m && colour ? `${m[1]}px solid ${colour.text}` : null;
    }
    case 'padding': {
      const parts = v.split(' ');
      return CELLS.has(element) && parts.length <= 4 && parts.every((p) => /^\d{1,2}px$/.test(p)) ? parts.join(' ') : null;
    }
    default:
      return null;
  }
}

/** The kept declarations of a style attribute for `element`, or null when none is left. */
export function reduceStyle(element: string, style: string): string | null {
  // Comments and escapes could hide a value from this reading: such a declaration goes.
  const kept: string[] = [];
  const seen = new Set<string>();
  for (const part of style.split(';')) {
    const colon = part.indexOf(':');
    if (colon < 0 || /\/\*|\\|!/.test(part)) continue;
    const property = part.slice(0, colon).trim().toLowerCase();
    const value = declaration(element, property, part.slice(colon + 1));
    if (value === null || seen.has(property)) continue;
    seen.add(property);
    kept.push(`${property}: ${value}`);
  }
  return kept.length === 0 ? null : kept.join('; ');
}
