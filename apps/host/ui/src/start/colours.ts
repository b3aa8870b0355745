// The desktop's accent and theme colours as the shell reports them, turned into the text of the
// two constructed style sheets of the start script. Pure functions.

export interface AccentRecord {
  action: string;
  contrast: string;
}

export interface ThemeRecord {
  bg: string;
  surface: string;
  text: string;
  selection: string;
  border: string;
  scheme: 'light' | 'dark';
  danger?: string;
  warning?: string;
  success?: string;
}

const SELECTOR = ':root, [data-theme]';
const HEX = /^#[0-9a-fA-F]{6}$/;

// Only "#rrggbb" texts reach a style sheet: anything else could carry further CSS.
export function isHexColour(value: unknown): value is string {
  return typeof value === 'string' && HEX.test(value);
}

function channel(hex: string, offset: number): number {
  const c = parseInt(hex.slice(offset, offset + 2), 16) / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

function luminance(hex: string): number {
  return 0.2126 * channel(hex, 1) + 0.7152 * channel(hex, 3) + 0.0722 * channel(hex, 5);
}

// WCAG 2 contrast ratio of two "#rrggbb" colours, from 1 to 21.
export function contrastRatio(a: string, b: string): number {
  const la = luminance(a);
  const lb = luminance(b);
  const [hi, lo] = la >= lb ? [la, lb] : [lb, la];
  return (hi + 0.05) / (lo + 0.05);
}

export function readAccent(value: unknown): AccentRecord | null {
  if (typeof value !== 'object' || value === null) return null;
  const r = value as Record<string, unknown>;
  if (!isHexColour(r['action']) || !isHexColour(r['contrast'])) return null;
  return { action: r['action'], contrast: r['contrast'] };
}

export function readTheme(value: unknown): ThemeRecord | null {
  if (typeof value !== 'object' || value === null) return null;
  const r = value as Record<string, unknown>;
  const { bg, surface, text, selection, border, scheme } = r;
  if (!isHexColour(bg) || !isHexColour(surface) || !isHexColour(text)) return null;
  if (!isHexColour(selection) || !isHexColour(border)) return null;
  if (scheme !== 'light' && scheme !== 'dark') return null;
  const theme: ThemeRecord = { bg, surface, text, selection, border, scheme };
  for (const key of ['danger', 'warning', 'success'] as const) {
    const v = r[key];
    if (isHexColour(v)) theme[key] = v;
  }
  return theme;
}

function rule(declarations: Array<[string, string]>): string {
  const body = declarations.map(([name, value]) => `${name}: ${value} !important;`).join(' ');
  return `${SELECTOR} { ${body} }`;
}

// The accent sheet's whole text; empty for no accent.
export function accentSheet(accent: AccentRecord | null): string {
  if (accent === null) return '';
  return rule([
    ['--ql-action', accent.action],
    ['--ql-action-contrast', accent.contrast],
  ]);
}

// Semantic colours are taken only when they stay readable on the background.
const MIN_SEMANTIC_CONTRAST = 3;

// The theme sheet's whole text; empty for no theme.
export function themeSheet(theme: ThemeRecord | null): string {
  if (theme === null) return '';
  const d: Array<[string, string]> = [
    ['--ql-bg', theme.bg],
    ['--ql-bg-elevated', theme.surface],
    ['--ql-bg-card', theme.surface],
    ['--ql-surface', theme.surface],
    ['--ql-text', theme.text],
    ['--ql-text-muted', `color-mix(in srgb, ${theme.text} 62%, ${theme.bg})`],
    ['--ql-selection', `color-mix(in srgb, ${theme.selection} 32%, transparent)`],
    ['--ql-selection-mark', theme.selection],
    ['--ql-field-border', theme.border],
    ['--ql-surface-border', theme.border],
    ['--ql-plane-side', theme.bg],
    ['--ql-plane-list', theme.surface],
    ['--ql-plane-detail', theme.surface],
    ['color-scheme', theme.scheme],
  ];
  const readable = (c: string | undefined): c is string =>
    c !== undefined && contrastRatio(c, theme.bg) >= MIN_SEMANTIC_CONTRAST;
  if (readable(theme.danger)) {
    d.push(['--ql-danger', theme.danger], ['--ql-alert-border', theme.danger]);
  }
  if (readable(theme.warning)) d.push(['--ql-warning-border', theme.warning]);
  if (readable(theme.success)) d.push(['--ql-success', theme.success]);
  return rule(d);
}
