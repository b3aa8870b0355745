// @vitest-environment happy-dom
// The signatures screen's writes: shared ids over all accounts, only the changed accounts
// written, own signatures with their default flags, deletions, and the account detail's selects.
import { describe, expect, it } from 'vitest';
import type { AccountEntry } from '../accounts';
import { deleteOwn, deleteShared, identityDefaults, nextSharedId, saveOwn, saveShared } from './model';

const account = (id: string, identity: Record<string, unknown>): AccountEntry =>
  ({ account: { id, email: `${id}@cabinet.invalid`, displayName: id }, identity, includeInUnifiedInbox: true, specialFolderOverrides: {} }) as unknown as AccountEntry;
const form = (values: Record<string, string | boolean>) => (name: string) => values[name] ?? (name.startsWith('account.') || name.startsWith('default') ? false : undefined);

const maison = { id: 'shared-2', name: 'Maison', text: 'MSP des Tilleuls' };
const accounts = [
  account('a', { signature: 'Dr A', signatures: [maison, { id: 'signature-1', name: 'Courte', text: 'A' }], replySignature: 'shared-2' }),
  account('b', { signatures: [{ id: 'shared-5', name: 'Garde', text: 'Garde' }, maison] }),
  account('c', {}),
];

describe('shared signatures', () => {
  it('numbers a new one after the highest shared id of all accounts', () => {
    expect(nextSharedId(accounts)).toBe('shared-6');
    expect(nextSharedId([account('x', { signatures: [{ id: 'shared-', name: 'x', text: 'x' }] })])).toBe('shared-1');
    const saved = saveShared(accounts, 'new', form({ signature: 'Cabinet de garde\nTél. 15  \n\n', signatureHtml: '', 'account.a': true, 'account.c': true }))!;
    expect(saved.id).toBe('shared-6');
    expect([...saved.patches.keys()]).toEqual(['a', 'c']);
    expect(saved.patches.get('c')).toEqual({ signatures: [{ id: 'shared-6', name: 'Cabinet de garde', text: 'Cabinet de garde\nTél. 15' }] });
  });

  it('writes only the accounts it changes, and unchecking removes the copy and the defaults on it', () => {
    const same = saveShared(accounts, 'shared-2', form({ name: 'Maison', signature: 'MSP des Tilleuls', 'account.a': true, 'account.b': true }))!;
    expect(same.patches.size).toBe(0);
    const moved = saveShared(accounts, 'shared-2', form({ name: 'Maison', signature: 'MSP des Tilleuls', 'account.b': true, 'account.c': true }))!;
    expect(Object.fromEntries(moved.patches)).toEqual({
      a: { signatures: [{ id: 'signature-1', name: 'Courte', text: 'A' }], replySignature: undefined },
      c: { signatures: [maison] },
    });
    expect(Object.fromEntries(deleteShared(accounts, 'shared-2'))).toEqual({
      a: { signatures: [{ id: 'signature-1', name: 'Courte', text: 'A' }], replySignature: undefined },
      b: { signatures: [{ id: 'shared-5', name: 'Garde', text: 'Garde' }] },
    });
    expect(Object.fromEntries(deleteShared(accounts, 'shared-5'))).toEqual({ b: { signatures: [maison] } });
  });

  it.each([
    ['blank text without HTML', { signature: '  ', name: 'x' }],
    ['an image alone without a name', { signature: '', signatureHtml: '<img src="data:image/png;base64,iVBORw0KGgo=">' }],
  ])('saves nothing for %s', (_, values) => expect(saveShared(accounts, 'new', form({ ...values, 'account.a': true }))).toBeNull());

  it('keeps a pasted image as HTML and line breaks alone as text', () => {
    const image = saveShared(accounts, 'new', form({ name: 'Logo', signature: '', signatureHtml: '<p><img src="data:image/png;base64,iVBORw0KGgo="></p>', 'account.c': true }))!;
    expect(image.patches.get('c')).toEqual({ signatures: [{ id: 'shared-6', name: 'Logo', text: '', html: '<p><img src="data:image/png;base64,iVBORw0KGgo="></p>' }] });
    const breaks = saveShared(accounts, 'new', form({ signature: 'Dr C\nCabinet', signatureHtml: '<div>Dr C</div><div>Cabinet<br></div>', 'account.c': true }))!;
    expect(breaks.patches.get('c')).toEqual({ signatures: [{ id: 'shared-6', name: 'Dr C', text: 'Dr C\nCabinet' }] });
  });
});

describe('own signatures', () => {
  const a = accounts[0]!.identity;
  it.each([
    ['main made the default of new messages (absent)', 'main', { signature: 'Dr A.', defaultNew: true, defaultReply: false }, { signature: 'Dr A.', signatureHtml: undefined, newMessageSignature: undefined }],
    ['main unticked for new messages: "none"', 'main', { signature: 'Dr A', defaultNew: false }, { signature: 'Dr A', signatureHtml: undefined, newMessageSignature: 'none' }],
    ['an entry renamed and made the reply default', 'signature-1', { name: ' Brève ', signature: 'A.', defaultReply: true }, { signatures: [maison, { id: 'signature-1', name: 'Brève', text: 'A.' }], replySignature: 'signature-1' }],
    ['an entry keeps its name when the field is blank', 'signature-1', { name: '', signature: 'A.' }, { signatures: [maison, { id: 'signature-1', name: 'Courte', text: 'A.' }] }],
  ])('%s', (_, id, values, patch) => expect(saveOwn(a, id, form(values))).toEqual(patch));

  it('refuses shared and unknown ids, and deletes own ones with their defaults', () => {
    expect(saveOwn(a, 'shared-2', form({ signature: 'x' }))).toBeNull();
    expect(saveOwn(a, 'signature-9', form({ signature: 'x' }))).toBeNull();
    expect(deleteOwn(a, 'main')).toEqual({ signature: '', signatureHtml: undefined });
    expect(deleteOwn({ ...a, newMessageSignature: 'signature-1' }, 'signature-1')).toEqual({ signatures: [maison], newMessageSignature: undefined });
    expect(deleteOwn(a, 'shared-2')).toBeNull();
  });

  it('keeps the identity selects only for "none" or an entry', () => {
    expect(identityDefaults(a, form({ newMessageSignature: 'none', replySignature: 'main' }))).toEqual({ newMessageSignature: 'none', replySignature: undefined });
    expect(identityDefaults(a, form({ newMessageSignature: 'shared-2', replySignature: 'signature-7' }))).toEqual({ newMessageSignature: 'shared-2', replySignature: undefined });
    expect(identityDefaults(a, () => undefined)).toEqual({});
  });
});
