// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import { safeBody, frameBody, remoteContentAllowed, withRemoteContentSender } from './body';
import { extractFromHtml } from './extract';
import { bodyFramePolicy, bodyFrameView, isDarkBody } from './frame';
import { lookalikeDomain } from './sender';
import { leavingDialogView, linkPanelView, protectionPanelView, senderWarningsView } from './views';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
const mount = (markup: string): HTMLElement => {
  const root = document.createElement('div');
  root.innerHTML = markup;
  return root;
};
const buttons = (root: HTMLElement): string[] => [...root.querySelectorAll('button')].map((b) => b.textContent ?? '');

describe('body frame', () => {
  it('runs no script, puts its policy first, and limits remote sources to what was allowed', () => {
    const root = mount(bodyFrameView(texts, { body: '<p>x</p>', remoteContentAllowed: false, dark: true, linksClickable: true, scrollY: 12_000_000.4 }).html);
    const frame = root.querySelector('iframe')!;
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin');
    expect(frame.getAttribute('title')).toBe('Corps du message');
    expect(frame.getAttribute('data-scroll-y')).toBe('9999999');
    expect(frame.hasAttribute('data-links-clickable') && frame.hasAttribute('data-dark-body')).toBe(true);
    const doc = frame.getAttribute('srcdoc')!;
    expect(doc.startsWith(`<!doctype html><html><head><meta http-equiv="Content-Security-Policy" content="${bodyFramePolicy(false)}">`)).toBe(true);
    expect(bodyFramePolicy(false)).toBe("default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:; media-src data:");
    expect(bodyFramePolicy(true)).toBe("default-src 'none'; style-src 'unsafe-inline' https: http:; img-src data: https: http:; font-src data: https: http:; media-src data: https: http:");
    expect(doc).toContain('invert(0.92) hue-rotate(180deg)');
  });

  it.each([
    [{ theme: 'dark', systemDark: false, darkMessageBodies: undefined, lightBackground: false }, true],
    [{ theme: 'system', systemDark: true, darkMessageBodies: true, lightBackground: false }, true],
    [{ theme: 'dark', systemDark: true, darkMessageBodies: false, lightBackground: false }, false],
    [{ theme: 'dark', systemDark: true, darkMessageBodies: true, lightBackground: true }, false],
    [{ theme: 'light', systemDark: true, darkMessageBodies: true, lightBackground: false }, false],
  ])('dark body %j → %s', (input, dark) => {
    expect(isDarkBody(input)).toBe(dark);
  });

  it('prepares a body: blocked, folded, found and marked', () => {
    const safe = safeBody('<p>Voir <a href="https://a.test/?utm_source=x">le site</a> <img src="https://a.test/i.png"></p><blockquote type="cite">École</blockquote>', false);
    expect(safe.blockedRemoteContentCount).toBe(1);
    const framed = frameBody(texts, safe.safeHtml, { linksClickable: false, find: { query: 'ecole', current: 0 } });
    expect(framed.find?.total).toBe(1);
    expect(framed.body).toContain('<details data-quillane-quote open>');
    expect(framed.body).toContain('<a  data-quillane-link title="https://a.test/">le site</a>');
    expect(framed.body).toContain('<mark data-quillane-find="current" tabindex="-1">École</mark>');
  });

  it('decides remote content by setting and sender, and keeps the last 500 senders', () => {
    const base = { pagePermits: true, blockRemoteContent: true, remoteContentSenders: ['lettre@cabinet.test'] };
    expect(remoteContentAllowed({ ...base, sender: 'Cabinet <Lettre@Cabinet.test>' })).toBe(true);
    expect(remoteContentAllowed({ ...base, sender: '"<lettre@cabinet.test>" <x@evil.test>' })).toBe(false);
    expect(remoteContentAllowed({ ...base, blockRemoteContent: false, sender: 'x@evil.test' })).toBe(true);
    expect(remoteContentAllowed({ ...base, pagePermits: false, blockRemoteContent: false, sender: 'x@evil.test' })).toBe(false);
    const full = Array.from({ length: 500 }, (_, i) => `s${i}@a.test`);
    const added = withRemoteContentSender(full, 'Nouveau <N@B.test>');
    expect(added).toHaveLength(500);
    expect(added[499]).toBe('n@b.test');
    expect(withRemoteContentSender(added, 'n@b.test')).toEqual(added);
  });
});

