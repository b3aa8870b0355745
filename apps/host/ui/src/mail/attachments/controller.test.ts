import { describe, expect, it } from 'vitest';
import type { MessageAttachment } from '../../agent/mail-types';
import { createAppLocaleStore } from '../../i18n';
import { readZipEntries } from '../../health/zip';
import type { ImportOutcome } from '../../contacts/service';
import { createAttachmentsController, type AttachmentsDeps } from './controller';
import type { RemovalDeps } from './removal-flow';
import type { SavedFile } from './save-file';
import { textPreview } from './text-preview';
import { attachmentsView } from './view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
const bytes = (s: string) => new TextEncoder().encode(s);
const el = (attributes: Record<string, string>) => ({ getAttribute: (n: string) => attributes[n] ?? null }) as never;

function setup(attachments: MessageAttachment[], options: { fail?: string[]; hold?: string } & Partial<AttachmentsDeps> = {}) {
  const saved: SavedFile[] = [];
  const stored = new Map<string, Uint8Array>();
  const fetched: string[] = [];
  let release: () => void = () => undefined;
  const deps: AttachmentsDeps = {
    getAttachment: async (_a, _m, id) => {
      fetched.push(id);
      if (options.hold === id) await new Promise<void>((r) => (release = r));
      if (options.fail?.includes(id)) throw new Error('hors ligne');
      return stored.get(id) ?? bytes(`contenu ${id}`);
    },
    save: async (file) => (saved.push(file), 'saved'),
    importCards: options.importCards,
    removal: options.removal,
  };
  const c = createAttachmentsController(deps);
  const open = (messageId: string) => c.show({ accountId: 'acc', messageId }, { subject: 'Résultats / mars', attachments });
  return { c, open, saved, fetched, bytes: stored, release: () => release(), act: (name: string, attrs: Record<string, string> = {}) => c.actions[name]!(el(attrs), {} as never) };
}

const pdf = (id: string, filename: string, extra: Partial<MessageAttachment> = {}): MessageAttachment => ({ id, filename, mimeType: 'application/pdf', size: 12, ...extra });

describe('attachment downloads', () => {
  it('saves one attachment under its shown name, and asks first for a risky one', async () => {
    const s = setup([pdf('1', 'bilan\u202E.pdf'), pdf('2', 'facture.pdf.exe', { mimeType: 'application/octet-stream' })]);
    s.open('m1');
    await s.c.settled();
    s.act('attachment.download', { 'data-attachment-id': '2' });
    expect(s.c.getModel().confirm).toEqual({ attachmentId: '2' });
    expect(s.fetched).toEqual([]);
    s.act('attachment.cancelDownload');
    expect(s.c.getModel().confirm).toBeNull();
    s.act('attachment.download', { 'data-attachment-id': '2' });
    s.act('attachment.confirmDownload');
    await s.c.settled();
    // A bidirectional control makes the name disguised: asked too, saved without the control.
    s.act('attachment.download', { 'data-attachment-id': '1' });
    expect(s.c.getModel().confirm).toEqual({ attachmentId: '1' });
    s.act('attachment.confirmDownload');
    await s.c.settled();
    expect(s.saved.map((f) => [f.filename, f.mimeType, new TextDecoder().decode(f.data)])).toEqual([
      ['facture.pdf.exe', 'application/octet-stream', 'contenu 2'],
      ['bilan.pdf', 'application/pdf', 'contenu 1'],
    ]);
  });

  it('runs one download at a time, drops a result for a message no longer open, and shows failures', async () => {
    const s = setup([pdf('1', 'a.pdf'), pdf('2', 'b.pdf')], { hold: '1', fail: ['2'] });
    s.open('m1');
    await s.c.settled();
    s.act('attachment.download', { 'data-attachment-id': '1' });
    s.act('attachment.download', { 'data-attachment-id': '2' });
    expect(s.fetched).toEqual(['1']);
    expect(s.c.getModel().busy).toBe(true);
    s.open('m2');
    s.release();
    await s.c.settled();
    expect(s.saved).toEqual([]);
    s.act('attachment.download', { 'data-attachment-id': '2' });
    await s.c.settled();
    expect(s.c.getModel()).toMatchObject({ busy: false, error: 'readingPane.attachments.error' });
    expect(attachmentsView(texts, s.c.getModel()).html).toContain('Impossible de récupérer la pièce jointe (hors ligne ou absente du serveur).');
  });

  it('downloads all as one archive named after the subject, asking first when one is risky', async () => {
    const s = setup([pdf('1', 'scan.pdf'), pdf('2', 'scan.pdf'), pdf('3', 'macro.docm'), { id: '4', filename: 'ôté.pdf', mimeType: 'text/x-moz-deleted', size: 0 }]);
    s.open('m1');
    await s.c.settled();
    s.act('attachment.downloadAll');
    expect(s.c.getModel().confirm).toEqual({ all: true });
    s.act('attachment.confirmDownload');
    await s.c.settled();
    const [zip] = s.saved;
    expect([zip!.filename, zip!.mimeType]).toEqual(['Résultats mars.zip', 'application/zip']);
    const entries = await readZipEntries(zip!.data);
    expect(entries.map((e) => [e.path, new TextDecoder().decode(e.content)])).toEqual([
      ['scan.pdf', 'contenu 1'], ['scan (2).pdf', 'contenu 2'], ['macro.docm', 'contenu 3'],
    ]);
  });
});

