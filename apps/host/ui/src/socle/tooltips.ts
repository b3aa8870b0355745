// Tooltips for every element with `data-tooltip`: after a pause under the pointer, at once on
// keyboard focus; never more than one.

let counter = 0;

export function startTooltips(doc: Document, delayMs = 500): () => void {
  const view = doc.defaultView!;
  let tip: HTMLElement | null = null;
  let owner: Element | null = null;
  let showTimer: ReturnType<typeof setTimeout> | null = null;
  let watch: ReturnType<typeof setInterval> | null = null;

  const hide = (): void => {
    if (showTimer) clearTimeout(showTimer);
    showTimer = null;
    if (watch) clearInterval(watch);
    watch = null;
    if (tip && owner) {
      const ids = (owner.getAttribute('aria-describedby') ?? '').split(/\s+/).filter((id) => id && id !== tip!.id);
      if (ids.length) owner.setAttribute('aria-describedby', ids.join(' '));
      else owner.removeAttribute('aria-describedby');
    }
    tip?.remove();
    tip = null;
    owner = null;
  };

  const show = (target: Element): void => {
    if (owner === target && tip) return;
    hide();
    const text = target.getAttribute('data-tooltip');
    if (!text) return;
    counter += 1;
    tip = doc.createElement('div');
    tip.id = `ql-tooltip-${counter}`;
    tip.setAttribute('role', 'tooltip');
    tip.setAttribute('data-ql-tooltip', '');
    tip.textContent = text;
    doc.body.appendChild(tip);
    owner = target;
    const described = target.getAttribute('aria-describedby');
    target.setAttribute('aria-describedby', described ? `${described} ${tip.id}` : tip.id);
    const r = target.getBoundingClientRect();
    const t = tip.getBoundingClientRect();
    let top = r.top - 8 - t.height;
    let placement = 'top';
    if (top < 0) {
      top = Math.min(r.bottom + 8, view.innerHeight - 4 - t.height);
      placement = 'bottom';
    }
    const left = Math.max(4, Math.min(r.left + r.width / 2 - t.width / 2, view.innerWidth - 4 - t.width));
    tip.setAttribute('data-placement', placement);
    tip.style.left = `${left}px`;
    tip.style.top = `${top}px`;
    tip.style.setProperty('--ql-tooltip-arrow-x', `${r.left + r.width / 2 - left}px`);
    watch = setInterval(() => {
      if (!owner?.isConnected) hide();
    }, 250);
  };

  const targetOf = (event: Event): Element | null => (event.target instanceof Element ? event.target.closest('[data-tooltip]') : null);
  const onOver = (event: Event): void => {
    const target = targetOf(event);
    if (!target || target === owner) return;
    if (showTimer) clearTimeout(showTimer);
    showTimer = setTimeout(() => show(target), delayMs);
  };
  const onOut = (event: Event): void => {
    const related = (event as MouseEvent).relatedTarget;
    const from = targetOf(event);
    if (from && related instanceof Node && from.contains(related)) return;
    hide();
  };
  const onFocus = (event: Event): void => {
    const target = targetOf(event);
    if (target && target.matches(':focus-visible')) show(target);
  };
  const onKey = (event: Event): void => {
    if ((event as KeyboardEvent).key === 'Escape') hide();
  };
  const listeners: Array<[string, EventListener, boolean]> = [
    ['pointerover', onOver, false], ['pointerout', onOut, false], ['pointerdown', hide, true], ['focusin', onFocus, false],
    ['focusout', hide, false], ['scroll', hide, true], ['keydown', onKey, true],
  ];
  for (const [type, fn, capture] of listeners) doc.addEventListener(type, fn, capture);
  return () => {
    hide();
    for (const [type, fn, capture] of listeners) doc.removeEventListener(type, fn, capture);
  };
}
