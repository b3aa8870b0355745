// The web view's background follows the theme's `--ql-bg`, sent only as "#rrggbb" and on change.

/** The colour as RGBA bytes when `value` is "#" and six hexadecimal digits, else null. */
export function backgroundRgba(value: string): [number, number, number, number] | null {
  const v = value.trim().toLowerCase();
  if (!/^#[0-9a-f]{6}$/.test(v)) return null;
  return [parseInt(v.slice(1, 3), 16), parseInt(v.slice(3, 5), 16), parseInt(v.slice(5, 7), 16), 255];
}

/** Answers the sender: it sends each new valid colour once; failures are ignored. */
export function backgroundSender(send: (rgba: [number, number, number, number]) => Promise<unknown>): (value: string) => boolean {
  let lastSent: string | null = null;
  return (value) => {
    const rgba = backgroundRgba(value);
    const key = value.trim().toLowerCase();
    if (!rgba || key === lastSent) return false;
    lastSent = key;
    try {
      void send(rgba).catch(() => undefined);
    } catch {
      // Ignored: the window keeps its colour.
    }
    return true;
  };
}