describe('safety views', () => {
  const { links, emailLinks } = extractFromHtml('<a href="https://evil.test/">banque.test</a><a href="https://u@evil.test/">c</a><a href="mailto:x@evil.test">chef@banque.test</a>');

  it('lists links with their warnings, refuses credentials, counts the risky ones', () => {
    const root = mount(linkPanelView(texts, { messageId: 'm1', links, emailLinks, clickable: false, pending: { index: 0, status: 'confirm' } }).html);
    expect(root.querySelector('[data-component="message-links"]')!.getAttribute('aria-label')).toBe('Liens du message');
    expect(root.textContent).toContain('Un clic dans le message n’ouvre aucun lien');
    expect(root.querySelector('[data-role="links-risky"]')!.textContent).toBe('Liens suspects : 3');
    expect(root.querySelector('[data-role="link-deceptive"]')!.textContent).toBe('Lien trompeur : le texte affiche banque.test mais le lien mène à evil.test.');
    expect(root.querySelector('[data-role="link-confirm"]')!.textContent).toContain('Ouvrir evil.test dans le navigateur ?');
    expect(root.querySelector('[data-role="link-credentials"]')!.textContent).toBe('Adresse piégée : le vrai domaine est evil.test. Ouverture bloquée.');
    expect(root.querySelectorAll('[data-action="message.link.open"]')).toHaveLength(1);
    const write = root.querySelector('[data-action="message.email.write"]')!;
    expect(write.getAttribute('data-link-index')).toBe('2');
    expect(root.querySelector('[data-role="link-deceptive-address"]')!.textContent).toBe('Adresse trompeuse : le texte affiche chef@banque.test mais le message partirait à x@evil.test.');
  });

  it('asks before leaving, with the stay button focused first', () => {
    const root = mount(leavingDialogView(texts, 'm1', links[0]!, 0).html);
    const dialog = root.querySelector('[role="alertdialog"]')!;
    expect(dialog.getAttribute('data-role')).toBe('message-link-leaving');
    expect(dialog.querySelector('h2')!.textContent).toBe('Attention, vous quittez QUILLANE.');
    expect(buttons(root)).toEqual(['Rester ici', 'Ouvrir le lien']);
    expect(root.querySelector('[data-autofocus]')!.textContent).toBe('Rester ici');
    expect(dialog.textContent).toContain('https://evil.test/');
  });

  it('sums up the protection and opens its details', () => {
    const model = { messageId: 'm1', firstContactTip: null, trackers: ['pix.test'], blockedRemoteContentCount: 3, remoteContentAllowed: false, canRememberSender: true, open: false };
    const closed = mount(protectionPanelView(texts, model).html);
    expect(closed.querySelector('.message-protection-summary')!.textContent).toBe('1 pisteur bloqué · Images masquées');
    expect(buttons(closed)).toEqual(['Afficher les images', 'Détails de la protection']);
    const open = mount(protectionPanelView(texts, { ...model, open: true }).html);
    expect(open.querySelector('[data-role="trackers-blocked"]')!.textContent).toContain('Pisteurs d’ouverture bloqués : pix.test.');
    expect(buttons(open)).toEqual(['Afficher les images', 'Détails de la protection', 'Afficher quand même', 'Toujours pour cet expéditeur']);
    expect(protectionPanelView(texts, { ...model, trackers: [], remoteContentAllowed: true }).html).toBe('');
  });

  it('shows the sender warnings with the server in bold and the odd characters marked', () => {
    const root = mount(senderWarningsView(texts, {
      unverifiedSender: { server: 'mx.<b>.test', method: 'dmarc' }, misleadingName: null, lookalikeDomain: lookalikeDomain('a@pаypal.com'), divertedReplyTo: null, serverSpam: true,
    }).html);
    expect(root.querySelector('[data-role="unverified-sender"] strong')!.textContent).toBe('mx.<b>.test');
    expect(root.querySelector('[data-role="unverified-sender"]')!.textContent).toContain('DMARC');
    expect(root.querySelector('.message-lookalike-char')!.textContent).toBe('а');
    expect(root.querySelector('[data-role="server-spam"]')).not.toBeNull();
  });
});

describe('text body', () => {
  it('escapes the text, folds the quoted part and opens it for a match inside', async () => {
    const { textBody } = await import('./body');
    const text = 'Merci <b>Marie</b>.\n\nLe 3 mars, Marie a écrit :\n> Voici l’École\n';
    const closed = mount(textBody(texts, text).view.html);
    expect(closed.querySelector('pre[data-role="message-text-body"]')!.firstChild!.textContent).toBe('Merci <b>Marie</b>.\n\n');
    expect(closed.querySelector('details[data-role="quoted-history"]')!.hasAttribute('open')).toBe(false);
    const found = textBody(texts, text, { query: 'ecole', current: 0 });
    expect(found.find?.total).toBe(1);
    const open = mount(found.view.html);
    expect(open.querySelector('details[data-role="quoted-history"]')!.hasAttribute('open')).toBe(true);
    expect(open.querySelector('mark[data-quillane-find="current"]')!.textContent).toBe('École');
  });
});

describe('reading pane fields', () => {
  it('builds the body fields from HTML, or from text alone', async () => {
    const { bodyModel, linksClickable, senderWarnings } = await import('./body');
    const html = bodyModel({ html: '<p>Voir <a href="https://evil.test/?utm_source=x">banque.test</a></p><img src="https://t.test/p.gif" width="1" height="1">', text: '', remoteContentAllowed: false });
    expect(html).toMatchObject({ hasHtml: true, text: 'Voir banque.test', blockedRemoteContentCount: 1, trackers: ['t.test'], remoteContentAllowed: false });
    expect(html.links.map((l) => [l.url, l.shownHost])).toEqual([['https://evil.test/', 'banque.test']]);
    const text = bodyModel({ html: null, text: 'Écrire à chef@banque.test ou https://a.test/x.', remoteContentAllowed: false });
    expect(text).toMatchObject({ hasHtml: false, safeHtml: '', blockedRemoteContentCount: 0 });
    expect([text.links.map((l) => l.url), text.emailLinks.map((l) => l.address)]).toEqual([['https://a.test/x'], ['chef@banque.test']]);
    expect([linksClickable(undefined, true), linksClickable(true, false), linksClickable(false, true)]).toEqual([true, false, false]);
    expect(senderWarnings({ from: '"chef@banque.fr" <x@evil.test>', replyTo: ['y@other.test'], hasHeaderSignals: false, authentication: { server: 'mx', results: { dmarc: 'fail' } }, serverSpam: undefined }))
      .toEqual({ unverifiedSender: { server: 'mx', method: 'dmarc' }, misleadingName: 'chef@banque.fr', lookalikeDomain: null, divertedReplyTo: 'y@other.test', serverSpam: false });
  });
});
