import { describe, expect, test } from 'vitest';
import { createCustomTag, encodeModifiedUtf7, isValidKeyword, keywordFromName, normalizeTags, readCustomTags, renameCustomTag, tagRefusalKey } from './index';
import fr from '../../i18n/parts/fr/mail';

const BUILT_IN_NAMES = ['Important', 'Travail', 'Personnel', 'À faire', 'Plus tard'];

describe('keywords', () => {
  test.each([
    ['$label1', true], ['$Label5', true], ['$label6', false], ['$Forwarded', false], ['urgent', true], ['a'.repeat(200), true],
    ['a'.repeat(201), false], ['', false], ['a b', false], ['(x)', false], ['x{', false], ['50%', false], ['x*', false], ['a\\b', false],
    ['a]', false], ['"q"', false], ['Junk', false], ['NonJunk', false], ['notjunk', false], ['é', false], ['a}b', true], ['&AOk-', true],
  ])('%s is valid: %s', (keyword, valid) => expect(isValidKeyword(keyword)).toBe(valid));

  test.each([
    ['Urgent client', [], 'urgent_client'],
    ['Réunion', [], 'r&AOk-union'],
    ['$Label1', [], '_label1'],
    ['R&D', [], 'r&-d'],
    ['Junk', [], 'junk_2'],
    ['urgent', ['URGENT'], 'urgent_2'],
    ['urgent', ['urgent', 'urgent_2'], 'urgent_3'],
    ['日本', [], '&ZeVnLA-'],
    ['a/b (c)', [], 'a_b__c_'],
  ] as const)('%s gives %s', (name, taken, keyword) => expect(keywordFromName(name, taken)).toBe(keyword));

  test('no free keyword among the 51 tries is null', () => {
    const taken = ['x', ...Array.from({ length: 50 }, (_, i) => `x_${i + 2}`)];
    expect(keywordFromName('x', taken)).toBeNull();
    expect(keywordFromName('a'.repeat(199), [])).toBe('a'.repeat(199));
    expect(keywordFromName('a'.repeat(201), [])).toBeNull();
  });

  test('modified UTF-7 of a surrogate pair', () => {
    expect(encodeModifiedUtf7('😀')).toBe('&2D3eAA-');
  });

  test("a row's tags: valid ones, built-in labels first in label order, each once", () => {
    expect(normalizeTags(['urgent', '$LABEL3', 'a b', 'Urgent', '$label1', 'junk', 7])).toEqual(['$label1', '$label3', 'urgent']);
  });
});

describe('custom tags', () => {
  test('read back normalised: invalid, "$" and duplicate keywords, bad names and colours dropped; at most 50', () => {
    const raw = [
      { keyword: 'a', name: ' A ', color: 'red' }, { keyword: 'A', name: 'B', color: 'red' }, { keyword: '$label1', name: 'C', color: 'red' },
      { keyword: 'b c', name: 'D', color: 'red' }, { keyword: 'd', name: '', color: 'red' }, { keyword: 'e', name: 'E', color: 'mauve' },
      ...Array.from({ length: 60 }, (_, i) => ({ keyword: `k${i}`, name: `K${i}`, color: 'blue' })),
    ];
    const tags = readCustomTags(raw);
    expect(tags[0]).toEqual({ keyword: 'a', name: 'A', color: 'red' });
    expect(tags).toHaveLength(50);
    expect(tags.every((t) => isValidKeyword(t.keyword) && !t.keyword.startsWith('$'))).toBe(true);
  });

  test('refusals: invalid, duplicate (also a built-in name), limit; renaming keeps the keyword', () => {
    const first = createCustomTag([], 'Urgent client', 'red', BUILT_IN_NAMES);
    expect(first).toMatchObject({ ok: true, tag: { keyword: 'urgent_client', name: 'Urgent client' } });
    const tags = first.ok ? first.tags : [];
    expect(createCustomTag(tags, 'urgent client', 'blue', BUILT_IN_NAMES)).toEqual({ ok: false, refusal: 'duplicate' });
    expect(createCustomTag(tags, 'travail', 'blue', BUILT_IN_NAMES)).toEqual({ ok: false, refusal: 'duplicate' });
    expect(createCustomTag(tags, '   ', 'blue', BUILT_IN_NAMES)).toEqual({ ok: false, refusal: 'invalid' });
    expect(createCustomTag(tags, 'x'.repeat(33), 'blue', BUILT_IN_NAMES)).toEqual({ ok: false, refusal: 'invalid' });
    expect(createCustomTag(tags, 'Nouveau', 'mauve', BUILT_IN_NAMES)).toEqual({ ok: false, refusal: 'invalid' });
    const fifty = Array.from({ length: 50 }, (_, i) => ({ keyword: `k${i}`, name: `K${i}`, color: 'blue' as const }));
    expect(createCustomTag(fifty, 'Un de plus', 'red', BUILT_IN_NAMES)).toEqual({ ok: false, refusal: 'limit' });
    const renamed = renameCustomTag(tags, 'URGENT_CLIENT', 'Client pressé', 'teal', BUILT_IN_NAMES);
    expect(renamed).toMatchObject({ ok: true, tag: { keyword: 'urgent_client', name: 'Client pressé', color: 'teal' } });
    expect(renameCustomTag(tags, 'urgent_client', 'Urgent client', 'red', BUILT_IN_NAMES).ok).toBe(true);
  });

  test('each refusal has its French text', () => {
    expect((['invalid', 'duplicate', 'limit'] as const).map((r) => (fr as Record<string, string>)[tagRefusalKey(r)])).toEqual([
      'Saisissez un nom de 1 à 32 caractères et choisissez une couleur.', 'Une étiquette porte déjà ce nom.', 'Nombre maximal d’étiquettes atteint (50).',
    ]);
  });
});