describe('attachment previews and thumbnails', () => {
  it('shows images inline (up to 12 of at most 10 MiB, never risky ones) and previews text', async () => {
    const images = Array.from({ length: 14 }, (_, i) => ({ id: `i${i}`, filename: `photo${i}.JPG`, mimeType: 'application/octet-stream', size: i === 0 ? 11 * 1024 * 1024 : 10 }));
    const s = setup([...images, { id: 'r', filename: 'photo.png.exe', mimeType: 'image/png', size: 1 }, { id: 't', filename: 'notes.hpr', mimeType: '', size: 5 }]);
    s.open('m1');
    await s.c.settled();
    const model = s.c.getModel();
    expect(model.thumbnails.map((t) => t.attachmentId)).toEqual(images.slice(1, 13).map((i) => i.id));
    expect(model.thumbnails[0]!.src).toBe(`data:image/jpeg;base64,${btoa('contenu i1')}`);
    const markup = attachmentsView(texts, model).html;
    // An image shown inline has no preview button; the big one has; the disguised one has none.
    expect(markup).not.toContain('data-action="attachment.preview" data-message-id="m1" data-attachment-id="i1"');
    expect(markup).toContain('data-action="attachment.preview" data-message-id="m1" data-attachment-id="i0"');
    expect(markup).not.toContain('data-attachment-id="r" aria-label="Aperçu');
    expect(markup).toContain('data-attachment-risk="disguised"');
    s.act('attachment.preview', { 'data-attachment-id': 't' });
    await s.c.settled();
    expect(s.c.getModel().preview).toEqual({ attachmentId: 't', status: 'ready', text: 'contenu t', truncated: false });
    s.act('attachment.closePreview');
    expect(s.c.getModel().preview).toBeNull();
  });

  it.each<[string, Uint8Array, { text: string; truncated: boolean } | 'refused']>([
    ['UTF-8 with CRLF', bytes('ligne é\r\nfin\r'), { text: 'ligne é\nfin\n', truncated: false }],
    ['windows-1252', Uint8Array.of(0x63, 0x61, 0x66, 0xe9, 0x20, 0x80), { text: 'café €', truncated: false }],
    ['a NUL byte', Uint8Array.of(0x61, 0x00, 0x62), 'refused'],
    ['more than 256 KiB, cut inside a character', new Uint8Array([...new Uint8Array(262_143).fill(0x61), 0xc3, 0xa9]), { text: 'a'.repeat(262_143), truncated: true }],
  ])('text preview of %s', (_, input, expected) => {
    if (expected === 'refused') expect(() => textPreview(input)).toThrow();
    else expect(textPreview(input)).toEqual(expected);
  });
});

