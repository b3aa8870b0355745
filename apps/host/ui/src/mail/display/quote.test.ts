import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import { foldQuotedHtml, foldedTextView, quotedStartInHtml, quotedStartInText } from './quote';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };

describe('quoted history', () => {
  it.each([
    ['reply container', '<p>Merci</p><div id="divRplyFwdMsg">De : A</div><p>old</p>', 12],
    ['quote running to the end', '<p>Oui</p><div class="gmail_quote">Le lundi<blockquote>x</blockquote></div>\n', 10],
    ['cite blockquote followed by text is not quoted history', '<blockquote type="cite">x</blockquote><p>Ma réponse</p>', null],
    ['unclosed quote', '<p>a</p><blockquote type="cite">x', 8],
    ['nothing', '<p>a</p>', null],
  ])('%s', (_name, body, start) => {
    expect(quotedStartInHtml(body)).toBe(start);
  });

  it('wraps the quoted part up to the closing body tag, open on request', () => {
    const folded = foldQuotedHtml(texts, '<body><p>a</p><div class="moz-cite-prefix">Le 3</div><blockquote type="cite">b</blockquote></body>', true);
    expect(folded).toBe('<body><p>a</p><details data-quillane-quote open><summary><span class="quillane-show">Afficher le texte cité</span><span class="quillane-hide">Masquer le texte cité</span></summary><div class="moz-cite-prefix">Le 3</div><blockquote type="cite">b</blockquote></details></body>');
  });

  it.each([
    ['attribution and "> " block', 'Bien reçu.\n\nLe 3 mars, Marie a écrit :\n> Bonjour\n>\n> Merci\n', 12],
    ['separator line first', 'Oui\n-----Message d’origine-----\nDe : x\n> y', 4],
    ['underscores', 'Oui\n' + '_'.repeat(24) + '\nDe : x', 4],
    ['a quote inside the text is not trailing', '> cité\nma réponse', null],
  ])('text: %s', (_name, text, start) => {
    expect(quotedStartInText(text)).toBe(start);
  });

  it('escapes both parts of a text body', () => {
    expect(foldedTextView(texts, '<a>', '> <b>', false).html).toBe('&lt;a&gt;<details data-role="quoted-history"><summary><span class="quillane-show">Afficher le texte cité</span><span class="quillane-hide">Masquer le texte cité</span></summary>&gt; &lt;b&gt;</details>');
  });
});
