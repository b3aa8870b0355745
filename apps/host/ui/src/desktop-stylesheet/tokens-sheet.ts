import { ALL_TOKENS, DENSITY_UNITS, FONT_SIZES, SPACE_STEPS, TEXT_ZOOM_STEPS, spaceValue } from '../tokens';

// The token sheet at the head of the style sheet: palettes, scales and accessibility overrides.

const block = (selector: string, decls: ReadonlyArray<readonly [string, string]>): string =>
  `${selector} {\n${decls.map(([n, v]) => `  ${n}: ${v};`).join('\n')}\n}\n`;

const light = ALL_TOKENS.map(([n, l]) => [n, l] as const);
const dark = ALL_TOKENS.map(([n, l, d]) => [n, d ?? l] as const);

// A container repeating the theme declares the whole palette, so derived tokens are computed there.
const LIGHT_SCOPES = ':root, [data-theme="light"]';
const DARK_SCOPES = ':root[data-theme="dark"], [data-theme="dark"]';
const SYSTEM_DARK_SCOPES = ':root:not([data-theme="light"]):not([data-theme="dark"]), [data-theme="system"]';

function palettes(): string {
  return [
    block(LIGHT_SCOPES, [...light, ['color-scheme', 'light']]),
    block(DARK_SCOPES, [...dark, ['color-scheme', 'dark']]),
    `@media (prefers-color-scheme: dark) {\n${block(SYSTEM_DARK_SCOPES, [...dark, ['color-scheme', 'dark']])}}\n`,
  ].join('\n');
}

function scales(): string {
  const spaces = SPACE_STEPS.map((s) => [`--ql-space-${s}`, spaceValue(s)] as const);
  const out = [
    block(':root', [['--ql-space-unit', '1'], ['--ql-text-zoom', '1'], ...FONT_SIZES]),
    block(':root, [data-density]', spaces),
    ...Object.entries(DENSITY_UNITS).map(([density, unit]) => block(`[data-density="${density}"]`, [['--ql-space-unit', unit]])),
    ...TEXT_ZOOM_STEPS.map((step) => block(`:root[data-text-zoom="${step}"]`, [['--ql-text-zoom', String(step / 100)], ['font-size', `${step}%`]])),
  ];
  return out.join('\n');
}

// Derived tokens recomputed from the platform's colours.
const mixed = (action: string, text: string, bg: string): Array<readonly [string, string]> => [
  ['--ql-text-muted', `color-mix(in srgb, ${text} 70%, ${bg})`],
  ['--ql-field-border', `color-mix(in srgb, ${text} 55%, ${bg})`],
  ['--ql-accent', `color-mix(in srgb, ${action} 80%, ${bg})`],
  ['--ql-accent-text', `color-mix(in srgb, ${action} 55%, ${text})`],
  ['--ql-link', `color-mix(in srgb, ${action} 60%, ${text})`],
  ['--ql-selection', `color-mix(in srgb, ${action} 18%, transparent)`],
  ['--ql-selection-mark', `color-mix(in srgb, ${action} 80%, ${bg})`],
  ['--ql-focus-ring', `color-mix(in srgb, ${action} 80%, ${bg})`],
  ['--ql-accent-fill', action],
  ['--ql-accent-contrast', 'var(--ql-action-contrast)'],
];

