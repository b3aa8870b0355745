// No frame of the front end may run scripts with its parent's origin: "allow-scripts" beside
// "allow-same-origin" would hand a body the page bridge through window.parent. Every sandbox
// written in the sources (markup or setAttribute) is read here.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const SRC = fileURLToPath(new URL('../..', import.meta.url));

function* sources(dir: string): Generator<string> {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* sources(path);
    else if (path.endsWith('.ts') && !path.endsWith('.test.ts')) yield path;
  }
}

describe('frame sandboxes', () => {
  it('never combine allow-scripts with allow-same-origin', () => {
    const found: string[] = [];
    for (const path of sources(SRC)) {
      const text = readFileSync(path, 'utf8');
      for (const m of text.matchAll(/sandbox(?:=\\?["']|['"],\s*['"])([^"']*)/g)) {
        const tokens = m[1]!.split(/\s+/);
        found.push(m[1]!);
        expect(tokens.includes('allow-scripts') && tokens.includes('allow-same-origin'), `${path}: ${m[0]}`).toBe(false);
      }
    }
    // The body frame's own sandbox is among those read.
    expect(found).toContain('allow-same-origin');
  });
});
