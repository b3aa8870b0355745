// Web links of the page meant for a new window (`target="_blank"`) open in the system browser
// through the agent; anything but http(s) is left to the page's own rules.

const WEB = /^https?:\/\//i;

/** Takes over such clicks under `root`; answers the stop. */
export function startWebLinks(root: Document | Element, open: (url: string) => Promise<unknown>): () => void {
  const onClick = (event: Event): void => {
    const target = event.target as Element | null;
    const link = target && typeof target.closest === 'function' ? target.closest('a[href][target="_blank"]') : null;
    const href = link?.getAttribute('href') ?? '';
    if (!link || !WEB.test(href)) return;
    event.preventDefault();
    void open(href).catch(() => undefined);
  };
  root.addEventListener('click', onClick);
  return () => root.removeEventListener('click', onClick);
}
