// Which desktop the page runs on, from what the browser tells.

export type Platform = 'macos' | 'windows' | 'linux' | 'unknown';

export function detectPlatform(nav: { userAgentData?: { platform?: string }; platform?: string; userAgent?: string }): Platform {
  const text = `${nav.userAgentData?.platform ?? ''}${nav.platform ?? ''}${nav.userAgent ?? ''}`.toLowerCase();
  if (/mac|darwin|iphone|ipad/.test(text)) return 'macos';
  if (text.includes('win')) return 'windows';
  if (/linux|x11|cros|ubuntu|fedora/.test(text)) return 'linux';
  return 'unknown';
}

/** Marks the document element with `data-ql-os`. */
export function markPlatform(doc: Document): Platform {
  const platform = detectPlatform(doc.defaultView?.navigator as Parameters<typeof detectPlatform>[0] ?? {});
  doc.documentElement.setAttribute('data-ql-os', platform);
  return platform;
}
