// The open message's actions in the real quillane-desktop with the fake agent, by keyboard only:
// a newsletter with its 60 images blocked (nothing fetched; a screenshot to look at), a read
// receipt sent raw and read back by Python's email package, "ecole" found as "École" inside the
// folded quote, the print document under its own policy in its hidden frame, an invitation
// answered, and the open message handed to the tasks area.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { startDesktop } from '../e2e/harness.mjs';
import { KEY, pressKeys, tabTo } from '../e2e/keyboard.mjs';
import { startTripwire } from '../tripwire/tripwire.mjs';

const BINARY = process.env.QUILLANE_DESKTOP;
const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const ACCOUNT = 'account_cabinet';
const PANE = 'document.querySelector("[data-component=reading-pane]")';
const PASS = { server: 'mx.cabinet.invalid', results: { spf: 'pass', dkim: 'pass', dmarc: 'pass' } };

// A newsletter of about 150 KB with 60 remote images, all pointing at the tripwire.
function newsletter(wire) {
  const blocks = [];
  for (let i = 0; i < 60; i++) {
    blocks.push(`<tr><td><img src="${wire.url('http', `/lettre/${i}.png`)}" width="560" height="200" alt=""></td></tr>`
      + `<tr><td><h2>Rubrique ${i + 1}</h2><p>${'Actualités de la formation continue et des recommandations de bonne pratique. '.repeat(30)}</p></td></tr>`);
  }
  return `<table role="presentation" width="600" align="center">${blocks.join('')}</table>`;
}

const REPORT = (wire) => ({
  id: 'cr-1',
  uid: 4,
  folder: 'INBOX',
  messageId: '<cr-1@clinique.invalid>',
  subject: 'Compte rendu opératoire de M. Petit',
  from: 'Dr Claire Roux <claire.roux@clinique.invalid>',
  to: ['dr.martin@cabinet.invalid'],
  date: '2026-12-18T10:00:00Z',
  seen: false,
  authentication: PASS,
  full: { dispositionNotificationTo: 'Dr Claire Roux <claire.roux@clinique.invalid>' },
  body: {
    html: `<p id="debut">Cher confrère, veuillez trouver le compte rendu ci-dessous.</p><img src="${wire.url('https', '/impression.png')}" width="300" height="120" alt="logo"><script>document.body.dataset.ran = "oui"</script>`
      + '<div class="gmail_quote">Le 17 déc., vous avez écrit :<blockquote type="cite"><p>Le patient sort de l’École de kinésithérapie.</p></blockquote></div>',
  },
});

const INVITATION = [
  'BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Clinique//Agenda//FR', 'METHOD:REQUEST', 'BEGIN:VEVENT',
  'UID:rdv-staff-21@clinique.invalid', 'SEQUENCE:1', 'DTSTAMP:20261210T080000Z',
  'DTSTART:20261221T130000Z', 'DTEND:20261221T140000Z', 'SUMMARY:Réunion de service', 'LOCATION:Salle 2',
  'ORGANIZER;CN=Claire Roux:mailto:claire.roux@clinique.invalid',
  'ATTENDEE;PARTSTAT=NEEDS-ACTION;CN=Dr Martin:mailto:dr.martin@cabinet.invalid',
  'END:VEVENT', 'END:VCALENDAR', '',
].join('\r\n');

const INVITED = {
  id: 'inv-1', uid: 5, folder: 'INBOX', messageId: '<inv-1@clinique.invalid>', subject: 'Invitation : Réunion de service',
  from: 'Claire Roux <claire.roux@clinique.invalid>', to: ['dr.martin@cabinet.invalid'], date: '2026-12-10T08:00:00Z', seen: true,
  authentication: PASS, hasAttachments: true,
  body: {
    text: 'Claire Roux vous invite à « Réunion de service ».',
    attachments: [{ id: 'ics', filename: 'invitation.ics', mimeType: 'text/calendar; method=REQUEST', size: INVITATION.length, dataBase64: Buffer.from(INVITATION).toString('base64') }],
  },
};

async function agentCall(session, method, params) {
  const r = await session.invoke('agent_call', { method, params });
  if ('err' in r) throw new Error(r.err);
  return r.ok;
}

// Opens the "more" menu of the toolbar and chooses a command, by keyboard.
async function moreCommand(session, action) {
  await tabTo(session, '[data-component=reading-pane] details[data-role=reading-more] > summary');
  await pressKeys(session, [KEY.ENTER]);
  await tabTo(session, `[data-role=reading-more] [data-action="${action}"]`);
  await pressKeys(session, [KEY.ENTER]);
}

