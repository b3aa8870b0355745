// The strict sanitiser in WebKitGTK's own parser: classic mutation-XSS inputs and generated ones,
// each output read back by the engine and by parse5, and cleaned a second time without change.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fileURLToPath } from 'node:url';
import fc from 'fast-check';
import { CLASSIC, editorBody, hostileInput } from './hostile-html';
import { parseFragment } from 'parse5';
import { openBundledPage, webkitAvailable, type WebKitPage } from './webkit';

const engine = webkitAvailable() ? describe : describe.skip;

interface P5Node { nodeName: string; tagName?: string; namespaceURI?: string; attrs?: Array<{ name: string; value: string }>; childNodes?: P5Node[] }

/** The faults parse5 finds in an output read as a fragment of a div. */
function parse5Faults(output: string): string[] {
  const found: string[] = [];
  const allowed = new Set(['a', 'b', 'blockquote', 'br', 'code', 'div', 'em', 'h1', 'h2', 'h3', 'h4', 'hr', 'i', 'img', 'li', 'ol', 'p', 'pre', 's', 'span', 'strike', 'strong', 'sub', 'sup', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'tr', 'u', 'ul']);
  const stack = [parseFragment(output) as unknown as P5Node];
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (node.tagName !== undefined) {
      if (node.namespaceURI !== 'http://www.w3.org/1999/xhtml' || !allowed.has(node.tagName)) found.push(`element ${node.tagName}`);
      for (const { name, value } of node.attrs ?? []) {
        if (/^on/i.test(name)) found.push(`handler ${name}`);
        if (name === 'href' && !/^(?:https?:\/\/|mailto:)/i.test(value)) found.push(`href ${value}`);
        if (name === 'src' && !/^data:image\/(?:png|jpeg|jpg|gif|webp);base64,/i.test(value)) found.push(`src ${value}`);
        if (!['href', 'src', 'alt', 'colspan', 'rowspan', 'style'].includes(name)) found.push(`attribute ${name}`);
      }
    }
    stack.push(...(node.childNodes ?? []));
  }
  return found;
}

engine('the strict sanitiser in WebKitGTK', () => {
  let page: WebKitPage;
  beforeAll(async () => {
    page = await openBundledPage(fileURLToPath(new URL('./engine/sanitiser-page.ts', import.meta.url)));
  }, 60000);
  afterAll(async () => {
    await page?.close();
  });

  const run = (inputs: string[]) => page.run<Array<{ output: string; faults: string[]; second: string | null }>>('return window.__sanitiser.check(arguments[0]);', inputs);

  it('leaves nothing forbidden in classic mutation-XSS inputs, and a second pass changes nothing', async () => {
    const results = await run(CLASSIC);
    results.forEach((r, i) => {
      expect({ input: CLASSIC[i], faults: r.faults, parse5: parse5Faults(r.output), second: r.second }).toEqual({ input: CLASSIC[i], faults: [], parse5: [], second: null });
    });
    // The engine's own reading of the structural cases.
    expect(results[18]!.output).toBe('<div><div>block in a paragraph</div></div>');
    expect(results[22]!.output).toBe('<pre>\n\nleading</pre><pre>x</pre>');
    expect(results[25]!.output).toContain('deep');
  });

  it('holds for generated inputs', async () => {
    const inputs = fc.sample(hostileInput, { numRuns: 3000, seed: 20261219 });
    for (let at = 0; at < inputs.length; at += 500) {
      const batch = inputs.slice(at, at + 500);
      const results = await run(batch);
      const bad = results
        .map((r, i) => ({ input: batch[i], output: r.output, faults: r.faults, parse5: parse5Faults(r.output), second: r.second }))
        .filter((r) => r.faults.length > 0 || r.parse5.length > 0 || r.second !== null);
      expect(bad.slice(0, 3)).toEqual([]);
    }
  }, 120000);

  it('cleans a body cut into its top-level blocks as it cleans it whole, also after edits', async () => {
    const inputs = [...fc.sample(editorBody, { numRuns: 3000, seed: 20261220 }), ...fc.sample(hostileInput, { numRuns: 500, seed: 5 })];
    const result = await page.run<{ cut: number; differences: unknown[] }>('return window.__sanitiser.blocks(arguments[0]);', inputs);
    expect(result.differences).toEqual([]);
    // Enough bodies were cut for the comparison to mean something.
    expect(result.cut).toBeGreaterThan(200);
  }, 120000);
});
