// The application bundle's entry. For now it mounts an empty application root and tells the start
// script that the bundle has loaded.
import { signalBundleLoaded } from '../start/loaded';

const root = document.getElementById('app');
if (root) root.replaceChildren();
signalBundleLoaded(window);
