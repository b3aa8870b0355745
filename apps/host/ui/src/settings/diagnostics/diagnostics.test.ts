// @vitest-environment happy-dom
// Diagnostics: redaction, the report and its name, the interface trace's lines, and the dialog
// from the log to the saved file or the report endpoint.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import { AgentError } from '../../agent/call';
import { startModalGuard } from '../../socle';
import { startDiagnosticsDialog, type MailDraft } from './dialog';
import { buildReport, endpointText, redactAddresses, reportFileName } from './report';
import { alertKey, clickedAction, createInterfaceTrace, describeError, TRACE_LINES } from './trace';

const locale = createAppLocaleStore();
const texts = () => ({ locale: 'fr', t: locale.t, plural: locale.plural });

describe('the report', () => {
  it.each([
    ['écrit à dr.martin+test@cabinet-sud.example.fr hier', 'écrit à <adresse> hier'],
    ['a@b.c reste', 'a@b.c reste'],
    ['deux : x_y%z@a.bc, u@v.fr.', 'deux : <adresse>, <adresse>.'],
  ])('masks %s', (text, masked) => expect(redactAddresses(text)).toBe(masked));

  it('has its header, the log masked again, and a dated name', () => {
    const now = new Date('2026-12-19T09:05:00Z');
    const text = buildReport({ product: 'QUILLANE', version: '0.1.205', userAgent: 'UA', locale: 'fr', now, log: 'envoi à a.b@exemple.fr' });
    expect(text).toBe('QUILLANE 0.1.205\nSystème : UA\nLangue : fr\nDate : 2026-12-19T09:05:00.000Z\n\nenvoi à <adresse>');
    expect(reportFileName('QUILLANE', now)).toBe('quillane-journal-20261219-0905.txt');
    expect(reportFileName('Quillane Pro+', now)).toBe('quillane-pro--journal-20261219-0905.txt');
    const long = endpointText('commentaire', `début${'x'.repeat(9000)}fin`);
    expect([long.length, long.startsWith('commentaire\n\n--- journal ---\n'), long.endsWith('fin')]).toEqual([8000, true, true]);
  });
});

describe('the interface trace', () => {
  function clocked() {
    let t = 0;
    let focused = true;
    const trace = createInterfaceTrace({ clock: { now: () => t, iso: () => 'T' }, focused: () => focused });
    return { trace, advance: (ms: number) => void (t += ms), blur: () => void (focused = false) };
  }

  it('logs slow and failed calls by method name only, with their context', async () => {
    const { trace, advance, blur } = clocked();
    trace.noteClick('message.archive');
    await trace.timing('listMessages', async () => advance(1200));
    blur();
    await expect(trace.timing('saveSettings', async () => {
      advance(40);
      throw new AgentError('délai dépassé', 'AgentTimeout');
    })).rejects.toThrow('délai dépassé');
    await expect(trace.timing('getMessage', async () => {
      throw new Error('x');
    })).rejects.toThrow();
    await trace.timing('quick', async () => advance(10));
    expect(trace.lines()).toEqual([
      'T [interface] listMessages attendu 1200 ms (dernier geste message.archive il y a 1200 ms)',
      'T [interface] saveSettings ÉCHEC après 40 ms (AgentError : AgentTimeout)',
      'T [interface] getMessage ÉCHEC après 0 ms (Error)',
    ]);
  });

  it('adds one repeated-clicks line at the third quick click; a slow click starts again', () => {
    const { trace, advance } = clocked();
    for (const gap of [0, 1500, 1500, 1000, 1600, 100, 100]) {
      advance(gap);
      trace.noteClick('message.send');
    }
    expect(trace.lines()).toEqual([
      'T [interface] clics répétés sur message.send (le bouton ne semble pas répondre)',
      'T [interface] clics répétés sur message.send (le bouton ne semble pas répondre)',
    ]);
  });

  it('keeps the last 300 lines and masks addresses in its text', () => {
    const { trace } = clocked();
    for (let i = 0; i < TRACE_LINES + 5; i += 1) trace.add(`ligne ${i} pour a.b@exemple.fr`);
    expect([trace.lines().length, trace.lines()[0]]).toEqual([300, 'T [interface] ligne 5 pour a.b@exemple.fr']);
    expect(trace.text()).not.toContain('@exemple');
  });

  it('names clicks, alerts and errors', () => {
    document.body.innerHTML = '<div data-component="settings"><p role="alert" data-role="settings-status">x</p><button data-action="app.panel" data-panel="agenda">a</button><button data-action="app.panel" data-panel="Bad_Panel">b</button></div><li data-component="message-row"><span id="s">s</span></li>';
    expect(clickedAction(document.querySelector('[data-panel="agenda"]')!)).toBe('app.panel:agenda');
    expect(clickedAction(document.querySelector('[data-panel="Bad_Panel"]')!)).toBe('app.panel');
    expect(clickedAction(document.getElementById('s')!)).toBe('message.row');
    expect(alertKey(document.querySelector('[role="alert"]')!)).toBe('settings/settings-status');
    const error = new TypeError('boom');
    error.stack = 'TypeError: boom\n    at f (quillane://app/app.js:12:34)';
    expect(describeError(error)).toBe('TypeError, app.js:12:34');
    expect(describeError('texte', { filename: 'quillane://app/dist/app.js', lineno: 3, colno: 4 })).toBe('erreur, app.js:3:4');
  });
});

