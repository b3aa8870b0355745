import { describe, expect, it } from 'vitest';
import { checkDictionaries, packFromModule } from './check';
import { createLocaleStore, type PackLoader } from './locale-store';
import { LANGUAGES, normaliseLanguage, type LanguageCode } from './languages';
import { PACK_LOADERS } from './pack-loaders';
import { en } from './packs/en';
import { fr } from './packs/fr';
import { interpolate, tableText } from './translate';

const FR = { 'a.only': 'seulement fr', 'a.both': 'les deux', 'a.running': '{count} en cours', 'a.n.one': '{count} message', 'a.n.other': '{count} messages' };
const EN = { 'a.both': 'both', 'a.running': '{count} running', 'a.n.one': '{count} message', 'a.n.other': '{count} messages' };

function storeWith(packs: Partial<Record<LanguageCode, PackLoader>>) {
  return createLocaleStore({ fr: FR, en: EN, packs });
}

describe('languages', () => {
  it.each([['de-AT', 'de'], ['de_DE', 'de'], ['PL', 'pl'], ['zh-CN', 'fr'], ['', 'fr']])('%s → %s', (tag, code) => {
    expect(normaliseLanguage(tag)).toBe(code);
  });
  it('lists 25 languages', () => expect(new Set(LANGUAGES.map((l) => l.code)).size).toBe(25));
});

describe('lookup and plurals', () => {
  it('falls back to English, then French, then the key', async () => {
    const store = storeWith({ de: async () => ({ de: { 'a.both': 'beide' } }) });
    await store.setLocale('de');
    expect([store.t('a.both'), store.t('a.running', { count: 2 }), store.t('a.only'), store.t('a.none')]).toEqual(['beide', '2 running', 'seulement fr', 'a.none']);
  });

  it('looks add-on tables up by subtag, then English, then French', () => {
    const table = { fr: { a: 'Facture {n}', b: 'seulement fr' }, en: { a: 'Invoice {n}' }, de: { a: 'Rechnung {n}' } };
    expect([tableText(table, 'de-AT', 'a', { n: 2 }), tableText(table, 'pl', 'a', { n: 3 }), tableText(table, 'de', 'b'), tableText(table, 'de', 'z')])
      .toEqual(['Rechnung 2', 'Invoice 3', 'seulement fr', 'z']);
  });

  it('keeps a placeholder that has no value', () => {
    expect(interpolate('{count} en cours')).toBe('{count} en cours');
    expect(interpolate('{a}{b}', { a: 1 })).toBe('1{b}');
  });

  it('selects the French plural and formats the count with French grouping', () => {
    const store = storeWith({});
    expect(store.plural('a.n', 1)).toBe('1 message');
    expect(store.plural('a.n', 2)).toBe('2 messages');
    expect(store.plural('a.n', 1234)).toBe('1\u202f234 messages');
    expect(store.plural('a.running', 3)).toBe('3 en cours');
  });

  it('uses the language plural rules of a pack (Polish few and many)', async () => {
    const store = storeWith({ pl: async () => ({ pl: { 'a.n.one': '{count} wiadomość', 'a.n.few': '{count} wiadomości', 'a.n.many': '{count} wiadomości!', 'a.n.other': '{count} w.' } }) });
    await store.setLocale('pl');
    expect([1, 3, 5, 1.5].map((n) => store.plural('a.n', n))).toEqual(['1 wiadomość', '3 wiadomości', '5 wiadomości!', '1,5 w.']);
  });
});

describe('locale store', () => {
  it('fetches a pack once for two quick requests, and the last request wins', async () => {
    let fetches = 0;
    let release!: () => void;
    const gate = new Promise<void>((r) => { release = r; });
    const store = storeWith({
      pl: async () => { fetches += 1; await gate; return { pl: {} }; },
      it: async () => ({ it: {} }),
    });
    const seen: string[] = [];
    store.subscribe((c) => seen.push(c));
    const a = store.setLocale('pl');
    const b = store.setLocale('pl');
    const c = store.setLocale('it');
    await c;
    release();
    await Promise.all([a, b]);
    expect(fetches).toBe(1);
    expect(store.getLocale()).toBe('it');
    expect(seen).toEqual(['it']);
    expect(await store.load('pl')).toBe(true);
  });

  it('switches to a language whose pack failed, showing the fallback texts', async () => {
    const store = storeWith({ da: async () => { throw new Error('absent'); } });
    expect(await store.load('da')).toBe(false);
    await store.setLocale('da');
    expect(store.getLocale()).toBe('da');
    expect(store.t('a.both')).toBe('both');
    expect(await store.load('lv')).toBe(false);
  });
});

describe('dictionaries', () => {
  it('all packs parse and pass the checker', async () => {
    const all = new Map<LanguageCode, Record<string, string>>([['fr', fr], ['en', en]]);
    const problems: string[] = [];
    for (const [code, load] of Object.entries(PACK_LOADERS)) {
      const pack = packFromModule(code, await load!());
      if (typeof pack === 'string') problems.push(pack);
      else all.set(code as LanguageCode, pack);
    }
    expect(all.size).toBe(25);
    expect([...problems, ...checkDictionaries(fr, all)]).toEqual([]);
  });

  it('reports missing keys, changed placeholders, wrong plural forms and bad packs', () => {
    const dicts = new Map<LanguageCode, Record<string, string>>([
      ['en', { 'a.both': 'both', 'a.running': '{n} running', 'a.n.one': '{count}', 'a.n.other': '{count}', 'a.extra': 'x' }],
      ['pl', { 'a.n.one': '{count}', 'a.n.other': '{count}' }],
    ]);
    expect(checkDictionaries(FR, dicts)).toEqual([
      'en: clé manquante « a.only »',
      'fr: clé manquante « a.extra »',
      'en: paramètres de « a.running » différents du français',
      'en: clé inconnue du français « a.extra »',
      'pl: formes du pluriel « a.n » : one, other au lieu de few,many,one,other',
    ]);
    expect(packFromModule('de', { default: {} })).toBe("de: le module n'exporte pas d'objet « de »");
    expect(packFromModule('de', { de: { k: 3 } })).toBe("de: la valeur de « k » n'est pas un texte");
  });
});
