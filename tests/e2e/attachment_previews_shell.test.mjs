// Attachment previews in the real quillane-desktop, driven by the keyboard, on files made at test
// time by Python (reportlab, python-docx, openpyxl): a 40-page PDF shows 30 pages, a DOCX with a
// picture, a 1500-row spreadsheet shows 1000 rows, a DOCX whose links, relationships and styles
// point at the loopback tripwire fetches nothing, a 1 GiB compression bomb is refused at once,
// damaged and binary files get their French errors, windows-1252 text reads right. Each preview
// takes the keyboard focus when opened and gives it back to its button when closed.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { runProgram, startDesktop, startWithFakeAgent, tempDir } from './harness.mjs';
import { KEY, pressKeys, tabTo } from './keyboard.mjs';
import { startTripwire } from '../tripwire/tripwire.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));

// Writes the fixtures into `dir`; the tripwire's address goes into the hostile document.
const MAKE_FILES = String.raw`
import io, sys, zipfile, datetime
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas
import docx
from docx.shared import Pt
import openpyxl

out, wire = sys.argv[1], sys.argv[2]

c = canvas.Canvas(out + '/rapport.pdf', pagesize=A4)
for n in range(1, 41):
    c.setFont('Helvetica-Bold', 48)
    c.drawString(72, 700, 'Page %d' % n)
    c.setFont('Helvetica', 14)
    c.drawString(72, 660, 'Compte rendu de consultation, suite %d' % n)
    c.showPage()
c.save()

# One page of 10,000 points square: at 1.5 it would pass any canvas's size.
c = canvas.Canvas(out + '/affiche.pdf', pagesize=(10000, 10000))
c.setFont('Helvetica-Bold', 800)
c.drawString(500, 5000, 'Affiche')
c.showPage()
c.save()

# A 64 x 48 PNG, drawn without any imaging library.
import struct, zlib
def png(w, h):
    rows = b''.join(b'\x00' + b''.join(bytes([(x * 4) % 256, (y * 5) % 256, 160]) for x in range(w)) for y in range(h))
    chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
d = docx.Document()
d.add_heading('Courrier de liaison', 1)
d.add_paragraph('Le patient est adressé pour avis cardiologique.')
d.add_picture(io.BytesIO(png(64, 48)))
d.add_paragraph('Bien confraternellement.')
d.save(out + '/courrier.docx')

wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Rendez-vous'
ws.append(['Nom', 'Date', 'Montant'])
for i in range(1, 1500):
    ws.append(['Patient <%d>' % i, datetime.date(2026, 1, 1) + datetime.timedelta(days=i % 365), i * 1.5])
wb.create_sheet('Notes').append(['Seconde feuille'])
wb.save(out + '/agenda.xlsx')

# The same letter, rewritten so that its links, relationships and styles name the tripwire.
with zipfile.ZipFile(out + '/courrier.docx') as z:
    files = {n: z.read(n) for n in z.namelist()}
rels = files['word/_rels/document.xml.rels'].decode()
rels = rels.replace('</Relationships>',
    '<Relationship Id="rIdW1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="' + wire + '/lien" TargetMode="External"/>'
    '<Relationship Id="rIdW2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="' + wire + '/image-liee" TargetMode="External"/>'
    '<Relationship Id="rIdW3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/aFChunk" Target="' + wire + '/chunk.html" TargetMode="External"/>'
    '</Relationships>')
files['word/_rels/document.xml.rels'] = rels.encode()
body = files['word/document.xml'].decode()
body = body.replace('<w:body>', '<w:body><w:p><w:hyperlink r:id="rIdW1"><w:r><w:t>Lien piégé</w:t></w:r></w:hyperlink></w:p>'
    '<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial;background-image:url(' + wire + '/police)" w:hAnsi="x"/><w:shd w:fill="FF0000"/></w:rPr><w:t>Police piégée</w:t></w:r></w:p>'
    '<w:altChunk r:id="rIdW3"/>', 1)
files['word/document.xml'] = body.encode()
styles = files['word/styles.xml'].decode()
styles = styles.replace('</w:styles>', '<w:style w:type="paragraph" w:styleId="Piege"><w:name w:val="x}body{background:url(' + wire + '/feuille)}"/><w:rPr><w:rFonts w:ascii="Q&apos;);background:url(' + wire + '/style)"/></w:rPr></w:style></w:styles>')
files['word/styles.xml'] = styles.encode()
with zipfile.ZipFile(out + '/piege.docx', 'w', zipfile.ZIP_DEFLATED) as z:
    for n, b in files.items():
        z.writestr(n, b)

# 1 GiB of zeros in one entry, about 1 MiB once compressed. Deflating the whole GiB would take
# seconds of the machine: the entry is one mebibyte's deflated block a thousand times over (each
# ends on a full flush, which resets the compressor, so that the copies make one stream), in a ZIP
# written by hand around it.
def raw_zip(path, entries):
    head, central = bytearray(), bytearray()
    for name, method, crc, size, data in entries:
        n = name.encode()
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, method, 0, 0x21, crc, len(data), size, len(n), 0, 0, 0, 0, 0, len(head)) + n
        head += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, method, 0, 0x21, crc, len(data), size, len(n), 0) + n + data
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(central), len(head), 0)
    with open(path, 'wb') as f:
        f.write(head + central + end)
block = bytes(1 << 20)
deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
piece = deflate.compress(block) + deflate.flush(zlib.Z_FULL_FLUSH)
crc = 0
for _ in range(1024):
    crc = zlib.crc32(block, crc)
types = b'<Types/>'
raw_zip(out + '/bombe.docx', [('[Content_Types].xml', 0, zlib.crc32(types), len(types), types),
    ('word/document.xml', 8, crc, 1 << 30, piece * 1024 + zlib.compressobj(9, zlib.DEFLATED, -15).flush())])

open(out + '/abime.pdf', 'wb').write(b'%PDF-1.7\n' + bytes(range(256)) * 8)
open(out + '/binaire.txt', 'wb').write(b'lisible\x00illisible')
open(out + '/ancien.txt', 'wb').write('Résumé : fièvre à 39 °C, traitement 5 € — suivi.\r\n'.encode('cp1252'))
`;

