// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { startFakeAgent, type FakeAgent } from '../agent/fake-agent.testkit';
import type { GateModel } from '../agent/signin';
import { createAppLocaleStore } from '../i18n';
import { prepareSignIn } from './boot';
import { signInOptionsForPage } from './page';
import { mountAuthScreen } from './screen';
import { authScreenView } from './screen-view';

function parse(model: GateModel): HTMLElement {
  const box = document.createElement('div');
  box.innerHTML = authScreenView(model).html;
  return box.querySelector('[data-component="auth-screen"]')!;
}

const text = (root: Element, selector: string) => root.querySelector(selector)?.textContent ?? null;
const disabled = (root: Element, action: string) => root.querySelector(`[data-action="${action}"]`)!.hasAttribute('disabled');

describe('the sign-in screen view', () => {
  it.each([
    ['checking', { status: 'checking' }, 'Vérification de la session…', null, true],
    ['redirecting', { status: 'redirecting', redirectUrl: 'https://id.invalid/a' }, 'Redirection vers Tarnek…', null, false],
    ['exchanging', { status: 'exchanging' }, 'Connexion en cours…', null, true],
    ['signed-out', { status: 'signed-out' }, null, null, false],
    ['error', { status: 'error', errorMessageKey: 'auth.error.generic' }, null, 'La connexion a échoué. Réessayez.', false],
    ['error', { status: 'error', errorMessageKey: 'auth.error.notConfigured' }, null, "Le compte unifié Tarnek n'est pas encore configuré sur ce poste.", false],
  ] as [string, GateModel, string | null, string | null, boolean][])('%s', (status, model, statusLine, alert, locked) => {
    const screen = parse(model);
    expect(screen.getAttribute('data-status')).toBe(status);
    expect(screen.querySelector('.auth-card')!.getAttribute('aria-busy')).toBe(statusLine ? 'true' : 'false');
    expect(text(screen, 'h1')).toBe('Connexion');
    expect(text(screen, '[data-role="auth-status"]')).toBe(statusLine);
    expect(text(screen, '[data-role="auth-error"]')).toBe(alert);
    expect([disabled(screen, 'auth.login'), disabled(screen, 'auth.register')]).toEqual([locked, locked]);
    expect(text(screen, '[data-action="auth.login"]')).toBe('Se connecter avec Tarnek');
    expect(text(screen, '[data-action="auth.register"]')).toBe('Créer un compte Tarnek');
  });

  it('signed in: the name as text (display name, else e-mail, else subject) and sign-out', () => {
    const hostile = '<img src=x onerror="alert(1)">';
    const screen = parse({ status: 'signed-in', identity: { subject: 's', displayName: hostile } });
    expect(text(screen, '.auth-session')).toBe(`Connecté en tant que ${hostile}`);
    expect(screen.querySelector('img')).toBeNull();
    expect(text(screen, '[data-action="auth.logout"]')).toBe('Se déconnecter');
    expect(text(parse({ status: 'signed-in', identity: { subject: 's', email: 'a@b.invalid' } }), 'strong')).toBe('a@b.invalid');
    expect(text(parse({ status: 'signed-in', identity: { subject: 's' } }), 'strong')).toBe('s');
  });

  it('reads its words from the dictionaries: French as without a choice, English once chosen', async () => {
    const locale = createAppLocaleStore();
    const models: GateModel[] = [{ status: 'checking' }, { status: 'error', errorMessageKey: 'auth.error.notConfigured' }, { status: 'signed-in', identity: { subject: 's' } }];
    for (const model of models) expect(authScreenView(model, locale.t).html).toBe(authScreenView(model).html);
    await locale.setLocale('en');
    const box = document.createElement('div');
    box.innerHTML = authScreenView({ status: 'error', errorMessageKey: 'auth.error.generic' }, locale.t).html;
    expect([text(box, 'h1'), text(box, '[data-role="auth-error"]'), text(box, '[data-action="auth.login"]')]).toEqual(['Sign in', 'Sign-in failed. Try again.', 'Sign in with Tarnek']);
    expect(box.textContent).not.toMatch(/auth\.|Connexion|Tarnek pour/);
  });
});

