// How the application bundle tells the start script that it has loaded and mounted. The start
// script confirms a healthy launch only after this signal: a bundle that fails to load must leave
// the launch unconfirmed, so that the updater can roll back.

export const BUNDLE_LOADED_EVENT = 'quillane:bundle-loaded';
export const BUNDLE_LOADED_FLAG = '__quillaneBundleLoaded';

export function signalBundleLoaded(w: Window): void {
  (w as unknown as Record<string, unknown>)[BUNDLE_LOADED_FLAG] = true;
  w.dispatchEvent(new Event(BUNDLE_LOADED_EVENT));
}

export function bundleLoaded(w: Window): boolean {
  return (w as unknown as Record<string, unknown>)[BUNDLE_LOADED_FLAG] === true;
}
