// The health card in the real quillane-desktop: the shell's card reader over softhsm2's module and
// a token written at test time (the holder and professional records public, the activity private),
// driven from the producer settings section with the keyboard. The PIN must reach the card only.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { pressKeys as keys } from './keyboard.mjs';
import { startDesktop, startWithFakeAgent, tempDir } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const OUTPUT = process.env.E2E_OUTPUT ?? join(here, 'output');
const ENTER = '\uE007';
const PIN = '73915';
const WRONG_PIN = '48260';

async function shot(session, name) {
  mkdirSync(OUTPUT, { recursive: true });
  await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); await new Promise((r) => setTimeout(r, 300));');
  writeFileSync(join(OUTPUT, name), await session.screenshot());
}

const latin1 = (text) => [...text].map((c) => c.charCodeAt(0));
const tlv = (tag, value) => [tag, value.length, ...value];
const HOLDER = tlv(0xe4, [...tlv(0x81, latin1('LEFEVRE')), ...tlv(0x84, latin1('Hélène'))]);
const PROFESSIONAL = tlv(0xed, [...tlv(0x80, [0]), ...tlv(0x81, latin1('810001234567')), ...tlv(0x82, [10]), ...tlv(0x84, latin1('LEFEVRE-MARTIN')), ...tlv(0x85, latin1('SM01'))]);
const ACTIVITY = tlv(0xee, [...tlv(0x80, [1]), ...tlv(0x81, [1]), ...tlv(0x83, [1]), ...tlv(0x84, latin1('Cabinet du Parc')), ...tlv(0x85, latin1('31234567890')), ...tlv(0x86, latin1('SA07'))]);

/** A softhsm2 token labelled CPS holding the card's three records; answers its configuration file. */
function writeToken(dir) {
  const conf = join(dir, 'softhsm2.conf');
  mkdirSync(join(dir, 'tokens'));
  writeFileSync(conf, `directories.tokendir = ${join(dir, 'tokens')}\nobjectstore.backend = file\nlog.level = ERROR\n`);
  const env = { ...process.env, SOFTHSM2_CONF: conf };
  execFileSync(process.env.SOFTHSM2_UTIL, ['--init-token', '--free', '--label', 'CPS', '--pin', PIN, '--so-pin', '5678'], { env, stdio: 'ignore' });
  const put = (label, bytes, privateObject) => {
    const file = join(dir, `${label}.bin`);
    writeFileSync(file, Buffer.from(bytes));
    execFileSync(process.env.PKCS11_TOOL, ['--module', process.env.SOFTHSM2_MODULE, '--token-label', 'CPS', '--login', '--pin', PIN, '--write-object', file, '--type', 'data', '--label', label, ...(privateObject ? ['--private'] : [])], { env, stdio: 'ignore' });
  };
  put('CPS_NAME_PS', HOLDER, false);
  put('CPS_INFO_PS', PROFESSIONAL, false);
  put('CPS_ACTIVITY_01_PS', ACTIVITY, true);
  return conf;
}

/** Every file under a directory, with its text. */
function filesUnder(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    const info = statSync(path);
    if (info.isDirectory()) out.push(...filesUnder(path));
    else if (info.isFile() && info.size < 5_000_000) out.push([path, readFileSync(path, 'latin1')]);
  }
  return out;
}