describe('attachment previews', () => {
  let desktop;
  let session;
  let wire;
  const files = tempDir('quillane-previews-');

  before(async () => {
    wire = await startTripwire();
    const made = await runProgram('/usr/bin/python3', ['-c', MAKE_FILES, files, wire.url('http', '').replace(/\/$/, '')], {}, 120000);
    assert.equal(made.code, 0, made.stderr);
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    const m1 = script.page.messages.account_cabinet[0];
    const file = (id, filename, mimeType) => ({ id, filename, mimeType, size: 1000, fixture: join(files, filename) });
    m1.hasAttachments = true;
    m1.body.attachments = [
      file('pdf', 'rapport.pdf', 'application/pdf'),
      file('affiche', 'affiche.pdf', 'application/pdf'),
      file('docx', 'courrier.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'),
      file('xlsx', 'agenda.xlsx', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'),
      file('piege', 'piege.docx', 'application/octet-stream'),
      file('bombe', 'bombe.docx', 'application/octet-stream'),
      file('abime', 'abime.pdf', 'application/pdf'),
      file('binaire', 'binaire.txt', 'text/plain'),
      file('ancien', 'ancien.txt', 'text/plain'),
    ];
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 2;', 'the account inbox');
    await session.execute(`document.querySelector('[data-component=message-row][data-message-id="${m1.id}"]').click();`);
    await session.waitFor('return document.querySelectorAll("[data-component=reading-pane-attachments] [data-role=message-attachment]").length === 9;', 'the attachment list');
    // The attachments tab of the dock, enlarged by its own button, as a reader would.
    await tabTo(session, '.ql-dock-place[data-dock-action="max"]');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor('return document.querySelector(\'.ql-dock-place[data-dock-action="max"]\').getAttribute("aria-pressed") === "true";', 'the dock enlarged');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
    if (wire) await wire.close();
  });

  const previewState = `const p = document.querySelector('[data-role=attachment-preview]');
    if (!p) return null;
    const frame = p.querySelector('[data-role=attachment-preview-document]');
    return { id: p.getAttribute('data-attachment-id'), loading: !!p.querySelector('[role=status]'),
      error: p.querySelector('[data-role=attachment-preview-error]')?.textContent ?? null,
      truncated: p.querySelector('[data-role=attachment-preview-truncated]')?.textContent ?? null,
      pages: [...p.querySelectorAll('.ql-attachment-page')].map((i) => i.complete && i.naturalWidth > 0 ? i.naturalWidth + 'x' + i.naturalHeight : 'unloaded'),
      text: p.querySelector('[data-role=attachment-preview-text]')?.textContent ?? null,
      frame: frame ? { sandbox: frame.getAttribute('sandbox'), srcdoc: frame.getAttribute('srcdoc') } : null };`;

  // Opens a preview by the keyboard and waits until it is no longer loading. The focus goes into
  // the preview, scrolled into view below the list, and comes back to its button on close.
  let opener = null;
  const openPreview = async (id) => {
    opener = `[data-action="attachment.preview"][data-attachment-id="${id}"]`;
    await tabTo(session, opener);
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(`const p = document.querySelector('[data-role=attachment-preview]');
      return p?.getAttribute('data-attachment-id') === ${JSON.stringify(id)} && !p.querySelector('[role=status]');`, `the preview of ${id}`);
    await session.waitFor(`const p = document.querySelector('[data-role=attachment-preview]');
      const head = p.querySelector('header').getBoundingClientRect();
      return document.activeElement === p && p.contains(document.elementFromPoint(head.left + 4, head.top + head.height / 2));`, `the focus in the preview of ${id}, in view`);
    return session.execute(previewState);
  };
  // Closes it by the keyboard, after a screenshot (when named) of the preview.
  const closePreview = async (screenshot) => {
    await tabTo(session, '[data-action="attachment.closePreview"]');
    if (screenshot) {
      await sleep(500);
      writeFileSync(join(OUTPUT, screenshot), await session.screenshot());
    }
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor('return document.querySelector("[data-role=attachment-preview]") === null;', 'the preview closed');
    await session.waitFor(`return document.activeElement?.matches(${JSON.stringify(opener)}) === true;`, 'the focus back on the preview button');
  };

  test('a 40-page PDF shows its first 30 pages at 1.5 and says the rest is left out', async () => {
    const state = await openPreview('pdf');
    assert.equal(state.error, null);
    assert.equal(state.pages.length, 30);
    // A4 is 595.28 × 841.89 points: 892 × 1262 pixels (cut down) at 1.5.
    await session.waitFor(`return [...document.querySelectorAll('.ql-attachment-page')].every((i) => i.complete && i.naturalWidth > 0);`, 'the pages decoded');
    assert.deepEqual([...new Set((await session.execute(previewState)).pages)], ['892x1262']);
    assert.equal(state.truncated, 'Seul le début du fichier est affiché — téléchargez-le pour le lire en entier.');
    await closePreview('attachment-preview-pdf.png');
  });

  test('a page too large for a canvas at 1.5 is drawn smaller', async () => {
    const state = await openPreview('affiche');
    assert.equal(state.error, null);
    await session.waitFor(`return [...document.querySelectorAll('.ql-attachment-page')].every((i) => i.complete && i.naturalWidth > 0);`, 'the page decoded');
    // 15,000 pixels square at 1.5: cut down to the 16,777,216-pixel budget, 4096 square.
    assert.deepEqual((await session.execute(previewState)).pages, ['4096x4096']);
    await closePreview();
  });

  test('a DOCX with a picture shows in a frame without script or remote content', async () => {
    const state = await openPreview('docx');
    assert.equal(state.error, null);
    assert.equal(state.frame.sandbox, '');
    assert.match(state.frame.srcdoc, /^<!doctype html><html><head><meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:; media-src data:">/);
    assert.match(state.frame.srcdoc, /Courrier de liaison/);
    assert.match(state.frame.srcdoc, /<img[^>]+src="data:image\/png;base64,/);
    await closePreview('attachment-preview-docx.png');
  });

  test('a spreadsheet of 1500 rows shows 1000 of them, dates as days, every sheet', async () => {
    const state = await openPreview('xlsx');
    assert.equal(state.error, null);
    const doc = state.frame.srcdoc;
    assert.equal(doc.match(/<tr>/g).length, 1000 + 1);
    assert.match(doc, /<h2>Rendez-vous<\/h2>/);
    assert.match(doc, /<h2>Notes<\/h2>/);
    assert.match(doc, /<td>Patient &lt;1&gt;<\/td><td>2026-01-02<\/td><td>1.5<\/td>/);
    assert.equal(state.truncated, 'Seul le début du fichier est affiché — téléchargez-le pour le lire en entier.');
    await closePreview('attachment-preview-xlsx.png');
  });

  test('a DOCX pointing at the tripwire fetches nothing; its link is not clickable', async () => {
    wire.reset();
    const state = await openPreview('piege');
    assert.equal(state.error, null);
    await sleep(1500);
    assert.deepEqual(wire.hits, []);
    assert.doesNotMatch(state.frame.srcdoc, /href="http/);
    assert.match(state.frame.srcdoc, /Lien piégé/);
    await closePreview();
  });

  // That the reader stops at the entry limit, without inflating the bomb whole, is the ZIP reader's
  // own unit test (its memory stays bounded); here the page shows the refusal.
  test('a compression bomb is refused; damaged and binary files get their errors', async () => {
    const bomb = await openPreview('bombe');
    assert.equal(bomb.error, 'Archive ZIP illisible : document trop volumineux une fois décompressé.');
    await closePreview('attachment-preview-bomb.png');
    for (const id of ['abime', 'binaire']) {
      const state = await openPreview(id);
      assert.equal(state.error, 'Impossible de récupérer la pièce jointe (hors ligne ou absente du serveur).', id);
      await closePreview();
    }
    const old = await openPreview('ancien');
    assert.equal(old.text, 'Résumé : fièvre à 39 °C, traitement 5 € — suivi.\n');
    await closePreview();
  });
});
