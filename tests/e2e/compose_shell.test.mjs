// Composition in the real quillane-desktop with the fake agent, by keyboard, in French: a new
// message with a suggested recipient and bold text, exactly what sendMessage receives, a refused
// send kept open with its error, an unreachable server queueing the message, and a forward with
// its attachment.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from './harness.mjs';
import { KEY, pressKeys, tabTo as tabToKey } from './keyboard.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const b64 = (s) => Buffer.from(s).toString('base64');

const { TAB, ENTER, SHIFT, CTRL, ESCAPE, HOME, END, RIGHT, DOWN } = KEY;

describe('composing and sending', () => {
  let desktop;
  let session;
  let log;

  const calls = (method) =>
    readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l)).filter((c) => c.method === method);
  async function agentCall(method, params) {
    const r = await session.invoke('agent_call', { method, params });
    if ('err' in r) throw new Error(r.err);
    return r.ok;
  }
  const keys = (...sequence) => pressKeys(session, ...sequence);
  const tabTo = (selector, backwards = false) => tabToKey(session, selector, backwards);
  const focused = () => session.execute('const a = document.activeElement; return a ? (a.getAttribute("name") || a.getAttribute("data-role") || a.getAttribute("data-action") || a.tagName) : null;');
  const waitCalls = async (method, n) => {
    for (let i = 0; i < 600 && calls(method).length < n; i++) await new Promise((r) => setTimeout(r, 100));
    return calls(method);
  };

  before(async () => {
    desktop = await startDesktop();
    log = join(desktop.home, 'calls.jsonl');
    const script = structuredClone(SEED);
    script.page.callLog = log;
    script.page.accounts[0].identity.aliases = [{ address: 'accueil@cabinet.invalid', name: 'Accueil du cabinet' }];
    script.page.accounts[0].identity.autoBcc = ['trace@cabinet.invalid'];
    script.page.settings = { security: { undoSendSeconds: 0 } };
    script.page.contacts = [
      { id: 'c1', displayName: 'Jeanne Dupuis', emails: [{ address: 'jeanne.dupuis@hopital.invalid', label: null }], phones: [], groupIds: [], source: 'local' },
      { id: 'c2', displayName: 'Jean Dupont', emails: [{ address: 'jean.dupont@clinique.invalid', label: null }], phones: [], groupIds: [], source: 'local' },
    ];
    const m1 = script.page.messages.account_cabinet[0];
    m1.hasAttachments = true;
    m1.body.attachments = [{ id: 'pj-1', filename: 'bilan.pdf', mimeType: 'application/pdf', size: 9, dataBase64: b64('%PDF-bilan') }];
    // The address book answers slowly the first time: suggestions wait for it.
    script.page.once = { addressBookList: [{ delayMs: 1200, result: script.page.contacts }] };
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 2;', 'the account inbox');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('a new message typed by keyboard reaches sendMessage exactly as written', async () => {
    await tabTo('[data-action="compose.new"]');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Nouveau message');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("form[data-form=compose]") !== null;', 'the compose form');
    await tabTo('form[data-form=compose] [name="to"]');
    await keys('dup');
    await session.waitFor('return document.querySelectorAll("#ql-recipient-suggestions > li").length === 2;', 'two suggestions after the slow first answer');
    const list = await session.execute(`
      const ul = document.getElementById('ql-recipient-suggestions');
      const input = document.querySelector('[name="to"]');
      return { role: ul.getAttribute('role'), label: ul.getAttribute('aria-label'), expanded: input.getAttribute('aria-expanded'),
        active: input.getAttribute('aria-activedescendant'), names: [...ul.children].map((li) => li.querySelector('[data-role=recipient-name]').textContent) };`);
    assert.deepEqual(list, { role: 'listbox', label: 'Destinataires suggérés', expanded: 'true', active: 'ql-recipient-suggestions-0', names: ['Jean Dupont', 'Jeanne Dupuis'] });
    await keys([DOWN], [ENTER]);
    await session.waitFor('return document.querySelector("[name=to]").value === "jeanne.dupuis@hopital.invalid, ";', 'the suggestion taken');
    assert.equal(await session.execute('return document.getElementById("ql-recipient-suggestions");'), null);
    await keys('secretariat@msp.invalid');
    await session.waitFor('return document.querySelector("[data-role=recipient-count]")?.textContent === "2";', 'two recipients counted');
    await tabTo('form[data-form=compose] [name="subject"]');
    await keys('Bilan de Mme Durand');
    await tabTo('[data-role="body-html"]');
    // A line break and two blanks as typed reach the reader: the body keeps blanks while edited.
    await keys('Bonjour, ', [CTRL, 'b'], 'urgent', [CTRL, 'b'], ' à voir.');
    await session.waitFor('return /à voir\\.$/.test(document.querySelector("[data-role=body-html]").textContent);', 'the first line typed');
    await keys([SHIFT, ENTER]);
    await session.waitFor('return /à voir\\.(?:\\n|<br>)/.test(document.querySelector("[data-role=body-html]").innerHTML);', 'the line break');
    await keys('Deux  blancs.');
    await session.waitFor('return /blancs\\.$/.test(document.querySelector("[data-role=body-html]").textContent);', 'the body typed');
    const html = await session.execute('return document.querySelector("[data-role=body-html]").innerHTML;');
    assert.match(html, /Bonjour, <b>urgent<\/b>(?: |&nbsp;)à voir\./);
    assert.equal(await session.execute('return document.querySelector("[data-editor-command=bold]").getAttribute("aria-pressed");'), 'false');
    // The segmenter's words and graphemes, written once the frame has drawn: a count drawn while
    // "bla" was typed already says six words, so both figures are waited for.
    await session.waitFor('return document.querySelector("data[data-count=words]").value === "6" && document.querySelector("data[data-count=characters]").textContent === "36";', 'six words and 36 characters counted');
    if (OUTPUT) {
      mkdirSync(OUTPUT, { recursive: true });
      writeFileSync(join(OUTPUT, 'compose-form.png'), await session.screenshot());
    }
    await tabTo('form[data-form=compose] [data-action="send"]', true);
    await keys([ENTER]);
    const [sent] = await waitCalls('sendMessage', 1);
    assert.deepEqual(sent.params, {
      accountId: 'account_cabinet',
      message: {
        from: { address: 'dr.martin@cabinet.invalid', name: 'Dr Martin' },
        to: ['jeanne.dupuis@hopital.invalid', 'secretariat@msp.invalid'],
        bcc: ['trace@cabinet.invalid'],
        subject: 'Bilan de Mme Durand',
        text: 'Bonjour, urgent à voir.\nDeux  blancs.',
        html: sent.params.message.html,
      },
    });
    assert.match(sent.params.message.html, /à voir\.<br>Deux (?:&nbsp;|\u00a0)blancs\./);
    await session.waitFor('return document.querySelector("[data-role=send-notice]")?.textContent === "Message envoyé.";', 'the sent notice');
    await session.waitFor('return document.querySelector("form[data-form=compose]") === null;', 'the form gone');
  });

  test('a refused send keeps the form with its error; an unreachable server queues the message', async () => {
    await agentCall('fakeSeed', { once: { sendMessage: [{ error: { message: '550 5.1.1 destinataire inconnu' } }, { error: { message: 'connect ECONNREFUSED 192.0.2.1:465' } }] } });
    await tabTo('[data-action="compose.new"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("form[data-form=compose]") !== null;', 'the compose form');
    await tabTo('form[data-form=compose] [name="to"]');
    await keys('inconnu@msp.invalid');
    await tabTo('form[data-form=compose] [name="subject"]');
    await keys('Essai');
    await tabTo('form[data-form=compose] [data-action="send"]', true);
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("[data-role=compose-status] [role=alert]") !== null;', 'the error');
    assert.equal(await session.execute('return document.querySelector("[data-role=compose-status] [role=alert]").textContent;'), '550 5.1.1 destinataire inconnu');
    assert.equal(await session.execute('return document.querySelector("[name=subject]").value;'), 'Essai');
    await tabTo('form[data-form=compose] [data-action="send"]', true);
    await keys([ENTER]);
    await session.waitFor('return /^Hors ligne : le message a été mis en file d’attente/.test(document.querySelector("[data-role=send-notice]")?.textContent ?? "");', 'the queued notice');
    const drafts = await agentCall('draftList', {});
    assert.deepEqual(drafts.map((d) => [d.fields.to, d.fields.subject]), [[['inconnu@msp.invalid'], 'Essai']]);
    // The network comes back: the copy leaves and its draft goes.
    await session.execute('window.dispatchEvent(new Event("online")); return 1;');
    await waitCalls('sendMessage', 4);
    for (let i = 0; i < 600 && (await agentCall('draftList', {})).length > 0; i++) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await agentCall('draftList', {}), []);
  });

  test('a forward from the reading pane button carries the attachment', async () => {
    // The reading pane's forward button, as that pane will render it.
    await session.execute(`
      const b = document.createElement('button');
      b.type = 'button'; b.textContent = 'Transférer';
      b.setAttribute('data-action', 'message.forward'); b.setAttribute('data-message-id', 'm-1'); b.setAttribute('data-account-id', 'account_cabinet');
      document.querySelector('.app-compose-bar').append(b); return 1;`);
    await tabTo('[data-action="message.forward"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("form[data-form=compose][data-mode=forward]") !== null;', 'the forward form');
    const form = await session.execute(`return { subject: document.querySelector('[name=subject]').value,
      files: [...document.querySelectorAll('[data-role=attachments-list] .ql-attachment-name')].map((e) => e.textContent) };`);
    assert.deepEqual(form, { subject: "Fwd: Résultats d'analyses de Mme Durand", files: ['bilan.pdf'] });
    await tabTo('form[data-form=compose] [name="to"]');
    await keys('confrere@clinique.invalid');
    await tabTo('form[data-form=compose] [data-action="send"]', true);
    await keys([ENTER]);
    const all = await waitCalls('sendMessage', 5);
    const message = all[4].params.message;
    assert.equal(message.forwardOf, '<resultats-1@labo.invalid>');
    assert.deepEqual(message.attachments, [{ filename: 'bilan.pdf', mimeType: 'application/pdf', dataBase64: b64('%PDF-bilan') }]);
    assert.match(message.text, /---------- Message transféré ----------\nDe : Laboratoire du Centre <resultats@labo.invalid>/);
    assert.equal(typeof (await focused()), 'string');
  });
});
