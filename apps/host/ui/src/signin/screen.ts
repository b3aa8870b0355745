// The sign-in gate's screen in a container: draws the model on every change, routes the
// screen's buttons to the gate, hands a redirect address on once per "redirecting" model, keeps
// the focus on the login button when signed out or failed, and loads the session once after the
// first drawing unless the gate has already settled. Main thread only.
import { installActionTable } from '../actions';
import type { SignInGate } from '../agent/signin';
import { createViewHost } from '../view';
import type { RedirectHandler } from './redirect';
import { authScreenView } from './screen-view';
import { frenchSignInTexts, type SignInTranslate } from './texts';

export interface AuthScreenOptions {
  /** The screen's texts; French until the user chooses. */
  t?: SignInTranslate;
  /** Told of an action that failed without the gate noticing (the gate already shows errors). */
  onFailure?: (name: string, error: string) => void;
}

/** Mounts the screen; answers the function that removes it (the container is left as drawn). */
export function mountAuthScreen(container: Element, gate: SignInGate, redirect: RedirectHandler, options: AuthScreenOptions = {}): () => void {
  const t = options.t ?? frenchSignInTexts;
  const host = createViewHost(container);
  let handed: object | null = null;
  let live = true;

  const draw = (): void => {
    if (!live) return;
    const model = gate.getModel();
    host.render(authScreenView(model, t));
    if (model.status === 'signed-out' || model.status === 'error') {
      const button = container.querySelector<HTMLButtonElement>('[data-action="auth.login"]:not([disabled])');
      button?.focus();
    }
    if (model.status === 'redirecting' && model.redirectUrl && handed !== model) {
      handed = model;
      void redirect(model.redirectUrl);
    }
  };

  const unsubscribe = gate.subscribe(draw);
  const uninstall = installActionTable(
    container,
    {
      'auth.login': () => gate.actions['auth.login'](),
      'auth.register': () => gate.actions['auth.register'](),
      'auth.logout': () => gate.actions['auth.logout'](),
    },
    options.onFailure,
  );
  draw();
  // A gate that has already settled (a return through the page address) keeps its outcome.
  if (gate.getModel().status === 'checking') void gate.load();

  return () => {
    live = false;
    unsubscribe();
    uninstall();
    host.dispose();
  };
}
