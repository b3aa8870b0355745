import { describe, expect, it } from 'vitest';
import { blockChoice, countLines, countText, findMatches, fontChoice, nextMargin, normaliseLinkUrl, sizeChoice, tableSize } from './rules';

describe('editor rules', () => {
  it.each([
    ['exemple.fr', 'https://exemple.fr'],
    ['  https://exemple.fr/a b ', 'https://exemple.fr/ab'],
    ['http://h', 'http://h'],
    ['jean@exemple.fr', 'mailto:jean@exemple.fr'],
    ['mailto:jean@exemple.fr', 'mailto:jean@exemple.fr'],
    ['localhost:8080/x', 'https://localhost:8080/x'],
    ['javascript:alert(1)', null],
    ['data:text/html,x', null],
    ['JaVaScRiPt:x', null],
    ['jean@exemple', 'https://jean@exemple'],
    ['', null],
  ])('link %s', (typed, url) => {
    expect(normaliseLinkUrl(typed)).toBe(url);
  });

  it.each([
    ['3', 3],
    ['20', 20],
    ['21', null],
    ['0', null],
    ['2.5', null],
    ['', null],
  ])('table size %s', (v, n) => {
    expect(tableSize(v)).toBe(n);
  });

  it('indents by 40 px up to 400 and outdents to nothing', () => {
    let m = 0;
    for (let i = 0; i < 11; i++) m = nextMargin(m, true);
    expect(m).toBe(400);
    expect(nextMargin(40, false)).toBe(0);
    expect(nextMargin(55, true)).toBe(80);
    expect(nextMargin(0, false)).toBe(0);
  });

  it.each([
    ['', '3'],
    ['1', '2'],
    ['3', '3'],
    ['4', '4'],
    ['5', '6'],
    ['7', '6'],
  ])('size %s shows %s', (v, c) => {
    expect(sizeChoice(v)).toBe(c);
  });

  it('reads fonts and blocks', () => {
    expect(fontChoice('"Times New Roman", serif')).toBe('times new roman, serif');
    expect(fontChoice('Comic Sans MS')).toBe('sans-serif');
    expect([blockChoice('H5'), blockChoice('PRE'), blockChoice('LI')]).toEqual(['h3', 'pre', 'div']);
  });

  it('finds literal matches, by case and whole word', () => {
    expect(findMatches('Bilan, bilans et BILAN.', 'bilan', false, false).map((m) => m.start)).toEqual([0, 7, 17]);
    expect(findMatches('Bilan, bilans et BILAN.', 'bilan', true, false).map((m) => m.start)).toEqual([7]);
    expect(findMatches('Bilan, bilans et BILAN.', 'bilan', false, true).map((m) => m.start)).toEqual([0, 17]);
    expect(findMatches('a.b(c)', '(c)', false, false)).toEqual([{ start: 3, end: 6 }]);
    expect(findMatches('aaa', 'aa', false, false)).toEqual([{ start: 0, end: 2 }]);
  });

  it('counts words and graphemes without line breaks', () => {
    expect(countText('Bonjour\n\n')).toEqual({ words: 1, characters: 7 });
    expect(countText("l'été 2027 🩺👍🏽")).toEqual({ words: 2, characters: 13 });
  });

  it('counts line by line as the whole text counts, segmenting only the lines that changed', () => {
    const cache = new Map<string, { words: number; characters: number }>();
    const texts = ["l'été 2027\r\nBonjour 🩺👍🏽\n\nfin.", "l'été 2027\r\nBonjour 🩺👍🏽 docteur\n\nfin.", 'a\nb\n', '\n\n', ''];
    for (const text of texts) expect(countLines(text, cache)).toEqual(countText(text));
    countLines('un deux\ntrois', cache);
    cache.set('un deux', { words: 99, characters: 0 });
    // The cached line is taken as it is; lines of earlier texts are not kept.
    expect(countLines('un deux\ntrois quatre', cache)).toEqual({ words: 101, characters: 12 });
    expect([...cache.keys()]).toEqual(['un deux', 'trois quatre']);
  });
});
