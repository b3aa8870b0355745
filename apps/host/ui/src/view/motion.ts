/** True when motion is allowed: false when reduced motion is preferred or cannot be read. */
export function motionAllowed(view: Window | null): boolean {
  try {
    if (!view || typeof view.matchMedia !== 'function') return false;
    return !view.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}