describe('the health card in the producer section', () => {
  let desktop;
  let session;
  let tokenDir;
  let callLog;
  const agent = async (method, params = {}) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok(!('err' in r), r.err);
    return r.ok;
  };
  const field = (name) => session.execute(`return document.querySelector('form[data-form="settings.producer"] [name="${name}"]').value;`);
  const cardStatus = () => session.execute('return document.querySelector(\'[data-role="settings-producer-card"] .settings-status\')?.textContent ?? null;');

  before(async () => {
    tokenDir = tempDir();
    const conf = writeToken(tokenDir);
    callLog = join(tokenDir, 'calls.jsonl');
    const script = JSON.parse(readFileSync(join(here, '../fake-agent/seeds/cabinet.json'), 'utf8'));
    // The producer section shows for an MSSanté account.
    const cabinet = script.page.accounts[0];
    cabinet.account = { ...cabinet.account, type: 'mssante', email: 'lefevre@medecin.mssante.fr' };
    script.page.callLog = callLog;
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, script, { env: { SOFTHSM2_CONF: conf } });
    await session.waitFor('return document.querySelector("[data-role=message-list]") !== null;', 'the frame on the account');
    await session.execute('document.querySelector(\'[data-action="app.panel"][data-panel="settings"]\').focus(); return 1;');
    await keys(session, ENTER);
    await session.waitFor('return document.querySelector(\'[data-role="settings-nav-search"]\') !== null;', 'the settings');
    // The producer section shows once the settings know the MSSanté account; a search typed
    // before that finds no section to open.
    await session.waitFor('return document.querySelector(\'[data-action="settings.section"][data-section="producer"]\') !== null;', 'the producer section listed');
    await session.execute('const s = document.querySelector(\'[data-role="settings-nav-search"]\'); s.focus(); s.select(); return 1;');
    await keys(session, ...'producteur');
    await session.waitFor('return document.querySelector(\'[data-action="settings.producer.readCps"]\') !== null;', 'the producer section');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('without the PIN only the professional fields are filled', async () => {
    await session.execute('document.querySelector(\'[data-action="settings.producer.readCps"]\').focus(); return 1;');
    await keys(session, ENTER);
    await session.waitFor('return /^Rempli depuis votre carte CPS/.test(document.querySelector(\'[data-role="settings-producer-card"] .settings-status\')?.textContent ?? "");', 'the card read');
    assert.equal(await cardStatus(), 'Rempli depuis votre carte CPS (4 champs) : vérifiez, puis enregistrez.');
    assert.deepEqual(
      [await field('idNatPs'), await field('family'), await field('given'), await field('specialtyCode'), await field('idNatSt'), await field('organizationName')],
      ['810001234567', 'LEFEVRE-MARTIN', 'Hélène', 'G15_10/SM01', '', ''],
    );
  });

  test('a wrong PIN says so and leaves the form as it was', async () => {
    await session.execute('document.querySelector(\'[data-role="settings-producer-card"] summary\').focus(); return 1;');
    await keys(session, ENTER);
    await session.execute('document.querySelector(\'form[data-form="settings.producer.readCpsWithPin"] [name="pin"]\').focus(); return 1;');
    await keys(session, ...WRONG_PIN, ENTER);
    await session.waitFor('return document.querySelector(\'[data-cps-error]\') !== null;', 'the card error');
    assert.equal(await session.execute('return document.querySelector(\'[data-cps-error]\').getAttribute("data-cps-error");'), 'code-faux');
    assert.equal(await cardStatus(), 'Code porteur incorrect. Attention : trois codes faux bloquent la carte.');
    assert.equal(await session.execute('return document.querySelector(\'[name="pin"]\').value;'), '');
    // The PIN form stays open after the wrong PIN.
    assert.equal(await session.execute('return document.querySelector(\'[data-role="settings-producer-card"] details\').open;'), true);
  });

  test('with the PIN the activity fills the organisation too, and the PIN is kept nowhere', async () => {
    await session.execute('document.querySelector(\'form[data-form="settings.producer.readCpsWithPin"] [name="pin"]\').focus(); return 1;');
    await keys(session, ...PIN, ENTER);
    await session.waitFor('return /^Rempli depuis votre carte CPS/.test(document.querySelector(\'[data-role="settings-producer-card"] .settings-status\')?.textContent ?? "");', 'the card read with the PIN');
    assert.deepEqual(
      [await field('idNatPs'), await field('idNatSt'), await field('organizationName'), await field('healthcareFacilityTypeCode')],
      ['810001234567', '31234567890', 'Cabinet du Parc', 'SA07'],
    );
    assert.equal(await cardStatus(), 'Rempli depuis votre carte CPS (7 champs) : vérifiez, puis enregistrez.');
    assert.equal(await session.execute('return document.querySelector(\'[name="pin"]\').value;'), '');
    await shot(session, 'health-card.png');

    // Saved from the keyboard, once the practice setting (never on the card) is chosen: the
    // identity reaches the settings, the PIN nothing.
    await session.execute('document.querySelector(\'form[data-form="settings.producer"] [name="practiceSettingCode"]\').focus(); return 1;');
    await keys(session, ...'Amb');
    await session.waitFor('return document.querySelector(\'form[data-form="settings.producer"] [name="practiceSettingCode"]\').value === "AMBULATOIRE";', 'the practice setting chosen by typing');
    await session.execute('document.querySelector(\'form[data-form="settings.producer"] [name="telecom"]\').focus(); return 1;');
    await keys(session, ...'0102030405', ENTER);
    await session.waitFor('return document.querySelector(\'[data-action="settings.producer.clear"]\') !== null;', 'the saved identity');
    const state = await agent('fakeState');
    assert.equal(state.settings.health.producer.professional.idNatPs, '810001234567');
    for (const pin of [PIN, WRONG_PIN]) {
      assert.ok(!JSON.stringify(state.settings).includes(pin), 'the PIN in the settings');
      assert.ok(!readFileSync(callLog, 'utf8').includes(pin), 'the PIN in an agent call');
      for (const [path, text] of filesUnder(desktop.home)) assert.ok(!text.includes(pin), `the PIN in ${path}`);
      assert.ok(!session.logs.stderr.includes(pin) && !session.logs.stdout.includes(pin), 'the PIN in the program output');
    }
  });
});
