import { describe, expect, it } from 'vitest';
import type { MessageAttachment } from '../../agent/mail-types';
import { createAppLocaleStore } from '../../i18n';
import { readZipEntries } from '../../health/zip';
import { createAttachmentsController, type AttachmentsDeps } from './controller';
import type { SavedFile } from './save-file';
import { textPreview } from './text-preview';
import { attachmentsView } from './view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
const bytes = (s: string) => new TextEncoder().encode(s);
const el = (attributes: Record<string, string>) => ({ getAttribute: (n: string) => attributes[n] ?? null }) as never;

function setup(attachments: MessageAttachment[], options: { fail?: string[]; hold?: string } = {}) {
  const saved: SavedFile[] = [];
  const fetched: string[] = [];
  let release: () => void = () => undefined;
  const deps: AttachmentsDeps = {
    getAttachment: async (_a, _m, id) => {
      fetched.push(id);
      if (options.hold === id) await new Promise<void>((r) => (release = r));
      if (options.fail?.includes(id)) throw new Error('hors ligne');
      return bytes(`contenu ${id}`);
    },
    save: async (file) => (saved.push(file), 'saved'),
  };
  const c = createAttachmentsController(deps);
  const open = (messageId: string) => c.show({ accountId: 'acc', messageId }, { subject: 'Résultats / mars', attachments });
  return { c, open, saved, fetched, release: () => release(), act: (name: string, attrs: Record<string, string> = {}) => c.actions[name]!(el(attrs), {} as never) };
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
