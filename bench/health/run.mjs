// Health documents benchmark: in the real quillane-desktop with the fake agent, the time from
// opening a message that carries a 10 MiB XDM package (64 deflated CDA documents, each with an
// embedded PDF) to the frame in which its 64 cards are painted; beside, in the same page and the
// same run, the same getAttachment transfer alone followed by jszip unpacking every entry.
// Rounds alternate the two. Prints the figures; asserts nothing about speed.
// Usage: dbus-run-session -- node run.mjs <quillane-desktop> [rounds]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDesktop } from '../../tests/e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const [binary, roundsArg] = process.argv.slice(2);
const rounds = Math.max(3, Number(roundsArg ?? 5));
const LIMIT = 10_485_760;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The package, written by Python's zipfile: 64 CDA documents whose PDFs (random bytes, so that
// deflate cannot shrink them away) are sized to bring the archive just under 10 MiB. No
// METADATA.XML: the reader takes the first 64 entries of an archive, all of them documents here.
const PACKAGE = `
import base64, io, os, random, sys, zipfile
def build(pdf_size):
    rnd = random.Random(7)
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
        for i in range(64):
            pdf = b'%PDF-1.4\\n' + rnd.randbytes(pdf_size)
            cda = ('<?xml version="1.0" encoding="UTF-8"?>\\n<ClinicalDocument xmlns="urn:hl7-org:v3">'
                   '<code code="11502-2" displayName="CR d\\u2019examens biologiques" codeSystem="2.16.840.1.113883.6.1"/>'
                   f'<title>Compte rendu {i + 1}</title><effectiveTime value="20261218081200+0100"/>'
                   '<recordTarget><patientRole><id root="1.2.250.1.213.1.4.8" extension="285057800608409"/>'
                   '<patient><name><given>Claire</given><family>DURAND</family></name><administrativeGenderCode code="F"/><birthTime value="19850512"/></patient></patientRole></recordTarget>'
                   '<author><assignedAuthor><assignedPerson><name><given>Anne</given><family>MARTIN</family></name></assignedPerson></assignedAuthor></author>'
                   '<component><nonXMLBody><text mediaType="application/pdf" representation="B64">'
                   + base64.b64encode(pdf).decode() + '</text></nonXMLBody></component></ClinicalDocument>')
            z.writestr(f'IHE_XDM/SUBSET01/DOC{i + 1:04d}.XML', cda)
    return b.getvalue()
size = 100_000
data = build(size)
size = int(size * (${LIMIT} - 200_000) / len(data))
data = build(size)
while len(data) > ${LIMIT}:
    size -= 2_000
    data = build(size)
sys.stdout.write(base64.b64encode(data).decode())
`;

const work = mkdtempSync(join(tmpdir(), 'bench-health-'));
const zipBase64 = execFileSync('python3', ['-c', PACKAGE], { encoding: 'utf8', maxBuffer: 64 << 20 });
const zipBytes = Buffer.from(zipBase64, 'base64').length;
const script = JSON.parse(readFileSync(join(here, '../../tests/fake-agent/seeds/cabinet.json'), 'utf8'));
const messages = script.page.messages.account_cabinet;
messages[0].hasAttachments = true;
messages[0].body.attachments = [{ id: 'xdm-1', filename: 'paquet-xdm.zip', mimeType: 'application/zip', size: zipBytes, dataBase64: zipBase64 }];
const scriptFile = join(work, 'script.json');
writeFileSync(scriptFile, JSON.stringify(script));
const JSZIP = readFileSync(require.resolve('jszip/dist/jszip.min.js'), 'utf8');

const desktop = await startDesktop();
const opening = [];
const baseline = [];
try {
  const session = await desktop.session(binary, {
    env: { QUILLANE_AGENT_ENTRY: join(here, '../../tests/fake-agent/fake-agent.mjs'), QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT: scriptFile },
  });
  await session.waitFor('return document.querySelectorAll("[data-component=message-row]").length === 2;', 'the two messages');
  // jszip in the page, through the driver (the page's own policy allows no such script).
  await session.execute(`${JSZIP}\nreturn typeof window.JSZip;`);
  const open = (index) => session.execute(`document.querySelectorAll('[data-component="message-row"]')[${index}].click(); return 1;`);
  for (let i = 0; i < rounds; i += 1) {
    // Another message first, so that the package's message opens afresh.
    await open(1);
    await session.waitFor('return document.querySelector(\'[data-component="reading-pane"][data-state="open"][data-message-id="m-2"]\') !== null && document.querySelector(\'[data-component="reading-pane-health"]\') === null;', 'the other message open');
    await session.execute(`window.__banc = { start: performance.now() };
      const look = () => (document.querySelectorAll('[data-component="reading-pane-health"] [data-role="health-card"]').length === 64 ? (window.__banc.painted = performance.now()) : requestAnimationFrame(look));
      requestAnimationFrame(look); return 1;`);
    await open(0);
    await session.waitFor('return window.__banc.painted !== undefined;', 'the 64 cards');
    opening.push(await session.execute('return window.__banc.painted - window.__banc.start;'));

    const r = await session.executeAsync(`const t = performance.now();
      const answer = await window.__QUILLANE__.invoke('agent_call', { method: 'getAttachment', params: { accountId: 'account_cabinet', messageId: 'm-1', attachmentId: 'xdm-1' } });
      const text = atob(answer.dataBase64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
      const zip = await window.JSZip.loadAsync(bytes);
      let n = 0;
      for (const entry of Object.values(zip.files)) if (!entry.dir) { await entry.async('uint8array'); n += 1; }
      return [performance.now() - t, n];`);
    if (r.err) throw new Error(r.err);
    baseline.push(r.ok[0]);
  }
  await session.close();
} finally {
  await desktop.cleanup();
  rmSync(work, { recursive: true, force: true });
}

const ms = (x) => `${x.toFixed(0)} ms`;
console.log(`package: ${zipBytes} bytes, 64 CDA documents; ${rounds} rounds; load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
console.log(`opening until the cards are painted: median ${ms(median(opening))} (${opening.map(ms).join(', ')})`);
console.log(`baseline getAttachment + jszip:      median ${ms(median(baseline))} (${baseline.map(ms).join(', ')})`);
console.log(`ratio: ${(median(opening) / median(baseline)).toFixed(2)} (target at most 1.3)`);
