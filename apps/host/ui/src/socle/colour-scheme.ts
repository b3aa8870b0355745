/** Calls back with true/false on every change of the dark colour-scheme preference (not at start). */
export function watchColourScheme(view: Window, callback: (dark: boolean) => void): () => void {
  if (typeof view.matchMedia !== 'function') return () => undefined;
  const query = view.matchMedia('(prefers-color-scheme: dark)');
  const onChange = (event: MediaQueryListEvent): void => callback(event.matches);
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}