describe('the sign-in screen through the fake agent', () => {
  let agent: FakeAgent | undefined;
  let unmount: (() => void) | undefined;
  afterEach(async () => {
    unmount?.();
    document.body.replaceChildren();
    await agent?.stop();
    agent = undefined;
  });

  const settled = (gateStatus: () => string, wanted: string) =>
    new Promise<void>((done) => {
      const look = () => (gateStatus() === wanted ? done() : setTimeout(look, 5));
      look();
    });

  async function screen(methods: Record<string, unknown>) {
    agent = startFakeAgent({ page: { issuer: { etat: 'ok', emetteur: 'https://id.cabinet.invalid/' }, session: null }, methods });
    const setup = await prepareSignIn({ call: agent.call, pageOrigin: 'quillane://localhost', navigate: () => undefined });
    const container = document.createElement('div');
    document.body.append(container);
    unmount = mountAuthScreen(container, setup.gate!, setup.redirect!);
    const status = () => container.querySelector('[data-component="auth-screen"]')!.getAttribute('data-status')!;
    await settled(status, 'signed-out');
    return { container, status };
  }

  it('loads once, focuses login, signs in through the browser with the wait armed first', async () => {
    const authorizationUrl = 'https://id.cabinet.invalid/oauth2/auth?client_id=quillane-desktop&state=st-1';
    const { container, status } = await screen({
      tarnekBeginLogin: { result: { authorizationUrl, state: 'st-1', interne: true } },
      tarnekAwaitCallback: { delayMs: 20, result: { code: 'c-1', state: 'st-1' } },
      tarnekCompleteLogin: { result: { identity: { subject: 'u-7', displayName: 'Camille Durand' }, accessTokenRef: 'a', idTokenRef: 'i', expiresAt: Date.now() + 3_600_000 } },
    });
    expect(document.activeElement?.getAttribute('data-action')).toBe('auth.login');
    container.querySelector<HTMLButtonElement>('[data-action="auth.login"]')!.click();
    await settled(status, 'signed-in');
    expect(container.querySelector('strong')?.textContent).toBe('Camille Durand');

    const log = (await agent!.callLog()).map((c) => c.method);
    expect(log).toEqual(['tarnekInstallationIssuer', 'loadTarnekSession', 'tarnekBeginLogin', 'tarnekAwaitCallback', 'openExternalLink', 'tarnekCompleteLogin', 'saveTarnekSession']);
    const calls = await agent!.callLog();
    expect(calls[3]!.params).toMatchObject({
      redirectUri: 'http://127.0.0.1:7846/auth/callback',
      state: 'st-1',
      returnPage: { title: 'Retour à QUILLANE', dashboard: { url: 'https://id.cabinet.invalid/account' } },
    });
    expect(calls[4]!.params).toEqual({ url: authorizationUrl });
  });

  it('a failed loopback wait ends in the generic error with login focused again', async () => {
    const { container, status } = await screen({
      tarnekBeginLogin: { result: { authorizationUrl: 'https://id.cabinet.invalid/oauth2/auth?state=st-2' } },
      tarnekAwaitCallback: { error: { message: 'port 7846 occupé' } },
    });
    container.querySelector<HTMLButtonElement>('[data-action="auth.register"]')!.click();
    await settled(status, 'error');
    expect(container.querySelector('[data-role="auth-error"]')?.textContent).toBe('La connexion a échoué. Réessayez.');
    expect(document.activeElement?.getAttribute('data-action')).toBe('auth.login');
    const opened = (await agent!.callLog()).filter((c) => c.method === 'openExternalLink');
    expect(opened.map((c) => c.params['url'])).toEqual([
      `https://id.cabinet.invalid/self-service/registration/browser?return_to=${encodeURIComponent('https://id.cabinet.invalid/oauth2/auth?state=st-2')}`,
    ]);
  });

  it('a gate already settled by a return through the page address keeps its outcome', async () => {
    const setup = await prepareSignIn({
      call: undefined,
      pageOrigin: 'http://127.0.0.1:7846',
      navigate: () => undefined,
      returnTo: { href: 'http://127.0.0.1:7846/auth/callback?code=c&state=s', replace: () => undefined },
    });
    const container = document.createElement('div');
    document.body.append(container);
    unmount = mountAuthScreen(container, setup.gate!, setup.redirect!);
    await new Promise((r) => setTimeout(r, 0));
    expect(container.querySelector('[data-component="auth-screen"]')!.getAttribute('data-status')).toBe('error');
    expect(document.activeElement?.getAttribute('data-action')).toBe('auth.login');
  });

  it('the options from the live page: the history entry is replaced, the carry uses the tab storage', async () => {
    window.history.replaceState(null, '', '/auth/callback?code=c9&state=s9');
    const options = signInOptionsForPage(window, undefined);
    expect(options.pageOrigin).toBe(window.location.origin);
    options.returnTo!.replace('/auth/callback');
    expect(window.location.search).toBe('');
    options.carry!.keep({ authorizationUrl: 'https://id.invalid/a' });
    expect(window.sessionStorage.getItem('quillane.signin.pending')).not.toBeNull();
    expect(options.carry!.take()).toEqual({ authorizationUrl: 'https://id.invalid/a' });
  });
});