describe('the dialog', () => {
  let stop: () => void = () => undefined;
  afterEach(() => stop());

  function open(options: { log?: string; composeOk?: boolean; endpoint?: number[]; guard?: boolean } = {}) {
    document.body.innerHTML = '<div id="app"><button data-action="app.diagnostics.open">Signaler</button></div>';
    const stopGuard = options.guard ? startModalGuard(document.getElementById('app')!) : () => undefined;
    const saved: { name: string; text: string }[] = [];
    const mails: MailDraft[] = [];
    const statuses = [...(options.endpoint ?? [404])];
    const posts: unknown[] = [];
    stop = startDiagnosticsDialog({
      app: document.getElementById('app')!,
      texts,
      invoke: async () => options.log ?? '2026-12-19T09:00:00Z envoi vers dr.x@cabinet.fr échoué',
      saveFile: async (f) => (saved.push({ name: f.name, text: new TextDecoder().decode(f.bytes) }), true),
      composeMail: (d) => (mails.push(d), options.composeOk === true),
      product: 'QUILLANE',
      version: '0.1.205',
      supportAddress: 'support@quillane.eu',
      now: () => new Date('2026-12-19T09:05:00Z'),
      fetch: (async (_url: string, init: RequestInit) => (posts.push(JSON.parse(String(init.body))), { status: statuses.shift() ?? 404 })) as never,
    });
    const stopDialog = stop;
    stop = () => (stopDialog(), stopGuard());
    document.querySelector<HTMLButtonElement>('[data-action="app.diagnostics.open"]')!.focus();
    document.querySelector<HTMLButtonElement>('[data-action="app.diagnostics.open"]')!.click();
    return { saved, mails, posts };
  }
  const q = (role: string) => document.querySelector<HTMLElement>(`[data-role="${role}"]`);

  it('shows the masked log with the comment focused, saves it masked, and closes on Escape', async () => {
    const { saved } = open();
    expect(document.activeElement).toBe(q('diagnostics-comment'));
    await vi.waitFor(() => expect(q('diagnostics-preview')!.textContent).toBe('2026-12-19T09:00:00Z envoi vers <adresse> échoué'));
    // The preview takes the keyboard (to scroll it), so a screen reader names it by its heading.
    expect(document.getElementById(q('diagnostics-preview')!.getAttribute('aria-labelledby') ?? '')?.textContent).toBe('Ce qui sera envoyé');
    q('diagnostics-save')!.click();
    await vi.waitFor(() => expect(q('diagnostics-outcome')?.textContent).toBe('Journal enregistré.'));
    expect(saved[0]!.name).toBe('quillane-journal-20261219-0905.txt');
    expect(saved[0]!.text).toContain('envoi vers <adresse> échoué');
    expect(saved[0]!.text).not.toContain('cabinet.fr');
    q('diagnostics-dialog')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(q('diagnostics-dialog')).toBeNull();
  });

  it('sends to the report endpoint when it answers 400 then 201; else prepares the mail, or says no mailbox can', async () => {
    const sent = open({ endpoint: [400, 201] });
    await vi.waitFor(() => expect(q('diagnostics-preview')!.textContent).not.toBe('Lecture du journal…'));
    q('diagnostics-compose')!.click();
    await vi.waitFor(() => expect(q('diagnostics-outcome')?.textContent).toBe('Signalement envoyé.'));
    expect(sent.posts[0]).toEqual({});
    expect(sent.posts[1]).toMatchObject({ type: 'diagnostic', erreurs: [], capture: null });
    stop();

    const mailed = open({ endpoint: [404] });
    await vi.waitFor(() => expect(q('diagnostics-preview')!.textContent).not.toBe('Lecture du journal…'));
    q('diagnostics-compose')!.click();
    await vi.waitFor(() => expect(q('diagnostics-outcome')?.textContent).toMatch(/^Aucune boîte ne peut envoyer ce message/));
    expect(mailed.mails[0]).toMatchObject({ to: ['support@quillane.eu'], subject: 'QUILLANE 0.1.205 — journal de diagnostic' });
    expect(mailed.mails[0]!.attachments[0]!.name).toBe('quillane-journal-20261219-0905.txt');
  });

  it('is drawn inside #app, where the modal guard holds the keyboard, and gives it back to its opener', async () => {
    vi.spyOn(HTMLElement.prototype, 'getClientRects').mockImplementation(function (this: HTMLElement) {
      return (this.isConnected && !this.closest('[hidden]') ? [{}] : []) as unknown as DOMRectList;
    });
    open({ guard: true });
    const app = document.getElementById('app')!;
    const opener = document.querySelector<HTMLElement>('[data-action="app.diagnostics.open"]')!;
    try {
      expect(app.contains(q('diagnostics-dialog'))).toBe(true);
      await vi.waitFor(() => expect(opener.closest('[inert]')).not.toBeNull());
      expect(document.activeElement).toBe(q('diagnostics-comment'));
      q('diagnostics-close')!.click();
      await vi.waitFor(() => expect(document.activeElement).toBe(opener));
      expect(document.querySelector('[inert]')).toBeNull();
    } finally {
      vi.restoreAllMocks();
    }
  });

  it('says when there is no log', async () => {
    open({ log: '' });
    await vi.waitFor(() => expect(q('diagnostics-preview')!.textContent).toBe('Aucun journal sur cet appareil pour l’instant.'));
  });
});
