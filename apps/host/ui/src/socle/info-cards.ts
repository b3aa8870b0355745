import { readStored, writeStored, type KeyValueStorage } from './storage';
import { warnOutsideApp } from './warn';

// Information cards (`details[data-ql-info-card][data-ql-info-key]`) remember being open or closed.

export function startInfoCards(root: Element, storage?: KeyValueStorage | null): () => void {
  warnOutsideApp(root);
  const seen = new WeakSet<Element>();
  const apply = (): void => {
    for (const card of root.querySelectorAll('details[data-ql-info-card][data-ql-info-key]')) {
      const key = `ql.info.${card.getAttribute('data-ql-info-key')}`;
      const stored = readStored(storage, key);
      if (stored === '1' && !card.hasAttribute('open')) card.setAttribute('open', '');
      if (stored === '0' && card.hasAttribute('open')) card.removeAttribute('open');
      if (!seen.has(card)) {
        seen.add(card);
        card.addEventListener('toggle', () => writeStored(storage, key, card.hasAttribute('open') ? '1' : '0'));
      }
    }
  };
  let pending = false;
  const observer = new MutationObserver(() => {
    if (pending) return;
    pending = true;
    queueMicrotask(() => {
      pending = false;
      apply();
    });
  });
  apply();
  observer.observe(root, { childList: true, subtree: true });
  return () => observer.disconnect();
}
