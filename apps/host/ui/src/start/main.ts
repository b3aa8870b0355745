// Start script of the entry page: a classic script that runs before the application bundle.
import { pageBridge } from './bridge';
import { start } from './start';

const bridge = pageBridge(window);
if (bridge) start(window, bridge);
