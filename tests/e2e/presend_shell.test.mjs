// The checks before a message leaves, in the real quillane-desktop with the fake agent, by
// keyboard and in French: the before-send section and its buttons, the individual copies, mail
// tips slower than the 3 s race, and the sending server's size limit asked once.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from './harness.mjs';
import { KEY, pressKeys, tabTo as tabToKey } from './keyboard.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const { ENTER, END } = KEY;
const MiB = 1024 * 1024;

describe('checks before sending', () => {
  let desktop;
  let session;
  let log;

  const calls = (method) =>
    readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l)).filter((c) => c.method === method);
  const keys = (...sequence) => pressKeys(session, ...sequence);
  const tabTo = (selector, backwards = false) => tabToKey(session, selector, backwards);
  const text = (selector) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', selector);
  const waitCalls = async (method, n) => {
    for (let i = 0; i < 600 && calls(method).length < n; i++) await new Promise((r) => setTimeout(r, 100));
    return calls(method);
  };
  async function newMessage(fields) {
    await tabTo('[data-action="compose.new"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("form[data-form=compose]") !== null;', 'the compose form');
    for (const [name, value] of fields) {
      if (name === 'cc' && !(await session.execute('return document.querySelector("[data-role=compose-copies]").open;'))) {
        await tabTo('[data-role="compose-copies"] > summary');
        await keys([ENTER]);
        await session.waitFor('return document.querySelector("[data-role=compose-copies]").open === true;', 'the copies shown');
      }
      await tabTo(name === 'body' ? '[data-role="body-html"]' : `form[data-form=compose] [name="${name}"]`);
      await keys(value);
    }
  }
  async function send() {
    await tabTo('form[data-form=compose] [data-action="send"]', true);
    await keys([ENTER]);
  }
  const shot = async (name) => {
    if (!OUTPUT) return;
    mkdirSync(OUTPUT, { recursive: true });
    writeFileSync(join(OUTPUT, name), await session.screenshot());
  };

  before(async () => {
    desktop = await startDesktop();
    log = join(desktop.home, 'calls.jsonl');
    const script = structuredClone(SEED);
    script.page.callLog = log;
    script.page.settings = { security: { undoSendSeconds: 0, warnExternalRecipients: true } };
    script.page.sizeLimits = { account_cabinet: MiB };
    script.page.mailTips = { 'absent@msp.invalid': { automaticReply: `Absent   jusqu'au 3 janvier. ${'Merci. '.repeat(60)}` }, 'inconnu@cabinet.invalid': { invalidRecipient: true } };
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 2;', 'the account inbox');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the before-send section lists every warning and sends once they are confirmed', async () => {
    await newMessage([['to', 'confrere@clinique.invalid, absent@msp.invalid'], ['body', 'Bonjour, vous trouverez ci-joint le bilan.']]);
    // The live tips come one second after typing, from the To addresses.
    await session.waitFor('return document.querySelector("[data-role=mail-tips-live] [data-role=mail-tips-replies]") !== null;', 'the live tips');
    const reply = await text('[data-role=mail-tips-live] [data-role=mail-tips-replies] li');
    assert.match(reply, /^absent@msp\.invalid — Absent jusqu'au 3 janvier\. Merci\./);
    assert.equal(reply.length, 'absent@msp.invalid — '.length + 280);
    await send();
    await session.waitFor('return document.querySelector("[data-role=before-send]") !== null;', 'the before-send section');
    const section = await session.execute(`
      const s = document.querySelector('[data-role=before-send]');
      return { role: s.getAttribute('role'), title: s.querySelector('[data-role=before-send-title]').textContent,
        blocks: [...s.querySelectorAll('[data-role$=-reminder]')].map((b) => b.getAttribute('data-role')),
        external: s.querySelector('[data-role=external-recipients-reminder] b').textContent,
        anyway: s.querySelector('[data-role=before-send-anyway]').textContent,
        confirm: s.querySelector('[data-role=before-send-anyway]').getAttribute('data-confirm'),
        live: document.querySelector('[data-role=mail-tips-live]') !== null };`);
    assert.deepEqual(section, {
      role: 'alert',
      title: "Avant l'envoi",
      blocks: ['subject-reminder', 'external-recipients-reminder', 'mail-tips-reminder', 'attachment-reminder'],
      external: 'confrere@clinique.invalid, absent@msp.invalid',
      anyway: 'Envoyer quand même',
      confirm: 'without-subject external-recipients mail-tips without-attachment',
      live: false,
    });
    assert.equal(calls('sendMessage').length, 0);
    await shot('presend-before-send.png');
    await tabTo('[data-role="before-send-anyway"]');
    await keys([ENTER]);
    const [sent] = await waitCalls('sendMessage', 1);
    assert.deepEqual(sent.params.message.to, ['confrere@clinique.invalid', 'absent@msp.invalid']);
    await session.waitFor('return document.querySelector("form[data-form=compose]") === null;', 'the form gone');
  });

  test('the subject alone reads "Envoyer sans objet"; "Envoyer individuellement" sends one copy per recipient', async () => {
    const to = Array.from({ length: 12 }, (_, i) => `patient${i + 1}@cabinet.invalid`);
    await newMessage([['to', `${to.join(', ')}, Patient1@cabinet.invalid`], ['cc', 'a@cabinet.invalid, b@cabinet.invalid'], ['bcc', 'trace@cabinet.invalid']]);
    await send();
    await session.waitFor('return document.querySelector("[data-role=before-send]") !== null;', 'the first warnings');
    assert.equal(await text('[data-role=before-send-anyway]'), 'Envoyer sans objet');
    await tabTo('form[data-form=compose] [name="subject"]');
    await keys('Bonjour {{firstname|à tous}}');
    // One more Cc makes 15 distinct visible addresses.
    await tabTo('form[data-form=compose] [name="cc"]');
    await keys([END], ', c@cabinet.invalid');
    await tabTo('[data-role="before-send-anyway"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("[data-role=visible-recipients-reminder]") !== null;', 'the visible recipients warning');
    const block = await session.execute(`const b = document.querySelector('[data-role=visible-recipients-reminder]');
      return { text: b.querySelector('p').textContent, buttons: [...b.querySelectorAll('button')].map((x) => [x.textContent, x.dataset.recipients, x.dataset.confirm]),
        blocks: [...document.querySelectorAll('[data-role=before-send] [data-role$=-reminder]')].map((x) => x.getAttribute('data-role')) };`);
    assert.deepEqual(block, {
      text: 'Les 15 destinataires en À et Cc verront tous les adresses des autres. Mettez-les en copie cachée (Cci) pour protéger leur vie privée.',
      buttons: [['Envoyer en Cci', 'bcc', 'visible-recipients without-subject'], ['Envoyer individuellement', 'individual', 'visible-recipients without-subject']],
      blocks: ['visible-recipients-reminder'],
    });
    await shot('presend-visible-recipients.png');
    await tabTo('[data-recipients="individual"]');
    await keys([ENTER]);
    const copies = (await waitCalls('sendMessage', 16)).slice(1);
    assert.equal(copies.length, 15);
    assert.deepEqual(copies.map((c) => c.params.message.to), [...to, 'a@cabinet.invalid', 'b@cabinet.invalid', 'c@cabinet.invalid'].map((a) => [a]));
    assert.deepEqual(copies.map((c) => c.params.message.bcc ?? null), [['trace@cabinet.invalid'], ...Array(14).fill(null)]);
    assert.equal(copies[0].params.message.subject, 'Bonjour à tous');
  });

  test('mail tips slower than 3 s do not hold the send', async () => {
    await session.invoke('agent_call', { method: 'fakeSeed', params: { once: { recipientMailTips: [{ delayMs: 100 }, { delayMs: 60000 }] } } });
    await newMessage([['to', 'inconnu@cabinet.invalid'], ['subject', 'Rendez-vous']]);
    // The live question answered at once; the one at the send takes a minute and is given up at 3 s
    // (the send comes long before that answer, however loaded the machine).
    await session.waitFor('return document.querySelector("[data-role=mail-tips-live] [data-role=mail-tips-invalid]") !== null;', 'the live tips');
    const before = calls('sendMessage').length;
    const started = Date.now();
    await send();
    await waitCalls('sendMessage', before + 1);
    const waited = Date.now() - started;
    assert.ok(waited >= 2900 && waited < 45000, `sent after ${waited} ms`);
    assert.equal(calls('sendMessage').length, before + 1);
  });

  test('the size limit is asked once and blocks the send until the attachment goes', async () => {
    await newMessage([['to', 'confrere@cabinet.invalid'], ['subject', 'Imagerie']]);
    // A 1.2 MiB scan dropped on the form, as the file manager would.
    await session.execute(`const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(${Math.round(1.2 * MiB)})], 'scanner.pdf', { type: 'application/pdf' }));
      document.querySelector('form[data-form=compose]').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
      return 1;`);
    await session.waitFor('return document.querySelector("[data-role=message-size-reminder]") !== null;', 'the size reminder after attaching');
    assert.equal(
      (await text('[data-role=message-size-reminder]')).replace(/[\u00a0\u202f]/g, ' '),
      "Message trop volumineux pour le serveur d'envoi : au moins 1,6 Mo, pour une limite de 1 Mo. Retirez des pièces jointes pour pouvoir l'envoyer.",
    );
    await shot('presend-size.png');
    const sent = calls('sendMessage').length;
    await send();
    await send();
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(calls('sendMessage').length, sent);
    assert.equal(calls('smtpSizeLimit').length, 1);
    await tabTo('[data-action="remove-attachment"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("[data-role=message-size-reminder]") === null;', 'the reminder gone');
    await send();
    await waitCalls('sendMessage', sent + 1);
    assert.equal(calls('smtpSizeLimit').length, 1);
  });
});
