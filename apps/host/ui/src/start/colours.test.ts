import { describe, expect, it } from 'vitest';

import { accentSheet, contrastRatio, readAccent, readTheme, themeSheet, type ThemeRecord } from './colours';

describe('contrastRatio', () => {
  it.each([
    ['#000000', '#ffffff', 21],
    ['#ffffff', '#000000', 21],
    ['#777777', '#777777', 1],
    ['#ffffff', '#777777', 4.48],
    ['#0d1016', '#e01b24', 3.94],
  ])('%s against %s', (a, b, want) => {
    expect(contrastRatio(a, b)).toBeCloseTo(want, 1);
  });
});

const theme: ThemeRecord = {
  bg: '#ffffff',
  surface: '#fafafa',
  text: '#222222',
  selection: '#3584e4',
  border: '#dddddd',
  scheme: 'light',
};

describe('sheets', () => {
  it('are empty for null records', () => {
    expect(accentSheet(null)).toBe('');
    expect(themeSheet(null)).toBe('');
  });

  it('sets the accent on the root and the themed containers', () => {
    expect(accentSheet({ action: '#3584e4', contrast: '#ffffff' })).toBe(
      ':root, [data-theme] { --ql-action: #3584e4 !important; --ql-action-contrast: #ffffff !important; }',
    );
  });

  it('writes the theme declarations in order', () => {
    expect(themeSheet(theme)).toBe(
      ':root, [data-theme] { --ql-bg: #ffffff !important; --ql-bg-elevated: #fafafa !important; ' +
        '--ql-bg-card: #fafafa !important; --ql-surface: #fafafa !important; --ql-text: #222222 !important; ' +
        '--ql-text-muted: color-mix(in srgb, #222222 62%, #ffffff) !important; ' +
        '--ql-selection: color-mix(in srgb, #3584e4 32%, transparent) !important; ' +
        '--ql-selection-mark: #3584e4 !important; --ql-field-border: #dddddd !important; ' +
        '--ql-surface-border: #dddddd !important; --ql-plane-side: #ffffff !important; ' +
        '--ql-plane-list: #fafafa !important; --ql-plane-detail: #fafafa !important; ' +
        'color-scheme: light !important; }',
    );
  });

  it('takes a semantic colour only at a contrast of 3 or more against the background', () => {
    const sheet = themeSheet({ ...theme, danger: '#ffaaaa', warning: '#9c6500', success: '#26a269' });
    expect(sheet).not.toContain('--ql-danger');
    expect(sheet).not.toContain('--ql-alert-border');
    expect(sheet).toContain('--ql-warning-border: #9c6500 !important;');
    expect(sheet).toContain('--ql-success: #26a269 !important; }');
    const dark = themeSheet({ ...theme, danger: '#c01c28' });
    expect(dark).toContain('--ql-danger: #c01c28 !important; --ql-alert-border: #c01c28 !important;');
  });
});

describe('reading the records', () => {
  it('accepts only #rrggbb colours and a known scheme', () => {
    expect(readAccent(null)).toBeNull();
    expect(readAccent({ action: '#3584e4', contrast: '#fff' })).toBeNull();
    expect(readAccent({ action: 'red; } body { display: none', contrast: '#ffffff' })).toBeNull();
    expect(readTheme({ ...theme, scheme: 'sepia' })).toBeNull();
    expect(readTheme({ ...theme, bg: 'transparent' })).toBeNull();
    expect(readTheme({ ...theme, danger: 'url(x)' })).toEqual(theme);
    expect(readTheme({ ...theme, success: '#26a269', extra: 1 })).toEqual({ ...theme, success: '#26a269' });
  });
});
