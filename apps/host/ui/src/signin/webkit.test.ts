// The in-page sign-in in WebKitGTK itself: its fetch over loopback and its Web Crypto verifying
// the provider's RS256 and ES256 ID tokens, and the screen's focus. (The window's fetch refuses
// to be called as a member of another object, which Node's accepts.)
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openBundledPage, webkitAvailable, type WebKitPage } from '../../test/webkit';
import { startOidcProvider, type OidcProvider } from '../../../../../tests/oidc-provider/provider.mjs';

const engine = webkitAvailable() ? describe : describe.skip;

engine('in-page sign-in in WebKitGTK', () => {
  let page: WebKitPage;
  let idp: OidcProvider;
  beforeAll(async () => {
    idp = await startOidcProvider();
    page = await openBundledPage(fileURLToPath(new URL('./webkit-page.testkit.ts', import.meta.url)));
  }, 60000);
  afterAll(async () => {
    await page?.close();
    await idp?.close();
  });

  const settled = (wanted: string) =>
    page.runAsync<string>(`
      while (!['${wanted}', 'error'].includes(window.__signin.status())) await new Promise((r) => setTimeout(r, 10));
      return window.__signin.status();`);

  it.each(['RS256', 'ES256'] as const)('signs in against the local provider (%s)', async (alg) => {
    idp.options.alg = alg;
    await page.runAsync(`await window.__signin.open(arguments[0], 'http://127.0.0.1:7846/');`, idp.issuer);
    expect(await settled('signed-out')).toBe('signed-out');
    const focused = await page.run<string | null>(`return document.activeElement && document.activeElement.getAttribute('data-action');`);
    expect(focused).toBe('auth.login');

    const before = await page.run<number>(`return window.__signin.visited.length;`);
    await page.run(`document.querySelector('[data-action="auth.login"]').click();`);
    const address = await page.runAsync<string>(`
      while (window.__signin.visited.length === arguments[0]) await new Promise((r) => setTimeout(r, 10));
      return window.__signin.visited[arguments[0]];`, before);
    const back = await idp.follow(address);

    await page.runAsync(`await window.__signin.open(arguments[0], arguments[1]);`, idp.issuer, back.url);
    expect(await settled('signed-in')).toBe('signed-in');
    const shown = await page.run<string>(`return document.querySelector('[data-component="auth-screen"] strong').textContent;`);
    expect(shown).toBe('Camille Durand');
  });
});