describe('the open message by keyboard', () => {
  let desktop;
  let session;
  let wire;
  before(async () => {
    wire = await startTripwire();
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    const letter = {
      id: 'n-1', uid: 3, folder: 'INBOX', messageId: '<lettre-3@infos-sante.invalid>',
      subject: 'Lettre d’information de décembre', from: 'Infos Santé <lettre@infos-sante.invalid>',
      to: ['dr.martin@cabinet.invalid'], date: '2026-12-18T11:30:00Z', seen: false, authentication: PASS,
      body: { html: newsletter(wire) },
    };
    script.page.messages[ACCOUNT] = [letter, REPORT(wire), ...script.page.messages[ACCOUNT], INVITED];
    script.page.settings = { readReceipts: { offerOnRequest: true } };
    // The newsletter is larger than one environment variable may be: the script goes in a file.
    const scriptFile = join(desktop.home, 'agent-script.json');
    writeFileSync(scriptFile, JSON.stringify(script));
    session = await desktop.session(BINARY, {
      env: { QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT: scriptFile },
    });
    await session.waitFor('return document.querySelectorAll("[data-component=message-row]").length === 5;', 'the five rows', 120_000);
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
    if (wire) await wire.close();
  });

  test('the newsletter opens with its 60 images blocked and nothing fetched', async () => {
    await session.execute('document.querySelector("[data-role=message-list]").focus();');
    await pressKeys(session, [KEY.DOWN]);
    await session.waitFor(`const f = ${PANE}?.querySelector("iframe[data-role=message-html-body]");
      return ${PANE}.getAttribute("data-message-id") === "n-1" && f?.contentDocument?.readyState === "complete" && f.contentDocument.querySelectorAll("img").length === 60;`, 'the newsletter in its frame');
    await sleep(1000);
    const seen = await session.execute(`const pane = ${PANE};
      const doc = pane.querySelector("iframe[data-role=message-html-body]").contentDocument;
      return {
        blocked: doc.querySelectorAll("img[data-quillane-blocked-src]:not([src])").length,
        summary: pane.querySelector("[data-component=message-protection] .message-protection-summary")?.textContent,
        show: pane.querySelector("[data-component=message-protection] [data-action='message.showRemoteContent']")?.textContent,
        tabs: [...pane.querySelectorAll("[data-role=dock-tabs] [role=tab]")].map((t) => t.textContent),
      };`);
    assert.equal(seen.blocked, 60);
    // Its sender never wrote before: the first-contact tip joins the protection summary.
    assert.equal(seen.summary, 'Premier message de cet expéditeur · Images masquées');
    const searched = (await agentCall(session, 'fakeCallLog', {})).filter((c) => c.method === 'searchMessages').map((c) => c.params);
    assert.deepEqual(searched, [{ accountId: ACCOUNT, criteria: { from: 'lettre@infos-sante.invalid' }, limit: 20 }]);
    assert.equal(seen.show, 'Afficher les images');
    assert.deepEqual(wire.hits, [], 'no image was asked for');
    if (OUTPUT) {
      mkdirSync(OUTPUT, { recursive: true });
      writeFileSync(join(OUTPUT, 'reading-newsletter-blocked.png'), await session.screenshot());
    }
  });

  test('a read receipt leaves raw and reads back in Python’s email package', async () => {
    await session.execute('document.querySelector("[data-component=message-row][aria-selected=true]").focus();');
    await pressKeys(session, [KEY.DOWN]);
    await session.waitFor(`return ${PANE}.getAttribute("data-message-id") === "cr-1" && ${PANE}.querySelector("[data-role=read-receipt]") !== null;`, 'the receipt offer');
    assert.equal(await session.execute(`return ${PANE}.querySelector("[data-role=read-receipt] p").textContent;`), 'L’expéditeur demande un accusé de lecture.');
    await tabTo(session, '[data-action="message.sendReadReceipt"]');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(`return ${PANE}.querySelector("[data-role=read-receipt]") === null;`, 'the offer resolved');
    const sent = (await agentCall(session, 'fakeState', {})).sentRaw;
    assert.equal(sent.length, 1);
    assert.deepEqual(sent[0].to, ['claire.roux@clinique.invalid']);
    const read = execFileSync('/usr/bin/python3', ['-c', String.raw`
import email, email.policy, json, sys
m = email.message_from_string(sys.stdin.read(), policy=email.policy.default)
parts = list(m.iter_parts())
print(json.dumps({
  'type': m.get_content_type(), 'report': m.get_param('report-type'), 'subject': str(m['subject']),
  'id': str(m['message-id']), 'to': str(m['to']), 'from': str(m['from']),
  'parts': [p.get_content_type() for p in parts],
  'text': parts[0].get_content(),
  'machine': parts[1].as_string(),
  'defects': [str(d) for d in m.defects] + [str(d) for p in parts for d in p.defects],
}))`], { input: sent[0].raw }).toString();
    const mail = JSON.parse(read);
    assert.equal(mail.type, 'multipart/report');
    assert.equal(mail.report, 'disposition-notification');
    assert.equal(mail.subject, 'Lu : Compte rendu opératoire de M. Petit');
    assert.match(mail.id, /^<mdn_[^@>]+@cabinet\.invalid>$/);
    assert.equal(mail.id, sent[0].messageId);
    assert.equal(mail.to, 'claire.roux@clinique.invalid');
    assert.equal(mail.from, 'dr.martin@cabinet.invalid');
    assert.deepEqual(mail.parts, ['text/plain', 'message/disposition-notification']);
    assert.match(mail.text, /Compte rendu opératoire de M\. Petit/);
    for (const line of ['Reporting-UA: QUILLANE', 'Final-Recipient: rfc822;dr.martin@cabinet.invalid', 'Original-Message-ID: <cr-1@clinique.invalid>', 'Disposition: manual-action/MDN-sent-manually; displayed']) {
      assert.ok(mail.machine.includes(line), `${line} in ${mail.machine}`);
    }
    assert.deepEqual(mail.defects, []);
  });

  test('"ecole" finds "École" in the folded quote, which opens', async () => {
    await moreCommand(session, 'message.find');
    await session.waitFor('return document.activeElement?.getAttribute("name") === "messageFind";', 'the find field focused');
    await pressKeys(session, 'ecole');
    await session.waitFor(`const f = ${PANE}.querySelector("iframe[data-role=message-html-body]");
      return f?.contentDocument?.readyState === "complete" && f.contentDocument.querySelector("mark[data-quillane-find=current]")?.textContent === "École";`, 'the whole word marked in the frame');
    const found = await session.execute(`const doc = ${PANE}.querySelector("iframe[data-role=message-html-body]").contentDocument;
      const mark = doc.querySelector("mark[data-quillane-find=current]");
      return { mark: mark.textContent, open: mark.closest("details[data-quillane-quote]")?.open ?? null, count: ${PANE}.querySelector("[data-role=message-find-count]").textContent, focus: document.activeElement?.getAttribute("name") };`);
    assert.deepEqual(found, { mark: 'École', open: true, count: '1 sur 1', focus: 'messageFind' });
    await pressKeys(session, [KEY.ESCAPE]);
    await session.waitFor(`return ${PANE}.querySelector("[data-role=message-find]") === null;`, 'the find bar closed');
  });

  test('the print document keeps to its own policy in its hidden frame', async () => {
    // Remote content shown in the pane: its https image reaches the tripwire from the pane.
    await tabTo(session, '[data-component=message-protection] [data-action="message.showRemoteContent"]');
    await pressKeys(session, [KEY.ENTER]);
    const deadline = Date.now() + 10_000;
    while (wire.hitsFor('https').length === 0 && Date.now() < deadline) await sleep(100);
    assert.ok(wire.hitsFor('https').length > 0, 'the pane loads the allowed image');
    // The print dialog is the engine's: here the frame's print() only records that it was asked.
    await session.execute(`const get = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, "contentWindow").get;
      Object.defineProperty(HTMLIFrameElement.prototype, "contentWindow", { configurable: true, get() {
        const w = get.call(this);
        if (w && this.getAttribute("data-role") === "print-frame") w.print = () => { window.__printed = (window.__printed ?? 0) + 1; };
        return w;
      } });
      return true;`);
    await sleep(500);
    wire.reset();
    await moreCommand(session, 'message.print');
    await session.waitFor('return window.__printed === 1;', 'print asked');
    await sleep(1500);
    const frame = await session.execute(`const f = document.querySelector("iframe[data-role=print-frame]");
      const doc = f.contentDocument;
      return {
        sandbox: f.getAttribute("sandbox"),
        policy: doc.querySelector("meta[http-equiv=Content-Security-Policy]")?.getAttribute("content"),
        referrer: doc.querySelector("meta[name=referrer]")?.getAttribute("content"),
        title: doc.querySelector("h1")?.textContent,
        body: doc.getElementById("debut")?.textContent,
        ran: doc.body.dataset.ran ?? null,
        image: [...doc.images].map((i) => i.complete && i.naturalWidth > 0),
      };`);
    assert.deepEqual(frame, {
      sandbox: 'allow-same-origin allow-modals',
      policy: "default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:",
      referrer: 'no-referrer',
      title: 'Compte rendu opératoire de M. Petit',
      body: 'Cher confrère, veuillez trouver le compte rendu ci-dessous.',
      ran: null,
      image: [false],
    });
    assert.deepEqual(wire.hits, [], 'the print document fetched nothing');
    // The keyboard is back in the page, on the menu that printed, not in the hidden frame; once a
    // key is pressed there, the frame goes.
    assert.equal(await session.execute('return document.activeElement?.closest("iframe") ? "IFRAME" : document.activeElement?.closest("[data-role=reading-more]") ? "MENU" : document.activeElement?.tagName;'), 'MENU');
    await pressKeys(session, [KEY.SHIFT]);
    await session.waitFor('return document.querySelector("iframe[data-role=print-frame]") === null;', 'the print frame removed');
  });

  test('an invitation answered by keyboard leaves as a REPLY mail and is saved in the calendar', async () => {
    await agentCall(session, 'fakeCallLog', { clear: true });
    // The oldest message, at the end of the list.
    await session.execute('document.querySelector("[data-component=message-row][aria-selected=true]").focus();');
    await pressKeys(session, [KEY.END]);
    await session.waitFor(`return ${PANE}.getAttribute("data-message-id") === "inv-1" && ${PANE}.getAttribute("data-state") === "open";`, 'the invitation message open');
    await session.waitFor(`return ${PANE}.querySelector("[data-role=invitation]") !== null;`, 'the invitation block');
    const block = await session.execute(`const b = ${PANE}.querySelector("[data-role=invitation]");
      return { kind: b.getAttribute("data-invitation-kind"), title: b.querySelector("h3").textContent, answers: [...b.querySelectorAll("[data-action='invitation.respond']")].map((x) => x.textContent) };`);
    assert.deepEqual(block, { kind: 'request', title: 'Invitation Réunion de service', answers: ['Accepter', 'Peut-être', 'Refuser'] });
    await tabTo(session, '[data-action="invitation.respond"][data-response="ACCEPTED"]');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(`return ${PANE}.querySelector("[data-role=invitation-sent]")?.textContent === "Réponse envoyée à l’organisateur : Accepté";`, 'the answer sent');
    const calls = await agentCall(session, 'fakeCallLog', {});
    assert.deepEqual(calls.filter((c) => c.method === 'respondToMeeting').map((c) => c.params), [{ accountId: ACCOUNT, messageId: 'inv-1', response: 'ACCEPTED' }]);
    const sent = (await agentCall(session, 'fakeState', {})).sentRaw.at(-1);
    assert.deepEqual(sent.to, ['claire.roux@clinique.invalid']);
    const mail = JSON.parse(execFileSync('/usr/bin/python3', ['-c', String.raw`
import email, email.policy, json, sys
m = email.message_from_string(sys.stdin.read(), policy=email.policy.default)
parts = list(m.iter_parts())
cal = [p for p in parts if p.get_content_type() == 'text/calendar'][0]
print(json.dumps({ 'type': m.get_content_type(), 'subject': str(m['subject']), 'inReplyTo': str(m['in-reply-to']),
  'parts': [p.get_content_type() for p in parts], 'method': cal.get_param('method'), 'calendar': cal.get_content() }))`], { input: sent.raw }).toString());
    assert.equal(mail.type, 'multipart/alternative');
    assert.deepEqual(mail.parts, ['text/plain', 'text/calendar']);
    assert.equal(mail.method, 'REPLY');
    assert.equal(mail.subject, 'Accepté : Réunion de service');
    assert.equal(mail.inReplyTo, '<inv-1@clinique.invalid>');
    const lines = mail.calendar.replace(/\r\n[ \t]/g, '').split(/\r\n/);
    assert.ok(lines.includes('METHOD:REPLY'));
    assert.ok(lines.includes('UID:rdv-staff-21@clinique.invalid'));
    assert.ok(lines.includes('ATTENDEE;PARTSTAT=ACCEPTED;CN="Dr Martin":mailto:dr.martin@cabinet.invalid'), mail.calendar);
    // Accepted: the event goes into the user's calendar, without the METHOD line.
    await session.waitFor(`return ${PANE}.querySelector("[data-role=invitation]").textContent.includes("Ajouté à votre agenda.");`, 'saved to the calendar');
    const saved = (await agentCall(session, 'fakeCallLog', {})).filter((c) => c.method === 'calendarEventSave').map((c) => c.params.icalendar);
    assert.equal(saved.length, 1);
    assert.match(saved[0], /UID:rdv-staff-21@clinique\.invalid/);
    assert.doesNotMatch(saved[0], /^METHOD:/m);
  });

  test('"Créer une tâche" in the more menu hands the open message to the tasks area, by keyboard', async () => {
    await moreCommand(session, 'message.createTask');
    await session.waitFor('return document.activeElement?.matches("form[data-form=tasksTask] input[name=summary]") === true;', 'the new task’s summary focused');
    assert.equal(await session.execute('return document.activeElement.value;'), 'Invitation : Réunion de service');
  });
});
