// The application bundle's entry: boots the page once the document has loaded, then tells the
// start script that the bundle has loaded and mounted.
import { signalBundleLoaded } from '../start/loaded';
import { boot } from './boot';

export { STARTUP_BACKGROUND_SYNC_DELAY_MS } from './constants';

function start(): void {
  void boot(window)
    .catch(() => null)
    .finally(() => signalBundleLoaded(window));
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
else start();
