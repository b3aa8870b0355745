// The boot's options taken from the live page: its origin and address, navigation, the history
// entry replaced on return, and the tab's session storage for the in-page trip. Main thread only.
import type { AgentCall } from '../agent';
import type { SignInBootOptions } from './boot';
import { pendingCarry, tabStorage } from './carry';

export function signInOptionsForPage(w: Window, call: AgentCall | undefined): SignInBootOptions {
  return {
    call,
    pageOrigin: w.location.origin,
    navigate: (url) => w.location.assign(url),
    carry: pendingCarry(tabStorage(w)),
    returnTo: { href: w.location.href, replace: (path) => w.history.replaceState(w.history.state, '', path) },
  };
}
