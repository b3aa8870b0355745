// Attached messages, contact cards and attachment removal in the real quillane-desktop, driven
// by the keyboard, on files made by Python's email at test time: an attached message opens with
// its inline image and without loading its remote one (the loopback tripwire sees nothing), a
// card file adds its contacts, and removal deposits the rewritten message (read back by Python)
// before the original goes to the trash, then opens the new copy, which says what was removed;
// removing one attachment of two leaves the other's bytes as they were.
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

const MAKE_FILES = String.raw`
import sys
from email.message import EmailMessage
from email.policy import SMTP
out, wire = sys.argv[1], sys.argv[2]
PNG = bytes.fromhex('89504e470d0a1a0a0000000d4948445200000001000000010806000000'
                    '1f15c4890000000d49444154789c6360f8cfc0f01f0005000200cdb8f3c30000000049454e44ae426082')

inner = EmailMessage()
inner['From'] = 'Laboratoire du Centre <resultats@labo.invalid>'
inner['To'] = 'dr.martin@cabinet.invalid'
inner['Subject'] = 'Résultats transmis de Mme Durand'
inner['Date'] = 'Tue, 01 Dec 2026 09:05:07 +0100 (CET)'
inner['Message-ID'] = '<transmis@labo.invalid>'
inner.set_content('Résultats en pièce jointe.')
inner.add_alternative('<p>Résultats <b>normaux</b>.</p><img src="cid:logo@labo" alt="logo"><img src="' + wire + '/pixel-joint">', subtype='html')
inner.get_payload()[1].add_related(PNG, 'image', 'png', cid='<logo@labo>')
inner.add_attachment(b'%PDF-1.4 bilan', maintype='application', subtype='pdf', filename='bilan.pdf')
open(out + '/transfert.eml', 'wb').write(inner.as_bytes(policy=SMTP))

open(out + '/contacts.vcf', 'wb').write(('BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dr Léa Roux\r\nEMAIL:lea.roux@hopital.invalid\r\nEND:VCARD\r\n'
    'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cabinet Infirmier\r\nEMAIL:idel@cabinet.invalid\r\nEND:VCARD\r\n').encode())

stored = EmailMessage()
stored['From'] = 'Laboratoire du Centre <resultats@labo.invalid>'
stored['To'] = 'dr.martin@cabinet.invalid'
stored['Subject'] = 'Dossier de Mme Durand'
stored['Date'] = 'Fri, 18 Dec 2026 08:12:00 +0000'
stored['Message-ID'] = '<dossier@labo.invalid>'
stored.set_content('Voir les pièces jointes.')
stored.add_alternative('<p>Voir les pièces jointes.</p><img src="cid:tampon@labo">', subtype='html')
stored.get_payload()[1].add_related(PNG, 'image', 'png', cid='<tampon@labo>')
stored.add_attachment(open(out + '/transfert.eml', 'rb').read(), maintype='application', subtype='octet-stream', filename='transfert.eml')
stored.add_attachment(open(out + '/contacts.vcf', 'rb').read(), maintype='text', subtype='vcard', filename='contacts.vcf')
open(out + '/stored.eml', 'wb').write(stored.as_bytes(policy=SMTP))

planning = EmailMessage()
planning['From'] = 'Secrétariat <secretariat@cabinet.invalid>'
planning['To'] = 'dr.martin@cabinet.invalid'
planning['Subject'] = 'Planning des gardes de janvier'
planning['Date'] = 'Thu, 17 Dec 2026 16:40:00 +0000'
planning['Message-ID'] = '<planning@cabinet.invalid>'
planning.set_content('Le planning et la note de service sont joints.')
open(out + '/ordonnance.pdf', 'wb').write(b'%PDF-1.4 ordonnance ' + bytes(range(256)) * 4)
planning.add_attachment(open(out + '/ordonnance.pdf', 'rb').read(), maintype='application', subtype='pdf', filename='ordonnance.pdf')
planning.add_attachment('Suivi à J+7 pour les gardes du week-end.\n', subtype='plain', filename='note de service.txt')
open(out + '/planning.eml', 'wb').write(planning.as_bytes(policy=SMTP))
open(out + '/note.txt', 'wb').write('Suivi à J+7 pour les gardes du week-end.\n'.encode())
`;

