import { describe, expect, it } from 'vitest';
import { SIGN_IN_TEXTS_FR } from './texts';
import { signInFocusTarget, signInScreen } from './view';

const t = (k: keyof typeof SIGN_IN_TEXTS_FR) => SIGN_IN_TEXTS_FR[k];

describe('sign-in screen', () => {
  it('signed in: who, and the sign-out button; names are escaped', () => {
    const out = signInScreen({ status: 'signed-in', identity: { subject: 's', displayName: 'Dr <Martin> & "fils"' } }, t).html;
    expect(out).toContain('data-status="signed-in"');
    expect(out).toContain('Connecté en tant que <strong>Dr &lt;Martin&gt; &amp; &quot;fils&quot;</strong>');
    expect(out).toContain('data-action="auth.logout">Se déconnecter<');
    expect(signInScreen({ status: 'signed-in', identity: { subject: 'u-1' } }, t).html).toContain('<strong>u-1</strong>');
  });

  it.each([
    ['checking', 'Vérification de la session…', true],
    ['exchanging', 'Connexion en cours…', true],
    ['redirecting', 'Redirection vers Tarnek…', false],
  ] as const)('%s shows its status line; buttons disabled: %s', (status, text, disabled) => {
    const out = signInScreen({ status }, t).html;
    expect(out).toContain(`data-role="auth-status" role="status"><span class="auth-spinner" aria-hidden="true"></span>${text}</p>`);
    expect(out).toContain('aria-busy="true"');
    expect(out.includes('data-action="auth.login" disabled')).toBe(disabled);
    expect(signInFocusTarget({ status })).toBeNull();
  });

  it('error: the alert with its key, buttons enabled, focus on login', () => {
    const out = signInScreen({ status: 'error', errorMessageKey: 'auth.error.notConfigured' }, t).html;
    expect(out).toContain('data-role="auth-error" role="alert">Le compte unifié Tarnek n\'est pas encore configuré sur ce poste.</p>');
    expect(out).not.toContain('disabled');
    expect(out).not.toContain('aria-busy');
    expect(out).not.toContain('style=');
    expect(signInFocusTarget({ status: 'error' })).toBe('[data-action="auth.login"]:not([disabled])');
  });
});