function platforms(): string {
  const mac = (dark: boolean): Array<readonly [string, string]> => [
    ['--ql-bg', '-apple-system-window-background'],
    ['--ql-bg-elevated', '-apple-system-control-background'],
    ['--ql-text', '-apple-system-label'],
    ['--ql-surface-border', '-apple-system-separator'],
    ['--ql-action', '-apple-system-control-accent'],
    ...mixed('var(--ql-action)', 'var(--ql-text)', 'var(--ql-bg)'),
    ['--ql-bg-card', dark ? '#272a2e' : '#ffffff'],
    ['--ql-plane-side', dark ? '#212630' : '#ededee'],
  ];
  const windows = (dark: boolean): Array<readonly [string, string]> => [
    ['--ql-bg', dark ? '#202020' : '#f3f3f3'],
    ['--ql-bg-elevated', dark ? '#282828' : '#f9f9f9'],
    ['--ql-bg-card', dark ? '#2b2b2b' : '#fbfbfb'],
    ['--ql-text', dark ? '#ffffff' : '#1a1a1a'],
    ...mixed('var(--ql-action)', 'var(--ql-text)', 'var(--ql-bg)'),
    ['--ql-font-ui', '"Segoe UI Variable Text", "Segoe UI", system-ui, sans-serif'],
  ];
  return [
    `@supports (color: -apple-system-label) {\n${block(LIGHT_SCOPES, mac(false))}${block(DARK_SCOPES, mac(true))}` +
      `@media (prefers-color-scheme: dark) {\n${block(SYSTEM_DARK_SCOPES, mac(true))}}\n}\n`,
    block(':root[data-ql-os="windows"], :root[data-ql-os="windows"] [data-theme="light"]', windows(false)),
    block(':root[data-ql-os="windows"][data-theme="dark"], :root[data-ql-os="windows"] [data-theme="dark"]', windows(true)),
    `@media (prefers-color-scheme: dark) {\n${block(':root[data-ql-os="windows"]:not([data-theme="light"]):not([data-theme="dark"]), :root[data-ql-os="windows"] [data-theme="system"]', windows(true))}}\n`,
  ].join('\n');
}

function accessibility(): string {
  const scopes = ':root, [data-theme]';
  return [
    `@media (prefers-reduced-transparency: reduce), (prefers-contrast: more) {\n${block(scopes, [['--ql-surface', 'var(--ql-bg-elevated)'], ['--ql-surface-blur', '0px']])}` +
      `${block('*, *::before, *::after', [['backdrop-filter', 'none !important'], ['-webkit-backdrop-filter', 'none !important']])}}\n`,
    `@media (prefers-contrast: more) {\n${block(scopes, [
      ['--ql-surface-border', 'color-mix(in srgb, var(--ql-text) 55%, transparent)'],
      ['--ql-text-muted', 'color-mix(in srgb, var(--ql-text) 82%, var(--ql-bg))'],
    ])}}\n`,
    `@media (forced-colors: active) {\n` +
      block('*, *::before, *::after', [['backdrop-filter', 'none !important'], ['-webkit-backdrop-filter', 'none !important']]) +
      block(':focus-visible', [['outline', '2px solid Highlight'], ['outline-offset', '2px']]) +
      block('[aria-selected="true"], [aria-current]:not([aria-current="false"]), [aria-pressed="true"], [aria-checked="true"]', [['background-color', 'SelectedItem'], ['color', 'SelectedItemText']]) +
      block('[aria-selected="true"] *, [aria-current]:not([aria-current="false"]) *, [aria-pressed="true"] *, [aria-checked="true"] *', [['color', 'inherit']]) +
      block(':disabled, [aria-disabled="true"]', [['color', 'GrayText']]) +
      '}\n',
  ].join('\n');
}

function baseRules(): string {
  return [
    block(':where(h1)', [['font-size', 'var(--ql-fs-lg)']]),
    block(':where(h2)', [['font-size', 'var(--ql-fs-md)']]),
    block(':where(h3, h4, h5, h6)', [['font-size', 'var(--ql-fs-sm)']]),
    block(':where(small)', [['font-size', 'var(--ql-fs-xs)']]),
    block(':where(h1, h2, h3, h4, h5, h6, legend)', [['hyphens', 'auto'], ['-webkit-hyphens', 'auto']]),
    block(':where(:focus-visible)', [['outline', '2px solid var(--ql-focus-ring)'], ['outline-offset', '2px']]),
    block(':where(#app)', [
      ['font-size', 'var(--ql-fs-sm)'], ['font-family', 'var(--ql-font-ui)'], ['display', 'flex'],
      ['flex-direction', 'column'], ['gap', 'var(--ql-space-12)'], ['height', 'calc(100vh - 2.5rem)'],
    ]),
    block(':where(html:has(#app[data-layout="rail"]), html:has(#app[data-layout="rail"]) body)', [['overflow', 'hidden']]),
    block(':where(#app[data-layout="rail"])', [
      ['display', 'grid'], ['grid-template-columns', 'auto 1fr'], ['grid-template-rows', 'auto auto auto 1fr auto'],
      ['padding', '0'], ['height', '100vh'], ['gap', '0'],
    ]),
  ].join('\n');
}

/** The token sheet and the base rules. Pure; never fails. */
export function tokenSheet(): string {
  return [palettes(), scales(), platforms(), accessibility(), baseRules()].join('\n');
}
