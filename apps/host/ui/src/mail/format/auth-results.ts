// Authentication-Results (SPF, DKIM, DMARC) from the header block.

import { headerValues } from './headers.js';

/** Results of the first reporting server; methods it did not report are absent. */
export interface AuthenticationResults {
  readonly server: string;
  readonly spf?: string;
  readonly dkim?: string;
  readonly dmarc?: string;
}

type Method = 'spf' | 'dkim' | 'dmarc';

function stripComments(text: string): string {
  let prev: string;
  let t = text;
  do {
    prev = t;
    t = t.replace(/\([^()]*\)/g, ' ');
  } while (t !== prev);
  return t;
}

/**
 * Reads every Authentication-Results header of the block; the first header names the server,
 * results of that server's headers are merged (first value per method wins; within one header
 * a later "pass" replaces another result). Returns null without any. Never fails.
 */
export function readAuthenticationResults(headerBlock: string): AuthenticationResults | null {
  let server: string | null = null;
  const merged: Partial<Record<Method, string>> = {};
  for (const value of headerValues(headerBlock, 'authentication-results')) {
    const text = stripComments(value);
    const semi = text.indexOf(';');
    const reporter = (semi < 0 ? text : text.slice(0, semi)).trim().split(/\s+/)[0] ?? '';
    if (semi < 0 || reporter === '') continue;
    if (server === null) server = reporter;
    else if (reporter.toLowerCase() !== server.toLowerCase()) continue;
    const found: Partial<Record<Method, string>> = {};
    for (const m of text.slice(semi + 1).matchAll(/(?:^|[\s;])(spf|dkim|dmarc)(?:\/[^\s=;]*)?\s*=\s*([A-Za-z0-9_-]+)/gi)) {
      const method = m[1]!.toLowerCase() as Method;
      const result = m[2]!.toLowerCase();
      if (found[method] === undefined || (result === 'pass' && found[method] !== 'pass')) found[method] = result;
    }
    for (const k of ['spf', 'dkim', 'dmarc'] as const) {
      if (merged[k] === undefined && found[k] !== undefined) merged[k] = found[k];
    }
  }
  return server === null ? null : { server, ...merged };
}
