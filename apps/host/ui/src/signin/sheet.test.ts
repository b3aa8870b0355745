import { describe, expect, it } from 'vitest';
import type { GateModel } from '../agent/signin';
import { buildStylesheet } from '../desktop-stylesheet';
import { signInSheet } from '../desktop-stylesheet/signin-sheet';
import { authScreenView } from './screen-view';

const MODELS: GateModel[] = [
  { status: 'checking' },
  { status: 'error', errorMessageKey: 'auth.error.generic' },
  { status: 'signed-in', identity: { subject: 's' } },
];

describe("the sign-in screen's style sheet", () => {
  const css = buildStylesheet();
  const own = signInSheet();

  it('is part of the application sheet and styles every class the screen draws', () => {
    expect(css).toContain(own);
    const classes = new Set(MODELS.flatMap((m) => [...authScreenView(m).html.matchAll(/class="([^"]+)"/g)].flatMap((c) => c[1]!.split(' '))));
    // The section is reached through its component attribute, the rest by class.
    for (const name of classes) expect(new RegExp(`\\.${name}[ ,:[]`).test(own) || own.includes(`[data-component="${name}"]`), name).toBe(true);
  });

  it('reaches nothing outside the screen and uses only declared tokens', () => {
    const selectors = [...own.matchAll(/^([^@{}\n][^{}]*)\{/gm)].flatMap((m) => m[1]!.split(',').map((s) => s.trim()));
    for (const selector of selectors) expect(selector.startsWith('[data-component="auth-screen"]') || /^(to|from)$/.test(selector), selector).toBe(true);
    for (const [, name] of own.matchAll(/var\((--ql-[a-z0-9-]+)\)/g)) expect(css, name).toMatch(new RegExp(`${name}:`));
  });
});
