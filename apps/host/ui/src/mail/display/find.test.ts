import { describe, expect, it } from 'vitest';
import { highlightParts, textFromHtml } from './find';

describe('find highlighting', () => {
  it('finds ecole in École, across references and tags, splitting the mark at a tag', () => {
    const found = highlightParts([{ kind: 'html', source: '<p>L’&Eacute;cole <b>É</b>cole</p><style>ecole</style><!-- ecole -->' }], 'ecole', 0);
    expect(found.total).toBe(2);
    expect(found.parts[0]!.highlighted).toBe(
      '<p>L’<mark data-quillane-find="current" tabindex="-1">&Eacute;cole</mark> <b><mark data-quillane-find>É</mark></b><mark data-quillane-find>cole</mark></p><style>ecole</style><!-- ecole -->',
    );
  });

  it('folds ligatures, curly quotes and blanks, and never matches across blocks', () => {
    const found = highlightParts([{ kind: 'html', source: '<div>cœur   l’œil</div><div>a</div><div>b</div>' }], "coeur l'oeil", 0);
    expect(found.total).toBe(1);
    expect(highlightParts([{ kind: 'html', source: '<div>a</div><div>b</div>' }], 'a b', 0).total).toBe(0);
  });

  it('counts the parts together and wraps the current index both ways', () => {
    const parts = [{ kind: 'text' as const, source: 'un deux' }, { kind: 'text' as const, source: '> un\n> un' }];
    expect(highlightParts(parts, 'UN', 3)).toMatchObject({ total: 3, current: 0 });
    const back = highlightParts(parts, 'un', -1);
    expect(back.current).toBe(2);
    expect(back.parts.map((p) => [p.count, p.holdsCurrent])).toEqual([[1, false], [2, true]]);
    expect(back.parts[1]!.segments).toEqual([
      { text: '> ', mark: null }, { text: 'un', mark: 'match' }, { text: '\n> ', mark: null }, { text: 'un', mark: 'current' },
    ]);
  });

  it('reads a line feed in HTML as a blank, and derives the plain text of a body', () => {
    expect(highlightParts([{ kind: 'html', source: '<p>prise\nde sang</p>' }], 'prise de sang', 0).total).toBe(1);
    expect(textFromHtml('<html><head><title>t</title><style>p{}</style></head><body><p>Bonjour&nbsp;<b>Dr</b>\n  Martin,</p><div>Le r&eacute;sultat<br>est pr&ecirc;t.</div><!-- x --></body></html>'))
      .toBe('Bonjour Dr Martin,\n\nLe résultat\nest prêt.');
  });

  it('finds nothing for a blank query, and stops at a tag that cannot be read', () => {
    expect(highlightParts([{ kind: 'html', source: 'abc' }], '  ', 0)).toMatchObject({ total: 0, current: null });
    expect(highlightParts([{ kind: 'html', source: 'abc <b title="x' }], 'x', 0).total).toBe(0);
  });
});
