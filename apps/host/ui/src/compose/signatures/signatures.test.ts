// @vitest-environment happy-dom
// Signatures in the bodies: placed at the start, switched by the select, carried over to another
// account, and the HTML keeping rule.
import { describe, expect, it } from 'vitest';
import { buildReply, newMessage } from '../build';
import type { ComposeAccount, ComposeFields } from '../fields';
import { blocksOf, defaultSignature, keptSignatureHtml, signatureSetOf, switchAccountSignature, switchSignature, type SignatureSet } from './model';

const identity = {
  signature: 'Dr Martin\nCabinet',
  signatures: [
    { id: 'signature-1', name: 'Courte', text: 'DM' },
    { id: 'shared-2', name: 'Maison', text: 'MSP des Tilleuls', html: '<p>MSP <b>des Tilleuls</b></p>' },
  ],
  replySignature: 'signature-1',
};
const set = signatureSetOf(identity);
const account = (signatures: SignatureSet, id = 'a'): ComposeAccount => ({ id, email: `${id}@cabinet.invalid`, displayName: id, aliases: [], autoCc: [], autoBcc: [], signatures });
const t = (key: string, p?: Readonly<Record<string, string | number>>): string => (key === 'compose.quote.wroteOn' ? `Le ${p?.['date']}, ${p?.['from']} a écrit :` : key);
const source = { id: 'm1', subject: 'Bilan', from: 'paul@ext.invalid', to: ['a@cabinet.invalid'], date: '2027-01-05T09:30:00Z', text: 'Texte cité\n--\nDM', html: '<p>Texte cité</p><p>--<br>DM</p>' };
const reply = (s: SignatureSet): ComposeFields => buildReply(source as never, account(s), t, 'fr');

describe('signature defaults and blocks', () => {
  it.each([
    [{ ...identity }, 'new', 'main'],
    [{ ...identity }, 'reply', 'signature-1'],
    [{ ...identity, replySignature: 'signature-9' }, 'forward', 'main'],
    [{ ...identity, newMessageSignature: 'none' }, 'new', 'none'],
    [{ signatures: identity.signatures, newMessageSignature: 'main' }, 'new', 'none'],
    [{ signature: '   ', signatures: [{ id: 'signature-3', name: '', text: ' ' }] }, 'reply', 'none'],
  ] as const)('%j in mode %s uses %s', (id, mode, expected) => expect(defaultSignature(signatureSetOf(id), mode)).toBe(expected));

  it('keeps HTML only when it holds more than line breaks and paragraphs; images stay data URLs', () => {
    const png = 'data:image/png;base64,iVBORw0KGgo=';
    expect(keptSignatureHtml(`<img src="${png}">`)).toBe(`<img src="${png}">`);
    expect(keptSignatureHtml('<p>Dr Martin<br>Cabinet</p><div>Tel</div>')).toBeUndefined();
    expect(keptSignatureHtml('<p>Dr <a href="https://cabinet.invalid">site</a></p>')).toContain('<a href="https://cabinet.invalid">');
    expect(keptSignatureHtml('<img src="https://tracker.invalid/x.png"><p>x</p>')).toBeUndefined();
    expect(blocksOf({ id: 'x', name: '', text: 'a < b\nc' })).toEqual({ plain: '\n\n--\na < b\nc', rich: '<br><br>--<br>a &lt; b<br>c' });
  });
});

describe('signatures in the bodies', () => {
  const fresh = newMessage(account(set));
  const replied = reply(set);

  it.each([
    ['new, found', fresh, 'signature-1', { text: '\n\n--\nDM', signature: 'signature-1' }],
    ['new, back to the default', switchSignature(fresh, set, 'signature-1'), 'main', { text: '\n\n--\nDr Martin\nCabinet', signature: undefined }],
    ['new, none', fresh, 'none', { text: '', signature: 'none' }],
    ['new, not found (typed over)', { ...fresh, bodyText: 'Bonjour', bodyHtml: '<p>Bonjour</p>' }, 'signature-1', { text: 'Bonjour\n\n--\nDM', signature: 'signature-1' }],
    ['new, unknown choice', fresh, 'signature-7', { text: fresh.bodyText, signature: undefined }],
  ])('%s', (_, fields, choice, expected) => {
    const out = switchSignature(fields, set, choice);
    expect(out.bodyText).toBe(expected.text);
    expect(out.signature).toBe(expected.signature);
  });

  it('switches a reply above the quote and leaves a signature-like text inside the quote byte-identical', () => {
    expect(replied.bodyText.startsWith('\n\n--\nDM\n\nLe ')).toBe(true);
    const quoteText = replied.bodyText.slice(replied.bodyText.indexOf('> '));
    const quoteHtml = replied.bodyHtml.slice(replied.bodyHtml.indexOf('<blockquote'));
    for (const choice of ['main', 'none', 'shared-2']) {
      const out = switchSignature(replied, set, choice);
      expect(out.bodyText.slice(out.bodyText.indexOf('> '))).toBe(quoteText);
      expect(out.bodyHtml.slice(out.bodyHtml.indexOf('<blockquote'))).toBe(quoteHtml);
    }
    expect(switchSignature(replied, set, 'shared-2').bodyHtml).toMatch(/^<br><br>--<br><p>MSP <b>des Tilleuls<\/b><\/p><br><br><p>Le /);
    expect(switchSignature(replied, set, 'none').bodyText).toMatch(/^\n\nLe /);
    // No signature found above the quote: the new one goes before the quote header.
    const bare = reply(signatureSetOf({ replySignature: 'none' }));
    const placed = switchSignature(bare, set, 'shared-2');
    expect(placed.bodyText).toMatch(/^\n\n--\nMSP des Tilleuls\n\nLe .* a écrit :\n> Texte cité\n> --\n> DM$/);
    expect(placed.bodyHtml).toMatch(/^<br><br>--<br><p>MSP <b>des Tilleuls<\/b><\/p><br><br><p>Le /);
  });

  it.each([
    ['new message, block at the end', fresh, 'Dr Martin\nCabinet', '\n\n--\nAutre compte'],
    ['new message typed after the block', { ...fresh, bodyText: `${fresh.bodyText}\nPS` }, 'PS', null],
    ['reply', replied, null, null],
  ])('account switch: %s', (_, fields, keptEnd, expectedText) => {
    const other = signatureSetOf({ signature: 'Autre compte' });
    const out = switchAccountSignature(fields, set, other);
    expect(out.signature).toBeUndefined();
    if (expectedText !== null) expect(out.bodyText).toBe(expectedText);
    if (keptEnd === 'PS') expect(out.bodyText).toBe(fields.bodyText);
    if (fields.mode === 'reply') {
      expect(out.bodyText.startsWith('\n\n--\nAutre compte\n\nLe ')).toBe(true);
      expect(out.bodyHtml.startsWith('<br><br>--<br>Autre compte<br><br><p>Le ')).toBe(true);
    }
  });

  it('a new message from an account without signature takes the new account\'s default', () => {
    const bare = newMessage(account(signatureSetOf({})));
    expect(switchAccountSignature(bare, signatureSetOf({}), set).bodyText).toBe('\n\n--\nDr Martin\nCabinet');
  });
});
