import type { LocaleStore } from './locale-store';

/** Keeps the document element's `lang` on the current language. Answers the undo function. */
export function bindDocumentLang(store: LocaleStore, doc: Document): () => void {
  doc.documentElement.lang = store.getLocale();
  return store.subscribe((code) => {
    doc.documentElement.lang = code;
  });
}
