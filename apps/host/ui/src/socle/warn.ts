// The kit's rules are scoped under #app; a component mounted elsewhere says so once.
const warned = new WeakSet<Element>();

export function warnOutsideApp(root: Element | Document): void {
  const element = root instanceof Document ? root.documentElement : root;
  if (warned.has(element) || element.closest('#app') || element.id === 'app' || root instanceof Document) return;
  warned.add(element);
  console.warn(`[socle] ${element.tagName.toLowerCase()} hors de #app : les règles du socle ne s'y appliquent pas.`);
}
