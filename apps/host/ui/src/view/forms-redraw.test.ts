// @vitest-environment happy-dom
// The frame mounted over the fake agent's page side, as in the shell: for each form whose fields
// are read on submit, the user types, something else redraws the screen (an agent event), the
// user types on and submits, and the agent receives everything that was typed.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { createAgentClient } from '../agent/client';
import { mountFrame, type MountedFrame } from '../frame/mount';
import { createAppLocaleStore } from '../i18n';
import { startFrameless } from '../layout';
import { markPlatform } from '../socle/platform';

interface PageAgent {
  record(method: string, params: unknown): void;
  answer(method: string, params: unknown): { result?: unknown; error?: { message: string } };
}
const FAKE = '../../../../../tests/fake-agent/page-agent.mjs';
const { createPageAgent } = (await import(FAKE)) as { createPageAgent: (seed: unknown, write: (line: unknown) => void) => PageAgent };
const CABINET = ((await import('../../../../../tests/fake-agent/seeds/cabinet.json')) as { default: { page: Record<string, unknown> } }).default.page;

type Listener = (e: { event: string; id: number; payload: unknown }) => void;

function installAgent(seed: Record<string, unknown>): (method: string, params?: Record<string, unknown>) => unknown {
  const listeners: Listener[] = [];
  const agent = createPageAgent(seed, (line) => listeners.forEach((l) => l({ event: 'quillane-agent://event', id: 1, payload: line })));
  const call = (method: string, params: Record<string, unknown> = {}): unknown => {
    if (!method.startsWith('fake')) agent.record(method, params);
    const a = agent.answer(method, params);
    if (a.error) throw a.error.message;
    return a.result;
  };
  (window as unknown as Record<string, unknown>)['__QUILLANE__'] = {
    invoke: async (command: string, args?: { method?: string; params?: Record<string, unknown> }) => (command === 'agent_call' ? call(args?.method ?? '', args?.params ?? {}) : null),
    listen: async (_: string, listener: Listener) => {
      listeners.push(listener);
      return () => undefined;
    },
  };
  return call;
}

let mounted: MountedFrame | null = null;
beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  localStorage.clear();
});
afterEach(() => {
  mounted?.stop();
  mounted = null;
  delete (window as unknown as Record<string, unknown>)['__QUILLANE__'];
});

async function until(check: () => boolean, what: string): Promise<void> {
  for (let i = 0; i < 400; i += 1) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error(`never: ${what}`);
}
const q = <T extends Element = HTMLElement>(selector: string): T | null => document.querySelector<T>(selector);

async function start(seed: Record<string, unknown> = CABINET) {
  const agent = installAgent(structuredClone(seed));
  const app = document.getElementById('app')!;
  const platform = markPlatform(document);
  const locale = createAppLocaleStore();
  mounted = mountFrame(app, { client: createAgentClient(window), locale, platform, frameless: () => startFrameless(document, app, window, platform), storage: localStorage, scope: window });
  await mounted.loaded;
  const calls = (method: string) => (agent('fakeCallLog') as Array<{ method: string; params: Record<string, unknown> }>).filter((c) => c.method === method).map((c) => c.params);
  return { agent, calls, locale };
}

