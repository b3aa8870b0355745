// Application sign-in as the boot sees it.
//
// - prepareSignIn(options): races the installation's issuer against 5 s and answers the
//   configuration in force and, with one, the gate and its redirect handler (agent or in-page).
//   Never rejects.
// - mountAuthScreen(container, gate, redirect): draws the gate and loads the session once.
// - followGate(setup, hooks, reload): signed out (confirm health), signed in (mount the frame with
//   the session summary), or unreachable agent (mount the frame without a session).
// - signInOptionsForPage(window, call): prepareSignIn's options from the live page.
// - createHealthConfirmation(invoke): `confirm_update_healthy` at most once per page.
// - takeReturnCallback(href, replace): the code and state carried back by the page address.
// - pendingCarry(tabStorage(window)): without an agent, the pending login across the trip to the
//   identity service (the tab's session storage, read once, ten minutes at most).
// - authScreenView(model, t): the screen as escaped markup.
// Main thread only (the page's one event loop).
export * from './texts';
export * from './screen-view';
export * from './redirect';
export * from './screen';
export * from './boot';
export * from './carry';
export * from './page';
