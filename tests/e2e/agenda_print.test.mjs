// The agenda's print-out alone in WebKitGTK: the document the page builds for a week is loaded
// into a web view of its own and printed to PDF, which pdfinfo and pdftotext then read. The
// document runs no script and names no private event.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { startXvfb, tempDir } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const src = join(here, '../../apps/host/ui/src');

// Builds the print document of the week of 14 December 2026 with the page's own code.
const ENTRY = `
import { createAppLocaleStore } from ${JSON.stringify(join(src, 'i18n/index.ts'))};
import { createAgendaController } from ${JSON.stringify(join(src, 'calendar/agenda-controller.ts'))};
import { createEvent } from ${JSON.stringify(join(src, 'calendar/events.ts'))};
import { agendaPrintDocument } from ${JSON.stringify(join(src, 'calendar/print.ts'))};
const at = (d, h, m = 0) => ({ year: 2026, month: 12, day: d, hour: h, minute: m, second: 0, dateOnly: false, utc: false, tzid: 'Europe/Paris' });
const now = Date.UTC(2026, 11, 16, 9);
const events = [
  createEvent({ calendarId: 'a', uid: 'p@x', summary: 'Bilan secret Durand', start: at(15, 9), end: at(15, 10), location: 'Salle 3', classification: 'PRIVATE', now }),
  createEvent({ calendarId: 'a', uid: 's@x', summary: 'Staff du cabinet', start: at(16, 14), end: at(16, 15), categories: ['Équipe'], now }),
];
const calendars = [{ id: 'a', displayName: 'Cabinet', color: '#3b6fd6', caldavUrl: null, readOnly: false, visible: true }];
const store = { list: async () => calendars, save: async () => {}, remove: async () => {}, events: async () => events, saveEvent: async () => {}, deleteEvent: async () => {} };
const c = createAgendaController({ store, options: { read: async () => ({}), write: async () => {} }, now: () => now, zones: () => ['UTC'] });
await c.load();
const locale = createAppLocaleStore();
export const html = agendaPrintDocument({ locale: 'fr', t: locale.t, plural: locale.plural }, c.getModel(), now);
`;

const PRINT = String.raw`
import sys, gi
gi.require_version('Gtk', '3.0')
gi.require_version('WebKit2', '4.1')
from gi.repository import Gtk, WebKit2, GLib
html, out = open(sys.argv[1], encoding='utf-8').read(), sys.argv[2]
view = WebKit2.WebView()
view.get_settings().set_enable_javascript(False)
win = Gtk.OffscreenWindow()
win.add(view)
win.show_all()
def printed(op):
    Gtk.main_quit()
def failed(op, error):
    print('failed', error.message, file=sys.stderr)
    Gtk.main_quit()
def loaded(v, event):
    if event != WebKit2.LoadEvent.FINISHED:
        return
    settings = Gtk.PrintSettings()
    settings.set(Gtk.PRINT_SETTINGS_OUTPUT_URI, 'file://' + out)
    settings.set(Gtk.PRINT_SETTINGS_OUTPUT_FILE_FORMAT, 'pdf')
    settings.set_printer('Print to File')
    setup = Gtk.PageSetup()
    setup.set_paper_size(Gtk.PaperSize.new(Gtk.PAPER_NAME_A4))
    setup.set_orientation(Gtk.PageOrientation.LANDSCAPE)
    op = WebKit2.PrintOperation.new(v)
    op.set_print_settings(settings)
    op.set_page_setup(setup)
    op.connect('finished', printed)
    op.connect('failed', failed)
    op.print_()
view.connect('load-changed', loaded)
view.load_html(html, 'about:blank')
GLib.timeout_add_seconds(60, Gtk.main_quit)
Gtk.main()
`;

let xvfb;
let dir;
before(async () => {
  xvfb = await startXvfb();
  dir = tempDir('agenda-print-');
});
after(async () => {
  if (xvfb) await xvfb.stop();
});

test('the week prints to an A4 landscape PDF with the period, the calendars and no private detail', async () => {
  const out = await build({ stdin: { contents: ENTRY, resolveDir: here, loader: 'ts' }, bundle: true, format: 'esm', platform: 'node', write: false, logLevel: 'silent' });
  const mod = await import(`data:text/javascript;base64,${Buffer.from(out.outputFiles[0].text).toString('base64')}`);
  const html = mod.html;
  assert.doesNotMatch(html, /<script|\son[a-z]+\s*=/i);
  assert.match(html, /<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:">/);
  const htmlFile = join(dir, 'agenda.html');
  const pdf = join(dir, 'agenda.pdf');
  writeFileSync(htmlFile, html);
  execFileSync('/usr/bin/python3', ['-c', PRINT, htmlFile, pdf], { env: { ...process.env, DISPLAY: xvfb.display, NO_AT_BRIDGE: '1' }, timeout: 90_000 });
  const info = execFileSync('pdfinfo', [pdf]).toString();
  assert.match(info, /Page size:\s+84[12](\.\d+)? x 595(\.\d+)? pts \(A4\)/);
  assert.match(info, /Title:\s+Agenda – 14 – 20 décembre 2026/);
  // Ligatures read back as letters, and lines wrapped in a cell as one text.
  const text = execFileSync('pdftotext', [pdf, '-']).toString().normalize('NFKC').replace(/\s+/g, ' ');
  assert.match(text, /14 – 20 décembre 2026/);
  assert.match(text, /Agendas : Cabinet/);
  assert.match(text, /Rendez-vous privé/);
  assert.match(text, /Staff du cabinet/);
  assert.match(text, /Équipe/);
  assert.doesNotMatch(text, /Bilan secret|Salle 3/);
  assert.match(text, /Imprimé le 16 décembre 2026/);
});
