// Bundled into the page by run.mjs: the import's reading of a profile beside its floor.
import { readThunderbirdFile } from '../../apps/host/ui/src/accounts/import/thunderbird';

const LINE = /^\s*(?:user_)?pref\(/u;

(globalThis as Record<string, unknown>)['__thunderbirdBench'] = {
  /** The import: the text read as a profile, accounts listed. */
  read: (text: string) => {
    const t0 = performance.now();
    const r = readThunderbirdFile(text);
    return { ms: performance.now() - t0, accounts: r.status === 'ready' ? r.accounts.length : -1 };
  },
  /** The floor: split into lines and one regular-expression test per line. */
  floor: (text: string) => {
    const t0 = performance.now();
    let n = 0;
    for (const line of text.split('\n')) if (LINE.test(line)) n += 1;
    return { ms: performance.now() - t0, lines: n };
  },
};
