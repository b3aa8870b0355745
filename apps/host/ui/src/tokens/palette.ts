// The design tokens: every colour, radius, shadow, duration, layer and font of the front end.
// Each entry is [name, light value, dark value]; `null` for dark means the light value is kept.
// Values that refer to other tokens are repeated wherever a palette is declared, so that they
// are evaluated on the element that chose the palette.

export type TokenRow = readonly [name: string, light: string, dark: string | null];

export const SURFACE_TOKENS: readonly TokenRow[] = [
  ['--ql-bg', '#f4f2ee', '#0d1016'],
  ['--ql-bg-elevated', '#ffffff', '#1b2130'],
  ['--ql-bg-card', 'var(--ql-bg-elevated)', null],
  ['--ql-surface', 'rgba(255, 255, 255, 0.6)', 'rgba(255, 255, 255, 0.07)'],
  ['--ql-surface-border', 'rgba(15, 23, 42, 0.08)', 'rgba(255, 255, 255, 0.09)'],
  ['--ql-field-border', '#84878d', '#84878d'],
  ['--ql-surface-blur', '20px', null],
  ['--ql-text', '#1b1d22', '#f4f5f7'],
  ['--ql-text-muted', '#5b6270', '#aab1c0'],
  ['--ql-plane-side', 'var(--ql-bg)', '#141925'],
  ['--ql-plane-list', 'var(--ql-bg-elevated)', '#161b26'],
  ['--ql-plane-detail', 'var(--ql-bg-elevated)', '#1b2130'],
  ['--ql-hover', 'color-mix(in srgb, var(--ql-text) 6%, transparent)', 'rgba(255, 255, 255, 0.06)'],
  ['--ql-scrollbar-thumb', 'color-mix(in srgb, var(--ql-text) 20%, var(--ql-bg-elevated))', null],
  ['--ql-scrollbar-thumb-hover', 'color-mix(in srgb, var(--ql-text) 28%, var(--ql-bg-elevated))', null],
];

export const ACTION_TOKENS: readonly TokenRow[] = [
  ['--ql-accent', '#a8823f', '#e8bd6a'],
  ['--ql-accent-contrast', '#ffffff', '#14110a'],
  ['--ql-accent-fill', 'var(--ql-accent)', null],
  ['--ql-accent-text', '#86672a', '#ecc57a'],
  ['--ql-action', '#1c2c4a', '#3d6fe8'],
  ['--ql-action-contrast', '#ffffff', null],
  ['--ql-focus-ring', '#86672a', '#ecc57a'],
  ['--ql-link', 'var(--ql-action)', '#8db0ff'],
  ['--ql-selection', 'color-mix(in srgb, var(--ql-action) 18%, transparent)', 'color-mix(in srgb, #5b8cff 28%, transparent)'],
  ['--ql-selection-mark', 'var(--ql-action)', '#6b98ff'],
  ['--ql-switch-on', 'var(--ql-action)', null],
  ['--ql-switch-off', 'color-mix(in srgb, var(--ql-text) 26%, transparent)', null],
  ['--ql-control-fill', 'color-mix(in srgb, var(--ql-text) var(--ql-tint-1), transparent)', null],
  ['--ql-control-on', 'var(--ql-bg-elevated)', 'rgba(255, 255, 255, 0.2)'],
  ['--ql-control-on-shadow', '0 1px 1px rgba(15, 23, 42, 0.12), 0 0 0 0.5px rgba(15, 23, 42, 0.08)', '0 1px 1px rgba(0, 0, 0, 0.35)'],
];

export const SEMANTIC_TOKENS: readonly TokenRow[] = [
  ['--ql-warning-bg', '#fef3c7', '#3a2d06'],
  ['--ql-warning-border', '#b45309', '#f59e0b'],
  ['--ql-warning-text', '#713f12', '#fde68a'],
  ['--ql-alert-bg', '#fde8e8', '#3d1414'],
  ['--ql-alert-border', '#c0262d', '#f87171'],
  ['--ql-alert-text', '#7f1d1d', '#fecaca'],
  ['--ql-danger', '#c0262d', '#f87171'],
  ['--ql-danger-text', '#b42318', '#fca5a5'],
  ['--ql-success', '#2f7a55', '#6ee7a0'],
  ['--ql-success-text', '#1f6f4a', '#86efac'],
  ['--ql-info-bg', '#e8eef8', '#13203a'],
  ['--ql-info-border', '#3b5ea8', '#7ea2e0'],
  ['--ql-info-text', '#1e3a6e', '#c7d7f5'],
  ['--ql-azure', '#2a69a6', '#6ba8e0'],
  ['--ql-azure-soft', '#dce9f6', '#132639'],
  ['--ql-today', '#d70015', '#ff453a'],
  ['--ql-today-contrast', '#ffffff', '#111929'],
];

export const MIX_TOKENS: readonly TokenRow[] = [
  ['--ql-tint-1', '8%', null],
  ['--ql-tint-2', '14%', null],
  ['--ql-tint-3', '20%', null],
  ['--ql-glass-soft', '70%', null],
  ['--ql-glass-strong', '85%', null],
];

