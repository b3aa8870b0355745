import type { Announcer } from '../socle';
import { microtaskBatch } from './batch';

// Status and alert regions inside #app are announced through the kit's announcer (their own live
// behaviour is turned off), once per new text; the first pass only records.

function visibleText(el: Element): string {
  let out = '';
  const walk = (node: Node): void => {
    if (node.nodeType === 3) {
      out += node.nodeValue ?? '';
      return;
    }
    if (!(node instanceof Element)) return;
    if (node.hasAttribute('hidden') || node.getAttribute('aria-hidden') === 'true' || node.getAttribute('aria-busy') === 'true') return;
    if (node.matches('input, select, textarea, button, option')) return;
    for (const child of node.childNodes) walk(child);
  };
  walk(el);
  return out.replace(/\s+/g, ' ').trim();
}

export function startLiveAnnouncements(app: Element, announcer: Announcer): () => void {
  let previous: Set<string> | null = null;
  const pass = (): void => {
    const now = new Set<string>();
    const fresh = { assertive: [] as string[], polite: [] as string[] };
    for (const el of app.querySelectorAll('[role="status"], [role="alert"]')) {
      if (el.getAttribute('aria-live') !== 'off') el.setAttribute('aria-live', 'off');
      const text = visibleText(el);
      if (!text) continue;
      const role = el.getAttribute('role') === 'alert' ? 'assertive' : 'polite';
      now.add(`${role}\u0000${text}`);
      if (previous && !previous.has(`${role}\u0000${text}`)) fresh[role].push(text);
    }
    previous = now;
    if (fresh.assertive.length) announcer.announce(fresh.assertive.join(' '), 'assertive');
    if (fresh.polite.length) announcer.announce(fresh.polite.join(' '), 'polite');
  };
  const observer = new MutationObserver(microtaskBatch(pass));
  pass();
  observer.observe(app, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['hidden', 'aria-hidden', 'aria-busy'] });
  return () => observer.disconnect();
}
