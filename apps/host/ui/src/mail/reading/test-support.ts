// What the reading pane's tests share: the French texts, markup mounted in a detached element,
// and an element reference answering given attributes.
import { createAppLocaleStore } from '../../i18n';
import type { ElementRef } from '../../core/contract';

const locale = createAppLocaleStore();
export const texts = { locale: 'fr', t: locale.t, plural: locale.plural };

export const mount = (markup: string): HTMLElement => {
  const root = document.createElement('div');
  root.innerHTML = markup;
  return root;
};

export const el = (attrs: Record<string, string>): ElementRef => ({
  getAttribute: (n) => attrs[n] ?? null,
  closest: () => null,
  getFormFieldValue: () => undefined,
  toggleAttribute: () => false,
});
