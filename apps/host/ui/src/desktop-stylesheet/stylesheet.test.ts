import { describe, expect, it } from 'vitest';
import { ALL_TOKENS } from '../tokens';
import { buildStylesheet } from './index';

describe('style sheet', () => {
  const css = buildStylesheet();

  it('declares every token in the light and the dark palette', () => {
    const [lightBlock, darkBlock] = css.split(':root[data-theme="dark"], [data-theme="dark"] {');
    for (const [name] of ALL_TOKENS) {
      expect(lightBlock).toContain(`${name}:`);
      expect(darkBlock).toContain(`${name}:`);
    }
  });

  it('has balanced braces and uses only the font-size tokens', () => {
    expect(css.split('{').length).toBe(css.split('}').length);
    const sizes = [...css.matchAll(/font-size:\s*([^;]+);/g)].map((m) => m[1]!.trim());
    for (const size of sizes) expect(size).toMatch(/^(var\(--ql-fs-[a-z0-9]+\)|\d+%)$/);
  });

  it('scales the spacing steps by the density unit', () => {
    expect(css).toContain('--ql-space-16: calc(1rem * var(--ql-space-unit));');
    expect(css).toContain('[data-density="compact"] {\n  --ql-space-unit: 0.72;');
    expect(css).toContain(':root[data-text-zoom="200"] {\n  --ql-text-zoom: 2;\n  font-size: 200%;');
  });

  it('styles the window buttons without touching the document element, which carries data-ql-window too', () => {
    // A bare [data-ql-window] rule once made the whole frame a centred grid of one column.
    const selectors = [...css.matchAll(/([^{}]+)\{/g)].flatMap((m) => m[1]!.split(',').map((x) => x.trim()));
    const bare = selectors.filter((sel) => /(^|[\s>+~])\[data-ql-window(=[^\]]*)?\]/.test(sel));
    expect(bare).toEqual([]);
    expect(selectors).toContain('button[data-ql-window]');
  });
});
