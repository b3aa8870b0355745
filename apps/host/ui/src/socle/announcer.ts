// Two live regions for assistive technology; the same text can be announced twice in a row.

export type Politeness = 'polite' | 'assertive';

export interface Announcer {
  announce(text: string, politeness?: Politeness): void;
}

export function createAnnouncer(doc: Document): Announcer {
  const make = (politeness: Politeness): HTMLElement => {
    const el = doc.createElement('div');
    el.setAttribute('aria-live', politeness);
    el.setAttribute('aria-atomic', 'true');
    el.setAttribute('data-ql-announcer', politeness);
    doc.body.appendChild(el);
    return el;
  };
  const regions: Record<Politeness, HTMLElement> = { polite: make('polite'), assertive: make('assertive') };
  return {
    announce(text, politeness = 'polite') {
      const region = regions[politeness];
      region.textContent = '';
      queueMicrotask(() => {
        region.textContent = text;
      });
    },
  };
}
