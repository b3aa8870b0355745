// For the WebKit test: a page that runs the sign-in gate without an agent, as a page served at the
// redirect address would, and exposes what the test drives. Bundled by the test; never shipped.
import { compiledSignInConfig } from '../agent/signin';
import { prepareSignIn, type SignInSetup } from './boot';
import { pendingCarry, type CarryStorage } from './carry';
import { mountAuthScreen } from './screen';

const items = new Map<string, string>();
const tab: CarryStorage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v), removeItem: (k) => void items.delete(k) };
const visited: string[] = [];
let unmount: (() => void) | undefined;
let setup: SignInSetup | undefined;

async function open(issuer: string, href: string): Promise<void> {
  unmount?.();
  setup = await prepareSignIn({
    call: undefined,
    pageOrigin: 'http://127.0.0.1:7846',
    navigate: (url) => void visited.push(url),
    compiled: compiledSignInConfig(issuer),
    carry: pendingCarry(tab),
    returnTo: { href, replace: () => undefined },
  });
  unmount = mountAuthScreen(document.getElementById('app')!, setup.gate!, setup.redirect!);
}

(window as unknown as { __signin: unknown }).__signin = { open, visited, status: () => setup?.gate?.getModel().status ?? null };
