// Rules of the sign-in screen: one card in the middle of the window. They use only tokens and
// stay inside the screen's component, so its generic class names reach nothing else.

export function signInSheet(): string {
  const s = '[data-component="auth-screen"]';
  return `
${s} {
  display: grid; place-items: center; min-block-size: calc(100vh - 6rem); padding: var(--ql-space-24);
  box-sizing: border-box; font-family: var(--ql-font-ui); color: var(--ql-text);
}
${s} .auth-card {
  display: flex; flex-direction: column; gap: var(--ql-space-12); inline-size: min(28rem, 100%); box-sizing: border-box;
  padding: var(--ql-space-32); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-lg);
  background: var(--ql-bg-card); box-shadow: var(--ql-shadow-glass);
}
${s} .auth-card[aria-busy="true"] { cursor: progress; }
${s} .auth-mark { align-self: center; font-size: var(--ql-fs-lg); font-weight: 700; letter-spacing: 0.18em; color: var(--ql-accent); }
${s} .auth-title { margin: 0; font-size: var(--ql-fs-xl); font-weight: 600; text-align: center; }
${s} .auth-subtitle, ${s} .auth-session { margin: 0; text-align: center; }
${s} .auth-subtitle, ${s} .auth-register-hint, ${s} .auth-register-notice, ${s} .auth-status { color: var(--ql-text-muted); }
${s} .auth-register-hint { margin: var(--ql-space-8) 0 0; font-size: var(--ql-fs-sm); }
${s} .auth-register-notice { margin: 0; font-size: var(--ql-fs-xs); }
${s} .auth-status { display: flex; align-items: center; justify-content: center; gap: var(--ql-space-8); margin: 0; }
${s} .auth-error {
  margin: 0; padding: var(--ql-space-8) var(--ql-space-12); border: 1px solid var(--ql-alert-border);
  border-radius: var(--ql-radius-sm); background: var(--ql-alert-bg); color: var(--ql-alert-text);
}
${s} .spinner {
  inline-size: 1em; block-size: 1em; box-sizing: border-box; border-radius: 50%;
  border: 2px solid var(--ql-surface-border); border-block-start-color: var(--ql-action); animation: ql-auth-spin 0.8s linear infinite;
}
${s} .btn {
  padding: var(--ql-space-8) var(--ql-space-16); border: 1px solid var(--ql-field-border); border-radius: var(--ql-radius-sm);
  background: var(--ql-control-fill); color: var(--ql-text); font: inherit; cursor: pointer;
}
${s} .btn:hover:not([disabled]) { background: var(--ql-hover); }
${s} .btn-primary, ${s} .btn-primary:hover:not([disabled]) { border-color: var(--ql-action); background: var(--ql-action); color: var(--ql-action-contrast); }
${s} .btn:focus-visible { outline: 2px solid var(--ql-focus-ring); outline-offset: 2px; }
${s} .btn[disabled] { opacity: 0.55; cursor: not-allowed; }
@keyframes ql-auth-spin { to { transform: rotate(360deg); } }
@media (prefers-reduced-motion: reduce) { ${s} .spinner { animation: none; } }
`;
}