export const SHAPE_TOKENS: readonly TokenRow[] = [
  ['--ql-radius-2xs', '4px', null],
  ['--ql-radius-xs', '6px', null],
  ['--ql-radius-sm', '10px', null],
  ['--ql-radius-md', '16px', null],
  ['--ql-radius-lg', '24px', null],
  ['--ql-shadow-glass', '0 8px 30px rgba(15, 23, 42, 0.1)', '0 10px 34px rgba(0, 0, 0, 0.45)'],
  ['--ql-shadow-menu', '0 6px 24px rgba(15, 23, 42, 0.14), 0 1px 3px rgba(15, 23, 42, 0.08)', '0 8px 28px rgba(0, 0, 0, 0.5), 0 1px 3px rgba(0, 0, 0, 0.4)'],
  ['--ql-shadow-dialog', '0 18px 48px rgba(15, 23, 42, 0.22), 0 2px 6px rgba(15, 23, 42, 0.08)', '0 18px 48px rgba(0, 0, 0, 0.55), 0 2px 6px rgba(0, 0, 0, 0.4)'],
  ['--ql-shadow-raised', '0 2px 8px rgba(15, 23, 42, 0.14)', '0 2px 8px rgba(0, 0, 0, 0.45)'],
  ['--ql-scrim', 'rgba(8, 10, 16, 0.45)', 'rgba(0, 0, 0, 0.55)'],
  ['--ql-scrim-soft', 'rgba(10, 12, 18, 0.28)', 'rgba(0, 0, 0, 0.38)'],
  ['--ql-ease-out', 'cubic-bezier(0.23, 1, 0.32, 1)', null],
  ['--ql-dur-fast', '110ms', null],
  ['--ql-dur-ui', '160ms', null],
  ['--ql-dur-panel', '220ms', null],
];

export const CONTENT_TOKENS: readonly TokenRow[] = [
  ['--ql-avatar-0', '#9a6c24', null],
  ['--ql-avatar-1', '#287ba4', null],
  ['--ql-avatar-2', '#3e8243', null],
  ['--ql-avatar-3', '#cd4735', null],
  ['--ql-avatar-4', '#566bdf', null],
  ['--ql-avatar-5', '#148276', null],
  ['--ql-avatar-6', '#a44fc6', null],
  ['--ql-avatar-7', '#c04a7a', null],
  ['--ql-tag-red', '#d64541', '#ff6b5e'],
  ['--ql-tag-orange', '#c37c1c', '#ff9f43'],
  ['--ql-tag-yellow', '#a9870e', '#f5c84c'],
  ['--ql-tag-green', '#3d9a57', '#4fd17a'],
  ['--ql-tag-teal', '#1f8f8f', '#2ed3c6'],
  ['--ql-tag-blue', '#3b6fd6', '#5b9bff'],
  ['--ql-tag-purple', '#8b57c7', '#b583ff'],
  ['--ql-tag-pink', '#c8508f', '#ff6fb5'],
  ['--ql-tag-brown', '#9a6a3a', null],
  ['--ql-tag-gray', '#7a8594', null],
];

export const LAYER_TOKENS: readonly TokenRow[] = [
  ['--ql-tooltip-bg', '#1b1d22', '#272b36'],
  ['--ql-tooltip-text', '#f4f2ee', '#f2f1ee'],
  ['--ql-tooltip-border', '#6b7280', '#7b8497'],
  ['--ql-tooltip-z', '1080', null],
  ['--ql-bubble-z', '95', null],
  ['--ql-dialog-z', '120', null],
  ['--ql-bubble-bottom-margin', '0px', null],
  ['--ql-popup-width', 'min(clamp(36rem, 72vw, 64rem), calc(100vw - 3rem))', null],
  ['--ql-popup-width-compact', 'min(clamp(26rem, 44vw, 36rem), calc(100vw - 3rem))', null],
  ['--ql-font-ui', '-apple-system, BlinkMacSystemFont, "SF Pro Text", system-ui, "Segoe UI", Roboto, Ubuntu, Cantarell, "Noto Sans", sans-serif', null],
  ['--ql-font-mono', 'ui-monospace, "SF Mono", Menlo, Consolas, "Liberation Mono", monospace', null],
];

export const ALL_TOKENS: readonly TokenRow[] = [
  ...SURFACE_TOKENS, ...ACTION_TOKENS, ...SEMANTIC_TOKENS, ...MIX_TOKENS, ...SHAPE_TOKENS, ...CONTENT_TOKENS, ...LAYER_TOKENS,
];

/** The value of a token in a palette. Undefined for an unknown name. */
export function tokenValue(name: string, palette: 'light' | 'dark'): string | undefined {
  const row = ALL_TOKENS.find((r) => r[0] === name);
  if (!row) return undefined;
  return palette === 'dark' ? (row[2] ?? row[1]) : row[1];
}