// Reads a deposited message back: its first header and each leaf part's type, file name and Content-ID.
const READ_DEPOSIT = String.raw`
import sys, json, base64, email
from email import policy
raw = base64.b64decode(open(sys.argv[1]).read())
m = email.message_from_bytes(raw, policy=policy.default)
first = raw.split(b'\r\n', 1)[0].decode()
parts = [[p.get_content_type(), p.get_filename(), p.get('Content-ID')] for p in m.walk() if not p.is_multipart()]
deleted = [p.get_content() for p in m.walk() if p.get_content_type() == 'text/x-moz-deleted']
print(json.dumps({'first': first, 'parts': parts, 'deleted': deleted, 'messageId': m['Message-ID']}))
`;

describe('attached messages, contact cards and removal', () => {
  let desktop;
  let session;
  let wire;
  const files = tempDir('quillane-messages-');
  const call = async (method, params = {}) => (await session.invoke('agent_call', { method, params })).ok;

  before(async () => {
    wire = await startTripwire();
    const made = await runProgram('/usr/bin/python3', ['-c', MAKE_FILES, files, wire.url('http', '').replace(/\/$/, '')], {}, 60000);
    assert.equal(made.code, 0, made.stderr);
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    const m1 = script.page.messages.account_cabinet[0];
    m1.hasAttachments = true;
    m1.messageId = '<dossier@labo.invalid>';
    m1.raw = readFileSync(join(files, 'stored.eml')).toString('base64');
    m1.body.attachments = [
      { id: 'eml', filename: 'transfert.eml', mimeType: 'message/rfc822', size: 2000, fixture: join(files, 'transfert.eml') },
      { id: 'vcf', filename: 'contacts.vcf', mimeType: 'text/vcard', size: 200, fixture: join(files, 'contacts.vcf') },
    ];
    const m2 = script.page.messages.account_cabinet[1];
    m2.hasAttachments = true;
    m2.messageId = '<planning@cabinet.invalid>';
    m2.raw = readFileSync(join(files, 'planning.eml')).toString('base64');
    m2.body.attachments = [
      { id: 'ordonnance', filename: 'ordonnance.pdf', mimeType: 'application/pdf', size: 1044, fixture: join(files, 'ordonnance.pdf') },
      { id: 'note', filename: 'note de service.txt', mimeType: 'text/plain', size: 42, fixture: join(files, 'note.txt') },
    ];
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 2;', 'the account inbox');
    await session.execute(`document.querySelector('[data-component=message-row][data-message-id="${m1.id}"]').click();`);
    await session.waitFor('return document.querySelectorAll("[data-component=reading-pane-attachments] [data-role=message-attachment]").length === 2;', 'the attachment list');
    await tabTo(session, '.ql-dock-place[data-dock-action="max"]');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor('return document.querySelector(\'.ql-dock-place[data-dock-action="max"]\').getAttribute("aria-pressed") === "true";', 'the dock enlarged');
    // Removal is offered once the account's folders are known.
    await session.waitFor('return document.querySelector(\'[data-component=reading-pane-attachments] [data-action="message.removeAttachments"]:not([data-attachment-id])\') !== null;', 'the removal button');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
    if (wire) await wire.close();
  });

  // Each attachment of the open message: its name and whether it shows as removed.
  const ROWS = `return [...document.querySelectorAll('[data-component=reading-pane-attachments] [data-role=message-attachment]')]
    .map((li) => [li.querySelector('.ql-reading-attachment-name').textContent, li.hasAttribute('data-deleted')]);`;
  const NOTICE_FOCUSED = `const n = document.querySelector('[data-role=attachment-removal]');
    if (n?.getAttribute('data-status') !== 'done' || document.activeElement !== n) return false;
    const r = n.getBoundingClientRect();
    return n.contains(document.elementFromPoint(r.left + 4, r.top + r.height / 2));`;
  const press = async (selector) => {
    await tabTo(session, selector);
    await pressKeys(session, [KEY.ENTER]);
  };

  test('an attached message opens with its inline image and nothing remote, under its warning', async () => {
    wire.reset();
    await press('[data-action="attachment.openMessage"][data-attachment-id="eml"]');
    await session.waitFor('return document.querySelector("[data-role=attached-message] [data-role=attached-message-subject]") !== null;', 'the attached message');
    await session.waitFor('return document.activeElement === document.querySelector("[data-role=attached-message]");', 'the focus in the attached message');
    const shown = await session.execute(`const m = document.querySelector('[data-role=attached-message]');
      const frame = m.querySelector('iframe[data-role=message-html-body]');
      return { subject: m.querySelector('[data-role=attached-message-subject]').textContent,
        from: m.querySelector('[data-role=message-from] dd').textContent,
        warning: m.querySelector('[data-role=attached-message-unverified]').textContent,
        attachments: [...m.querySelectorAll('[data-role=attached-message-attachments] li')].map((l) => l.textContent),
        sandbox: frame.getAttribute('sandbox'), inline: frame.getAttribute('srcdoc').includes('src="data:image/png;base64,') };`);
    assert.deepEqual(shown, {
      subject: 'Résultats transmis de Mme Durand',
      from: 'Laboratoire du Centre <resultats@labo.invalid>',
      warning: 'Ce message est joint à un autre : son expéditeur n’a pas été vérifié et ses images distantes restent bloquées.',
      attachments: ['bilan.pdf 14 o'],
      sandbox: 'allow-same-origin',
      inline: true,
    });
    await tabTo(session, '[data-action="attachment.closeMessage"]');
    await sleep(1500);
    writeFileSync(join(OUTPUT, 'attachment-attached-message.png'), await session.screenshot());
    assert.deepEqual(wire.hits, []);
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor('return document.querySelector("[data-role=attached-message]") === null;', 'the attached message closed');
    await session.waitFor('return document.activeElement?.matches(\'[data-action="attachment.openMessage"][data-attachment-id="eml"]\') === true;', 'the focus back on its button');
  });

  test('a card file adds its two contacts to the address book', async () => {
    await call('fakeCallLog', { clear: true });
    await press('[data-action="attachment.importContacts"][data-attachment-id="vcf"]');
    await session.waitFor('return document.querySelector("[data-role=attachment-contacts]")?.getAttribute("data-status") === "imported";', 'the import');
    assert.equal(await session.execute('return document.querySelector("[data-role=attachment-contacts]").textContent;'), 'Contacts ajoutés au carnet : 2');
    const saved = (await call('fakeCallLog', {})).filter((c) => c.method === 'addressBookSave').map((c) => [c.params.contact.displayName, c.params.contact.emails[0].address]);
    assert.deepEqual(saved, [['Dr Léa Roux', 'lea.roux@hopital.invalid'], ['Cabinet Infirmier', 'idel@cabinet.invalid']]);
  });

  test('removal asks first, deposits the rewritten copy before trashing the original, and opens the copy', async () => {
    await call('fakeCallLog', { clear: true });
    await press('[data-component=reading-pane-attachments] [data-action="message.removeAttachments"]:not([data-attachment-id])');
    await session.waitFor('return document.querySelector("[data-role=attachment-remove-confirm]") !== null;', 'the question');
    assert.equal(await session.execute('return document.querySelector("[data-role=attachment-remove-confirm] p").textContent;'),
      'Les pièces jointes seront retirées de ce message. Le message d’origine, complet, sera placé dans la Corbeille.');
    await press('[data-action="message.confirmRemoveAttachments"]');
    await session.waitFor('return document.querySelector("[data-component=reading-pane]")?.getAttribute("data-message-id") === "depot-1";', 'the new copy opened');
    const log = (await call('fakeCallLog', {})).filter((c) => ['getRawMessage', 'depositMessages', 'moveMessage'].includes(c.method));
    assert.deepEqual(log.map((c) => c.method), ['getRawMessage', 'depositMessages', 'moveMessage']);
    const [deposit, move] = [log[1].params, log[2].params];
    // Opened, the original was marked read: so is its copy.
    assert.deepEqual([deposit.folder, deposit.messages.length, deposit.messages[0].seen], ['INBOX', 1, true]);
    assert.equal(move.messageId, 'm-1');
    assert.match(move.destFolder, /trash|corbeille/i);
    writeFileSync(join(files, 'deposit.b64'), deposit.messages[0].dataBase64);
    const read = await runProgram('/usr/bin/python3', ['-c', READ_DEPOSIT, join(files, 'deposit.b64')]);
    assert.equal(read.code, 0, read.stderr);
    const back = JSON.parse(read.stdout);
    assert.match(back.first, /^X-Mozilla-Altered: AttachmentDeleted; date="[A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} GMT"$/);
    assert.equal(back.messageId, '<dossier@labo.invalid>');
    assert.deepEqual(back.parts, [
      ['text/plain', null, null],
      ['text/html', null, null],
      ['image/png', null, '<tampon@labo>'],
      ['text/x-moz-deleted', 'transfert.eml', null],
      ['text/x-moz-deleted', 'contacts.vcf', null],
    ]);
    assert.deepEqual(back.deleted, ['Cette pièce jointe a été supprimée du message.', 'Cette pièce jointe a été supprimée du message.']);
    // The copy lists the removed attachments as such and says what happened.
    await session.waitFor(NOTICE_FOCUSED, 'the notice on the copy, focused');
    assert.equal(await session.execute('return document.querySelector("[data-role=attachment-removal]").textContent;'),
      'Pièces jointes retirées. Le message d’origine, complet, est dans la Corbeille.');
    assert.deepEqual(await session.execute(ROWS), [['transfert.eml', true], ['contacts.vcf', true]]);
  });

  test('removing one attachment of two keeps the other byte for byte, and the copy says so', async () => {
    const original = readFileSync(join(files, 'planning.eml'));
    await session.execute('document.querySelector(\'[data-component=message-row][data-message-id="m-2"]\').click();');
    await session.waitFor('return document.querySelector("[data-component=reading-pane]")?.getAttribute("data-message-id") === "m-2" && document.querySelector(\'[data-action="message.removeAttachments"][data-attachment-id="ordonnance"]\') !== null;', 'the second message and its removal buttons');
    await call('fakeCallLog', { clear: true });
    await press('[data-action="message.removeAttachments"][data-attachment-id="ordonnance"]');
    await session.waitFor('return document.querySelector("[data-role=attachment-remove-confirm]") !== null;', 'the question');
    assert.equal(await session.execute('return document.querySelector("[data-role=attachment-remove-confirm] p").textContent;'),
      'La pièce jointe « ordonnance.pdf » sera retirée de ce message. Le message d’origine, complet, sera placé dans la Corbeille.');
    await press('[data-action="message.confirmRemoveAttachments"]');
    await session.waitFor('return document.querySelector("[data-component=reading-pane]")?.getAttribute("data-message-id") === "depot-2";', 'the new copy opened');
    // The question is gone with the original: the keyboard is on the outcome, shown.
    await session.waitFor(NOTICE_FOCUSED, 'the notice on the copy, focused');
    assert.equal(await session.execute('return document.querySelector("[data-role=attachment-removal]").textContent;'),
      'Pièce jointe retirée. Le message d’origine, complet, est dans la Corbeille.');
    assert.deepEqual(await session.execute(ROWS), [['ordonnance.pdf', true], ['note de service.txt', false]]);
    writeFileSync(join(OUTPUT, 'attachment-removed-one.png'), await session.screenshot());

    const log = (await call('fakeCallLog', {})).filter((c) => ['getRawMessage', 'depositMessages', 'moveMessage'].includes(c.method));
    assert.deepEqual(log.map((c) => [c.method, c.params.messageId ?? null]), [['getRawMessage', 'm-2'], ['depositMessages', null], ['moveMessage', 'm-2']]);
    const deposited = log[1].params.messages[0];
    assert.deepEqual([deposited.seen, deposited.flagged], [true, true]);
    writeFileSync(join(files, 'deposit-one.b64'), deposited.dataBase64);
    const read = await runProgram('/usr/bin/python3', ['-c', READ_DEPOSIT, join(files, 'deposit-one.b64')]);
    assert.equal(read.code, 0, read.stderr);
    assert.deepEqual(JSON.parse(read.stdout).parts, [
      ['text/plain', null, null],
      ['text/x-moz-deleted', 'ordonnance.pdf', null],
      ['text/plain', 'note de service.txt', null],
    ]);
    // Past its first line the copy is the original but for the removed part: what precedes and
    // what follows that part are the original's bytes.
    const copy = Buffer.from(deposited.dataBase64, 'base64');
    const rest = copy.subarray(copy.indexOf('\r\n') + 2);
    let head = 0;
    while (head < rest.length && rest[head] === original[head]) head++;
    let tail = 0;
    while (tail < rest.length - head && rest[rest.length - 1 - tail] === original[original.length - 1 - tail]) tail++;
    const removed = original.subarray(head, original.length - tail).toString('latin1');
    assert.match(removed, /ordonnance\.pdf/);
    assert.doesNotMatch(removed, /note de service|Le planning/);
    assert.ok(original.subarray(original.length - tail).includes('note de service.txt'));
  });
});