/** Types `text` at the end of the field, as keys would: its value grows and an input event follows. */
function type(selector: string, text: string): void {
  const field = q<HTMLInputElement | HTMLTextAreaElement>(selector);
  if (!field) throw new Error(`no field ${selector}`);
  field.focus();
  field.value += text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

function click(selector: string): void {
  const target = q(selector);
  if (!target) throw new Error(`nothing to click: ${selector}`);
  target.click();
}

function submit(selector: string): void {
  const form = q<HTMLFormElement>(selector);
  if (!form) throw new Error(`no form ${selector}`);
  form.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
}

let arrived = 0;
/** A message arrives in the inbox: the mail view draws it in its list, and its badge. */
async function messageArrives(agent: (method: string, params?: Record<string, unknown>) => unknown): Promise<void> {
  const badge = (): string => q('[data-panel=mail] .app-nav-badge')?.textContent ?? '';
  // The badge of the seeded unread message first, so that the change awaited is this message's.
  await until(() => badge() !== '', 'the mail badge');
  const before = badge();
  arrived += 1;
  agent('fakeNewMessage', {
    accountId: 'account_cabinet',
    message: { id: `arrive-${arrived}`, uid: 1000 + arrived, messageId: `<arrive-${arrived}@hopital.invalid>`, subject: 'Nouveau message', from: 'Dr Bernard <bernard@hopital.invalid>', to: ['dr.martin@cabinet.invalid'], date: '2026-12-19T08:00:00Z', seen: false, hasAttachments: false, body: { text: 'Bonjour' } },
  });
  await until(() => badge() !== before && q(`[data-message-id="arrive-${arrived}"]`) !== null, 'the new message listed');
}

type Agent = (method: string, params?: Record<string, unknown>) => unknown;
type Calls = (method: string) => Record<string, unknown>[];

type Redraw = 'a message arrives' | 'the language changes';

interface FormCase {
  /** What draws the form again meanwhile: a message in the mail view, the language elsewhere. */
  readonly redraw: Redraw;
  /** Clicks, in order, that show the form (each waited for). */
  readonly open: readonly string[];
  readonly form: string;
  /** Each field: its selector in the form, the text typed before the redraw and after it. */
  readonly fields: ReadonlyArray<readonly [string, string, string]>;
  /** The agent method the submission calls, and what its parameters must carry. */
  readonly method: string;
  readonly received: (params: Record<string, unknown>) => unknown;
  readonly expected: unknown;
}

const ical = (key: string) => (p: Record<string, unknown>): string | undefined => new RegExp(`^${key}:(.*)\\r$`, 'm').exec(String(p['icalendar']))?.[1];
const icalFields = (...keys: string[]) => (p: Record<string, unknown>) => keys.map((k) => ical(k)(p));
const panel = (id: string) => `button[data-action="app.panel"][data-panel="${id}"]`;

const CASES: ReadonlyArray<readonly [string, FormCase]> = [
  ['a note', {
    redraw: 'the language changes',
    open: [panel('notes'), '[data-action="notes.newNote"]'], form: 'form[data-form=notesNote]',
    fields: [['[name=summary]', 'Protocole ', 'AVK'], ['[name=description]', 'Appeler le ', 'centre 15']],
    method: 'journalSave', received: icalFields('SUMMARY', 'DESCRIPTION'), expected: ['Protocole AVK', 'Appeler le centre 15'],
  }],
  ['a task', {
    redraw: 'the language changes',
    open: [panel('tasks'), '[data-action="tasks.newTask"]'], form: 'form[data-form=tasksTask]',
    fields: [['[name=summary]', 'Rappeler ', 'Mme Durand'], ['[name=description]', 'Résultats ', 'du bilan'], ['[name=categories]', 'Pati', 'ents']],
    method: 'taskSave', received: icalFields('SUMMARY', 'DESCRIPTION', 'CATEGORIES'), expected: ['Rappeler Mme Durand', 'Résultats du bilan', 'Patients'],
  }],
  ['an event', {
    redraw: 'the language changes',
    open: [panel('agenda'), '[data-action="agenda.newEvent"]'], form: 'form[data-form=agendaEvent]',
    fields: [['[name=summary]', 'Réunion ', 'de service'], ['[name=location]', 'Salle ', 'B'], ['[name=description]', 'Ordre ', 'du jour']],
    method: 'calendarEventSave', received: icalFields('SUMMARY', 'LOCATION', 'DESCRIPTION'), expected: ['Réunion de service', 'Salle B', 'Ordre du jour'],
  }],
  ['a contact', {
    redraw: 'the language changes',
    open: [panel('contacts'), '[data-action="contacts.new"]'], form: 'form[data-form=contact]',
    fields: [['[name=givenName]', 'Cam', 'ille'], ['[name=familyName]', 'Dur', 'and'], ['[name=notes]', 'Kiné ', 'à domicile']],
    method: 'addressBookSave', received: (p) => { const c = p['contact'] as Record<string, unknown>; return [c['givenName'], c['familyName'], c['notes']]; }, expected: ['Camille', 'Durand', 'Kiné à domicile'],
  }],
  ['a folder', {
    redraw: 'a message arrives',
    open: ['[data-action="folder.new"]'], form: 'form[data-form="folder.submit"]',
    fields: [['[name=name]', 'Fact', 'ures']],
    method: 'createFolder', received: (p) => p['name'], expected: 'Factures',
  }],
];

describe('typing through a redraw', () => {
  test.each(CASES.map(([name, c]) => [name, c.redraw, c] as const))('%s: what is typed before and after %s reaches the agent', async (_name, _redraw, c) => {
    const { agent, calls, locale } = await start();
    for (const target of c.open) {
      await until(() => q(target) !== null, target);
      click(target);
    }
    await until(() => q(c.form) !== null, c.form);
    for (const [field, before] of c.fields) type(`${c.form} ${field}`, before);
    const drawn = q(c.form)!.outerHTML;
    if (c.redraw === 'a message arrives') await messageArrives(agent);
    else await locale.setLocale('en');
    // The form itself was drawn again (its texts, or the list beside it).
    await until(() => q(c.form)!.outerHTML !== drawn || c.redraw === 'a message arrives', 'the form drawn again');
    for (const [field, , after] of c.fields) type(`${c.form} ${field}`, after);
    submit(c.form);
    await until(() => calls(c.method).length === 1, c.method);
    expect(c.received(calls(c.method)[0]!)).toEqual(c.expected);
  });
});

describe('an editor drawn for another record', () => {
  test('the identity of another mailbox shows its own reply address, not what was typed for the first', async () => {
    const accounts = CABINET['accounts'] as Array<{ account: Record<string, unknown> }>;
    const other = structuredClone(accounts[0]!);
    other.account = { ...other.account, id: 'account_perso', displayName: 'Perso', email: 'martin@perso.invalid' };
    await start({ ...CABINET, accounts: [...accounts, other] });
    click(panel('settings'));
    await until(() => q('[data-action="settings.section"][data-section="accounts"]') !== null, 'the settings');
    click('[data-action="settings.section"][data-section="accounts"]');
    const open = async (id: string): Promise<void> => {
      await until(() => q(`[data-action="settings.account.open"][data-account-id="${id}"]`) !== null, id);
      click(`[data-action="settings.account.open"][data-account-id="${id}"]`);
      await until(() => q(`form[data-form="settings.account.identity"][data-account-id="${id}"] [name=replyTo]`) !== null, `the identity of ${id}`);
    };
    await open('account_cabinet');
    type('form[data-form="settings.account.identity"] [name=replyTo]', 'secretariat@cabinet.invalid');
    await open('account_perso');
    expect(q<HTMLInputElement>('form[data-form="settings.account.identity"] [name=replyTo]')!.value).toBe('');
  });

  test('a new contact opened over an unsaved edit starts empty, though both draw the field empty', async () => {
    const person = (id: string, displayName: string, givenName: string) => ({ id, displayName, givenName, emails: [], phones: [], groupIds: [], source: 'local' });
    await start({ ...CABINET, contacts: [person('c-1', 'Élodie Durand', 'Élodie')] });
    click(panel('contacts'));
    await until(() => q('[data-action="contacts.select"][data-contact-id="c-1"]') !== null, 'the contact');
    click('[data-action="contacts.select"][data-contact-id="c-1"]');
    await until(() => q('[data-action="contacts.edit"]') !== null, 'the card');
    click('[data-action="contacts.edit"]');
    await until(() => q('form[data-form=contact] [name=nickname]') !== null, 'the form');
    type('form[data-form=contact] [name=nickname]', 'Lolo');
    click('[data-action="contacts.new"]');
    await until(() => q('form[data-form=contact] [name=givenName]')?.getAttribute('value') === '', 'the new form');
    expect(['givenName', 'nickname'].map((n) => q<HTMLInputElement>(`form[data-form=contact] [name=${n}]`)!.value)).toEqual(['', '']);
  });
});
