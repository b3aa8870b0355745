import { describe, expect, it } from 'vitest';
import { contrastRatio, tokenValue } from './index';

describe('contrast decisions', () => {
  it.each([
    ['field border on white', '--ql-field-border', 'light', '#ffffff', 3, 3.62],
    ['field border on the background', '--ql-field-border', 'light', '#f4f2ee', 3, 3.21],
    ['gold text on the background', '--ql-accent-text', 'light', '#f4f2ee', 4.5, 4.71],
    ['gold text on white', '--ql-accent-text', 'light', '#ffffff', 4.5, 5.27],
    ['focus ring on the background', '--ql-focus-ring', 'light', '#f4f2ee', 3, 4.71],
    ['white text on the dark action colour', '--ql-action', 'dark', '#ffffff', 4.5, 4.53],
  ] as const)('%s', (_name, token, palette, against, floor, stated) => {
    const ratio = contrastRatio(tokenValue(token, palette)!, against);
    expect(ratio).toBeGreaterThanOrEqual(floor);
    // The stated figures are rounded by hand; the floor is what must hold.
    expect(Math.abs(ratio - stated)).toBeLessThan(0.03);
  });
});