const crlf = (s: string) => s.replace(/\n/g, '\r\n');
const ATTACHED = crlf(`From: =?UTF-8?Q?Lab=C3=A9_Centre?= <labo@exemple.invalid>
To: a@exemple.invalid, "B, Dr" <b@exemple.invalid>
Subject: =?UTF-8?B?UsOpc3VsdGF0cw==?= joints
Date: Tue, 1 Dec 2026 09:05:07 +0100 (CET)
Message-ID: <joint@exemple.invalid>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="b1"

--b1
Content-Type: multipart/related; boundary="b2"

--b2
Content-Type: text/html; charset=utf-8

<p>Voir <img src="cid:logo@x"> et <img src="http://127.0.0.1:9/pixel"></p>
--b2
Content-Type: image/png
Content-ID: <logo@x>
Content-Transfer-Encoding: base64

iVBORw0KGgo=
--b2--
--b1
Content-Type: application/pdf; name="bilan.pdf"
Content-Disposition: attachment; filename="bilan.pdf"
Content-Transfer-Encoding: base64

JVBERi0=
--b1--
`);

describe('attached messages', () => {
  it('reads one message into a safe model: decoded fields, inline image shown, remote content blocked', async () => {
    const s = setup([{ id: 'e', filename: 'transfert.eml', mimeType: 'message/rfc822', size: 1 }]);
    s.bytes.set('e', bytes(ATTACHED));
    s.open('m1');
    await s.c.settled();
    s.act('attachment.openMessage', { 'data-attachment-id': 'e' });
    await s.c.settled();
    const shown = s.c.getModel().message;
    expect(shown?.status).toBe('ready');
    const m = (shown as { model: import('../reading/model').ReadingPaneModel }).model;
    expect([m.id, m.subject, m.from, m.to, m.date, m.messageId]).toEqual(['m1#e', 'Résultats joints', 'Labé Centre <labo@exemple.invalid>', ['a@exemple.invalid', '"B, Dr" <b@exemple.invalid>'], '2026-12-01T08:05:07.000Z', '<joint@exemple.invalid>']);
    expect(m.attachments).toEqual([{ id: '0', filename: 'bilan.pdf', mimeType: 'application/pdf', size: 5 }]);
    expect(m.safeHtml).toContain('src="data:image/png;base64,iVBORw0KGgo="');
    expect(m.safeHtml).not.toMatch(/\ssrc="http/);
    expect(m.blockedRemoteContentCount).toBe(1);
    const markup = attachmentsView(texts, s.c.getModel()).html;
    expect(markup).toContain('Message joint');
    expect(markup).toContain('data-role="message-html-body"');
    // A preview replaces the attached message.
    s.act('attachment.closeMessage');
    expect(s.c.getModel().message).toBeNull();
  });

  it.each([
    ['two messages of a mailbox', `From a Tue Dec  1 09:05:07 2026\r\nSubject: un\r\n\r\nx\r\nFrom b Tue Dec  1 09:05:07 2026\r\nSubject: deux\r\n\r\ny\r\n`],
    ['no message at all', 'ceci n’est pas un message'],
  ])('refuses %s', async (_, content) => {
    const s = setup([{ id: 'e', filename: 'x.eml', mimeType: 'application/octet-stream', size: 1 }]);
    s.bytes.set('e', bytes(content));
    s.open('m1');
    await s.c.settled();
    s.act('attachment.openMessage', { 'data-attachment-id': 'e' });
    await s.c.settled();
    expect(s.c.getModel().message).toEqual({ attachmentId: 'e', status: 'error', error: 'readingPane.attachedMessage.invalid' });
    expect(attachmentsView(texts, s.c.getModel()).html).toContain('Cette pièce jointe n’est pas un message lisible.');
  });
});

describe('contact cards', () => {
  const card = (name: string, email: string) => `BEGIN:VCARD\r\nVERSION:3.0\r\nFN:${name}\r\nEMAIL:${email}\r\nEND:VCARD\r\n`;
  it.each<[string, ImportOutcome | Error, string, string]>([
    ['imported', { imported: 2, skipped: 0, failed: [] }, 'imported', 'Contacts ajoutés au carnet : 2'],
    ['nothing new', { imported: 0, skipped: 2, failed: [] }, 'none', 'Rien à ajouter : carte illisible ou adresse déjà au carnet.'],
    ['refused', new Error('carnet indisponible'), 'error', 'Impossible d’ajouter ce contact au carnet.'],
  ])('%s', async (_, answer, status, text) => {
    const imports: Array<[string[], number]> = [];
    const s = setup([{ id: 'v', filename: 'contacts.vcf', mimeType: 'text/x-vcard', size: 1 }], {
      importCards: async (cards, maximum) => {
        imports.push([cards.map((c) => c.displayName), maximum]);
        if (answer instanceof Error) throw answer;
        return answer;
      },
    });
    s.bytes.set('v', bytes(card('Dr Léa Martin', 'lea@exemple.invalid') + card('Paul', 'paul@exemple.invalid')));
    s.open('m1');
    await s.c.settled();
    s.act('attachment.importContacts', { 'data-attachment-id': 'v' });
    await s.c.settled();
    expect(imports).toEqual([[['Dr Léa Martin', 'Paul'], 5000]]);
    expect(s.c.getModel().contacts).toMatchObject({ attachmentId: 'v', status });
    expect(attachmentsView(texts, s.c.getModel()).html).toContain(text);
  });
});

const STORED = crlf(`Message-ID: <orig@exemple.invalid>
Subject: bilan
Content-Type: multipart/mixed; boundary="b"

--b
Content-Type: text/plain

Bonjour
--b
Content-Type: application/pdf; name="bilan.pdf"
Content-Disposition: attachment; filename="bilan.pdf"
Content-Transfer-Encoding: base64

JVBERi0=
--b--
`);
const SIGNED = crlf(`Subject: signé
Content-Type: multipart/signed; protocol="application/pkcs7-signature"; boundary="s"

--s
Content-Type: text/plain

texte
--s
Content-Type: application/pkcs7-signature; name="smime.p7s"

AAAA
--s--
`);

describe('attachment removal', () => {
  function removal(raw: string, fail: { deposit?: boolean; move?: boolean } = {}) {
    const calls: string[] = [];
    let deposited: Uint8Array | null = null;
    const deps: RemovalDeps = {
      getRawMessage: async (_a, id) => (calls.push(`raw ${id}`), bytes(raw)),
      deposit: async (_a, folder, m) => {
        calls.push(`deposit ${folder} seen=${m.seen} flagged=${m.flagged} tags=${m.tags.join(',')}`);
        deposited = m.raw;
        return fail.deposit !== true;
      },
      moveMessage: async (_a, id, dest) => {
        calls.push(`move ${id} ${dest}`);
        if (fail.move) throw new Error('hors ligne');
      },
      trashOf: async () => 'Corbeille',
      removable: async (_a, folder) => folder === 'INBOX',
      notice: () => 'Cette pièce jointe a été supprimée du message.',
      now: () => new Date('2026-12-19T10:00:00Z'),
      openCopy: async (copy) => void calls.push(`open ${copy.headerMessageId} not ${copy.previousId}`),
      carried: () => null,
    };
    const s = setup([pdf('p', 'bilan.pdf')], { removal: deps });
    const show = () => s.c.show({ accountId: 'acc', messageId: 'm1' }, { subject: 'bilan', attachments: [pdf('p', 'bilan.pdf')], folder: 'INBOX', seen: false, flagged: true, tags: ['urgent'], messageId: '<orig@exemple.invalid>' });
    return { ...s, calls, show, deposited: () => deposited };
  }

  it('asks first, deposits the rewritten copy, then moves the original to the trash and opens the copy', async () => {
    const r = removal(STORED);
    r.show();
    await r.c.settled();
    expect(r.c.getModel().canRemove).toBe(true);
    r.act('message.removeAttachments', { 'data-attachment-id': 'p' });
    expect(attachmentsView(texts, r.c.getModel()).html).toContain('La pièce jointe « bilan.pdf » sera retirée de ce message.');
    // The same button again closes the question; the header's asks for all.
    r.act('message.removeAttachments', { 'data-attachment-id': 'p' });
    expect(r.c.getModel().removal).toBeNull();
    r.act('message.removeAttachments');
    r.act('message.confirmRemoveAttachments');
    await r.c.settled();
    expect(r.calls).toEqual(['raw m1', 'deposit INBOX seen=false flagged=true tags=urgent', 'move m1 Corbeille', 'open <orig@exemple.invalid> not m1']);
    const copy = new TextDecoder('latin1').decode(r.deposited()!);
    expect(copy.startsWith('X-Mozilla-Altered: AttachmentDeleted; date="Sat, 19 Dec 2026 10:00:00 GMT"\r\n')).toBe(true);
    expect(copy).toContain("Content-Type: text/x-moz-deleted; charset=utf-8; name*=utf-8''bilan.pdf");
    expect(r.c.getModel().removal).toEqual({ status: 'done', attachmentId: null });
    expect(attachmentsView(texts, r.c.getModel()).html).toContain('Pièces jointes retirées.');
  });

  it('deposits the copy with the state the message has when the removal is confirmed', async () => {
    const r = removal(STORED);
    const attachments = [pdf('p', 'bilan.pdf')];
    const state = { subject: 'bilan', attachments, folder: 'INBOX', seen: false, flagged: false, tags: [], messageId: '<orig@exemple.invalid>' };
    r.c.show({ accountId: 'acc', messageId: 'm1' }, state);
    await r.c.settled();
    // Marked read after it opened: the pane draws it again with the same list.
    r.c.show({ accountId: 'acc', messageId: 'm1' }, { ...state, seen: true, flagged: true, tags: ['suivi'] });
    r.act('message.removeAttachments');
    r.act('message.confirmRemoveAttachments');
    await r.c.settled();
    expect(r.calls[1]).toBe('deposit INBOX seen=true flagged=true tags=suivi');
  });

  it.each<[string, string, { deposit?: boolean; move?: boolean }, string, string[]]>([
    ['a failed deposit changes nothing', STORED, { deposit: true }, 'error', ['raw m1', 'deposit INBOX seen=false flagged=true tags=urgent']],
    ['a failed move keeps both copies', STORED, { move: true }, 'partial', ['raw m1', 'deposit INBOX seen=false flagged=true tags=urgent', 'move m1 Corbeille']],
    ['a signed message is left alone', SIGNED, {}, 'protected', ['raw m1']],
    ['a message without attachments', crlf('Subject: x\n\ntexte\n'), {}, 'nothing', ['raw m1']],
  ])('%s', async (_, raw, fail, status, calls) => {
    const r = removal(raw, fail);
    r.show();
    await r.c.settled();
    r.act('message.removeAttachments');
    r.act('message.confirmRemoveAttachments');
    await r.c.settled();
    expect(r.calls).toEqual(calls);
    expect(r.c.getModel().removal).toEqual({ status, attachmentId: null });
    expect(attachmentsView(texts, r.c.getModel()).html).toContain(`data-status="${status}"`);
  });
});
