import { DEFAULT_LANGUAGE, isLanguageCode, normaliseLanguage, type LanguageCode } from './languages';
import { interpolate, lookup, plural, type Dictionary, type Params } from './translate';

// The current-language store: which language is current, which dictionaries are loaded, and who
// listens. It never touches the document (see document-lang.ts for the `lang` attribute).

/** Loads one language pack module; it must export an object named by the language code. */
export type PackLoader = () => Promise<unknown>;

export interface LocaleStore {
  getLocale(): LanguageCode;
  /** Switches language (a tag is normalised); a pack not yet loaded is loaded first. */
  setLocale(tag: string): Promise<void>;
  /** Called with the new code on every change; answers the unsubscribe function. */
  subscribe(listener: (code: LanguageCode) => void): () => void;
  /** The key's text in the current language, interpolated. */
  t(key: string, params?: Params): string;
  /** The plural variant for `count` in the current language. */
  plural(key: string, count: number, params?: Params): string;
  /** True when the language's dictionary is available (loading its pack once if needed). */
  load(code: LanguageCode): Promise<boolean>;
}

export interface LocaleStoreOptions {
  readonly fr: Dictionary;
  readonly en: Dictionary;
  readonly packs: Readonly<Partial<Record<LanguageCode, PackLoader>>>;
}

function packDictionary(module: unknown, code: string): Dictionary | null {
  if (typeof module !== 'object' || module === null) return null;
  const dict = (module as Record<string, unknown>)[code];
  if (typeof dict !== 'object' || dict === null || Array.isArray(dict)) return null;
  return dict as Dictionary;
}

export function createLocaleStore(options: LocaleStoreOptions): LocaleStore {
  const dictionaries = new Map<LanguageCode, Dictionary>([['fr', options.fr], ['en', options.en]]);
  const loading = new Map<LanguageCode, Promise<boolean>>();
  const listeners: Array<(code: LanguageCode) => void> = [];
  let current: LanguageCode = DEFAULT_LANGUAGE;
  let requested: LanguageCode = DEFAULT_LANGUAGE;

  const switchTo = (code: LanguageCode): void => {
    if (code === current) return;
    current = code;
    for (const listener of [...listeners]) {
      try {
        listener(code);
      } catch {
        // One failing subscriber does not stop the others.
      }
    }
  };

  const load = (code: LanguageCode): Promise<boolean> => {
    if (dictionaries.has(code)) return Promise.resolve(true);
    const pending = loading.get(code);
    if (pending) return pending;
    const loader = options.packs[code];
    if (!loader) return Promise.resolve(false);
    const job = (async () => {
      try {
        const dict = packDictionary(await loader(), code);
        if (dict) dictionaries.set(code, dict);
        return dict !== null;
      } catch {
        return false;
      } finally {
        loading.delete(code);
      }
    })();
    loading.set(code, job);
    return job;
  };

  return {
    getLocale: () => current,
    async setLocale(tag) {
      const code = isLanguageCode(tag) ? tag : normaliseLanguage(tag);
      requested = code;
      if (dictionaries.has(code)) {
        switchTo(code);
        return;
      }
      await load(code);
      // A later request wins; the pack stays loaded either way.
      if (requested === code) switchTo(code);
    },
    subscribe(listener) {
      listeners.push(listener);
      return () => {
        const at = listeners.indexOf(listener);
        if (at >= 0) listeners.splice(at, 1);
      };
    },
    t: (key, params) => interpolate(lookup(dictionaries, current, key), params),
    plural: (key, count, params) => plural(dictionaries, current, key, count, params),
    load,
  };
}
