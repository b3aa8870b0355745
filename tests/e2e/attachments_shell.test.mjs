// Attachments in the real quillane-desktop with the fake agent: the list with its risk line,
// "download all" as a stored ZIP read back by Python, a cancelled save that writes nothing, and a
// failing write that falls back to the browser download, saved through the shell's dialog.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { answerSaveDialog, runProgram, startDesktop, startWithFakeAgent, typePath } from './harness.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const b64 = (s) => Buffer.from(s).toString('base64');

describe('attachments', () => {
  let desktop;
  let session;

  before(async () => {
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    const m1 = script.page.messages.account_cabinet[0];
    m1.hasAttachments = true;
    m1.body.attachments = [
      { id: 'p1', filename: 'scan.pdf', mimeType: 'application/pdf', size: 11, dataBase64: b64('%PDF-scan-1') },
      { id: 'p2', filename: 'scan.pdf', mimeType: 'application/pdf', size: 11, dataBase64: b64('%PDF-scan-2') },
      { id: 'p3', filename: 'facture.pdf.exe', mimeType: 'application/octet-stream', size: 2, dataBase64: b64('MZ') },
    ];
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 2;', 'the account inbox');
    await session.execute(`document.querySelector('[data-component=message-row][data-message-id="${m1.id}"]').click();`);
    await session.waitFor('return document.querySelectorAll("[data-component=reading-pane-attachments] [data-role=message-attachment]").length === 3;', 'the attachment list');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  const answerDialog = (steps) => answerSaveDialog(desktop.env, steps);
  const saveTo = (file) => answerDialog(typePath(file));
  const click = (selector) => session.execute(`document.querySelector(${JSON.stringify(selector)}).click();`);
  const waitForFile = async (file) => {
    for (let i = 0; i < 1200 && !existsSync(file); i++) await sleep(50);
    await sleep(200);
    return readFileSync(file);
  };

  test('the list shows the risk line; download all asks first and saves the stored ZIP', async () => {
    const shown = await session.execute(`const list = document.querySelector('[data-component=reading-pane-attachments]');
      return { names: [...list.querySelectorAll('[data-role=message-attachment] .ql-reading-attachment-name')].map((n) => n.textContent),
        risk: list.querySelector('[data-attachment-risk]')?.textContent, riskOf: list.querySelector('[data-attachment-risk]')?.closest('[data-attachment-id]').getAttribute('data-attachment-id') };`);
    assert.deepEqual(shown, { names: ['scan.pdf', 'scan.pdf', 'facture.pdf.exe'], risk: 'Nom de fichier maquillé pour cacher son vrai type : ne l’ouvrez pas.', riskOf: 'p3' });
    writeFileSync(join(OUTPUT, 'attachments-list.png'), await session.screenshot());
    await click('[data-action="attachment.downloadAll"]');
    await session.waitFor('return document.querySelector("[data-role=attachment-confirm]")?.textContent.includes("Une pièce jointe est à risque. Tout enregistrer quand même ?") === true;', 'the question');
    await click('[data-action="attachment.confirmDownload"]');
    const file = join(desktop.home, 'tout.zip');
    await saveTo(file);
    await waitForFile(file);
    const check = await runProgram('/usr/bin/python3', ['-c', `import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({'entries': [[i.filename, i.flag_bits, i.compress_type, z.read(i).decode('latin1')] for i in z.infolist()], 'bad': z.testzip()}))`, file]);
    assert.deepEqual(JSON.parse(check.stdout), { entries: [['scan.pdf', 2048, 0, '%PDF-scan-1'], ['scan (2).pdf', 2048, 0, '%PDF-scan-2'], ['facture.pdf.exe', 2048, 0, 'MZ']], bad: null });
  });

  test('a cancelled save writes nothing and offers nothing more', async () => {
    await click('[data-action="attachment.download"][data-attachment-id="p1"]');
    await answerDialog([['key', 'Escape']]);
    await sleep(1500);
    assert.equal((await runProgram('xdotool', ['search', '--name', 'Enregistrer sous'], desktop.env)).stdout.trim(), '');
    assert.doesNotMatch(session.logs.stderr, /téléchargement/);
  });

  test('a failing write falls back to the download, saved where the second dialog says', async () => {
    await click('[data-action="attachment.download"][data-attachment-id="p2"]');
    // Not even root may create a file there: the shell's write fails.
    await saveTo('/proc/scan.pdf');
    const file = join(desktop.home, 'repli.pdf');
    await saveTo(file);
    assert.equal((await waitForFile(file)).toString('latin1'), '%PDF-scan-2');
  });
});
