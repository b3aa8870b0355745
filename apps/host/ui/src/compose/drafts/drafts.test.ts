// @vitest-environment happy-dom
// Local drafts and templates around a composition: the autosave timing, flushing, the chained
// store operations, resuming and deleting drafts, and the template controls.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { inPageDraftStore } from '../../agent/adapters/compose-stores';
import { installActionTable } from '../../actions';
import { wrapElement } from '../../dom';
import { createAppLocaleStore } from '../../i18n';
import { createComposeController, type ComposeDeps } from '../controller';
import type { ComposeAccount } from '../fields';
import type { DraftRecord } from '../send';
import { signatureSetOf } from '../signatures/model';
import { composeFormView } from '../view';
import { draftsView } from './view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
const CAB: ComposeAccount = { id: 'cab', email: 'dr@cabinet.invalid', displayName: 'Cabinet', aliases: [], autoCc: [], autoBcc: [], signatures: signatureSetOf({ signature: 'Dr Martin' }) };

type Deferred = { promise: Promise<void>; resolve(): void; reject(e: Error): void };
const deferred = (): Deferred => {
  let resolve!: () => void;
  let reject!: (e: Error) => void;
  const promise = new Promise<void>((a, b) => ((resolve = a), (reject = b)));
  return { promise, resolve, reject };
};

function setUp(over: Partial<ComposeDeps> = {}) {
  const log: string[] = [];
  const saved: DraftRecord[] = [];
  let nextSave: (() => Promise<void>) | null = null;
  const memory = inPageDraftStore();
  const drafts = {
    list: () => memory.list(),
    save: async (r: DraftRecord) => {
      log.push(`save ${r.fields.subject}`);
      const step = nextSave;
      nextSave = null;
      if (step) await step();
      saved.push(structuredClone(r));
      await memory.save(r);
      log.push(`saved ${r.fields.subject}`);
    },
    remove: async (id: string) => {
      log.push(`remove ${id}`);
      await memory.remove(id);
    },
  };
  let n = 0;
  const controller = createComposeController({
    accounts: () => [CAB],
    defaultAccountId: () => 'cab',
    mail: () => undefined,
    drafts,
    spellLanguage: async () => null,
    t: texts.t,
    locale: () => 'fr',
    now: () => new Date(),
    newId: (kind) => `${kind}_${++n}`,
    after: (ms, run) => {
      const id = setTimeout(run, ms);
      return () => clearTimeout(id);
    },
    ...over,
  });
  const box = document.createElement('div');
  document.body.append(box);
  installActionTable(box, controller.actions);
  const draw = (): void => {
    box.innerHTML = composeFormView(texts, controller.getModel(), { choices: [], exchange: false, canPickFiles: false, canArchive: false, delayedSending: false, assistantEnabled: false, signatures: CAB.signatures ?? null }).html;
  };
  const type = (name: string, value: string): void => {
    box.querySelector<HTMLInputElement>(`[name="${name}"]`)!.value = value;
    controller.actions['compose.input']!(wrapElement(box.querySelector('form')!), { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined });
  };
  const click = (selector: string): void => box.querySelector<HTMLElement>(selector)!.click();
  return { controller, box, draw, type, click, log, saved, memory, slowNextSave: (step: () => Promise<void>) => void (nextSave = step) };
}

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('autosave', () => {
  beforeEach(() => void vi.useFakeTimers());

  it('saves one draft 1.5 s after the last of three inputs, with the body read then', async () => {
    const s = setUp();
    s.controller.openNew();
    s.draw();
    s.type('subject', 'B');
    await vi.advanceTimersByTimeAsync(400);
    s.type('subject', 'Bi');
    await vi.advanceTimersByTimeAsync(400);
    s.box.querySelector('[data-role="body-html"]')!.innerHTML = '<p>Texte</p>';
    s.type('subject', 'Bil');
    await vi.advanceTimersByTimeAsync(1499);
    expect(s.log).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.log).toEqual(['save Bil', 'saved Bil']);
    expect(s.saved[0]).toMatchObject({ id: 'draft_1', fields: { subject: 'Bil', bodyText: 'Texte' } });
    // Hiding the page saves what is pending at once.
    s.type('subject', 'Bilan');
    await s.controller.flushDraft();
    expect(s.log.slice(2)).toEqual(['save Bilan', 'saved Bilan']);
    await vi.advanceTimersByTimeAsync(5000);
    expect(s.log).toHaveLength(4);
  });

  it('sends the removal of a discard only after a slow save has answered', async () => {
    const s = setUp();
    s.controller.openNew();
    s.draw();
    const slow = deferred();
    s.slowNextSave(() => slow.promise);
    s.type('subject', 'Lent');
    await vi.advanceTimersByTimeAsync(1500);
    expect(s.log).toEqual(['save Lent']);
    s.click('[data-action="compose.discard"]');
    await vi.advanceTimersByTimeAsync(100);
    expect(s.log).toEqual(['save Lent']);
    slow.resolve();
    await s.controller.settled();
    expect(s.log).toEqual(['save Lent', 'saved Lent', 'remove draft_1']);
    expect(s.controller.getModel().fields).toBeNull();
    expect(await s.memory.list()).toEqual([]);
  });

  it('keeps a record whose save failed, so the next flush saves it', async () => {
    const s = setUp();
    s.controller.openNew();
    s.draw();
    s.slowNextSave(() => Promise.reject(new Error('agent local arrêté')));
    s.type('subject', 'Perdu ?');
    await vi.advanceTimersByTimeAsync(1500);
    expect(s.saved).toEqual([]);
    await s.controller.flushDraft();
    expect(s.saved.map((r) => r.fields.subject)).toEqual(['Perdu ?']);
  });
});

describe('drafts list', () => {
  it('resumes a draft of an existing account and deletes drafts; others stay hidden', async () => {
    const s = setUp();
    const fields = { accountId: 'cab', mode: 'new', to: ['a@ext.invalid'], cc: [], bcc: ['b@ext.invalid'], subject: '', bodyHtml: '<p>x</p>', bodyText: 'x', isHtml: true, attachments: [], references: [] };
    await s.memory.save({ id: 'draft_a', fields, updatedAt: '2027-01-05T09:30:00Z' });
    await s.memory.save({ id: 'draft_gone', fields: { ...fields, accountId: 'removed' }, updatedAt: '2027-01-06T09:30:00Z' });
    await s.controller.loadLibrary();
    const box = document.createElement('div');
    const known = (m = s.controller.getModel()) => ({ drafts: m.drafts.filter((d) => d.fields.accountId === 'cab'), deleting: m.draftDeleting, deleteError: m.draftDeleteError, composing: m.fields !== null });
    box.innerHTML = draftsView(texts, known()).html;
    expect([...box.querySelectorAll('[data-component="draft"]')].map((li) => li.textContent)).toEqual([expect.stringMatching(/^\(Sans objet\)a@ext\.invalid, b@ext\.invalid5 janv\. 2027.*ReprendreSupprimer$/)]);
    expect(box.querySelector('time')!.getAttribute('datetime')).toBe('2027-01-05T09:30:00Z');
    installActionTable(box, s.controller.actions);
    const resume = (id: string) => {
      const b = document.createElement('button');
      b.setAttribute('data-draft-id', id);
      return s.controller.actions['draft.resume']!(wrapElement(b), { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined });
    };
    await resume('draft_gone');
    expect(s.controller.getModel().fields).toBeNull();
    await resume('draft_a');
    expect(s.controller.getModel()).toMatchObject({ draftId: 'draft_a', fields: { to: ['a@ext.invalid'], bodyText: 'x' } });
    // Refused while a composition is open.
    box.innerHTML = draftsView(texts, known()).html;
    expect(box.querySelector<HTMLButtonElement>('[data-action="draft.delete"]')!.disabled).toBe(true);
    s.controller.actions['compose.close']!(wrapElement(document.createElement('form')), { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined });
    await s.controller.settled();
    box.innerHTML = draftsView(texts, known()).html;
    box.querySelector<HTMLElement>('[data-action="draft.delete"]')!.click();
    await s.controller.settled();
    expect((await s.memory.list()).map((d) => (d as DraftRecord).id)).toEqual(['draft_gone']);
    expect(draftsView(texts, known()).html).toBe('');
  });

  it('shows the deletion error and reloads the list anyway', async () => {
    const s = setUp();
    await s.memory.save({ id: 'draft_a', fields: { accountId: 'cab', subject: 'Un', to: [] }, updatedAt: '2027-01-05T09:30:00Z' });
    const failing = createComposeController({
      accounts: () => [CAB], defaultAccountId: () => 'cab', mail: () => undefined, spellLanguage: async () => null, t: texts.t, locale: () => 'fr', now: () => new Date(), newId: (k) => `${k}_1`,
      drafts: { list: () => s.memory.list(), save: async () => undefined, remove: async () => Promise.reject(new Error('refus')) },
    });
    await failing.loadLibrary();
    const b = document.createElement('button');
    b.setAttribute('data-draft-id', 'draft_a');
    await failing.actions['draft.delete']!(wrapElement(b), { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined });
    const m = failing.getModel();
    expect(m).toMatchObject({ draftDeleteError: true, draftDeleting: false });
    const box = document.createElement('div');
    box.innerHTML = draftsView(texts, { drafts: m.drafts, deleting: false, deleteError: true, composing: false }).html;
    expect(box.querySelector('[data-role="drafts-error"]')!.textContent).toBe("Le brouillon n'a pas pu être supprimé.");
    expect(box.querySelector('[data-component="draft"] .ql-draft-subject')!.textContent).toBe('Un');
  });
});

describe('templates', () => {
  it('saves once per name whatever its case, inserts and deletes', async () => {
    const stored = new Map<string, unknown>();
    const templates = {
      list: async () => [...stored.values()],
      save: async (t: unknown) => void stored.set((t as { id: string }).id, t),
      remove: async (id: string) => void stored.delete(id),
    };
    const s = setUp({ templates });
    await s.controller.loadLibrary();
    s.controller.openNew();
    s.draw();
    expect(s.box.querySelector('[data-role="compose-templates"] select')).toBeNull();
    s.click('[data-action="compose.template.save"]');
    expect(s.controller.getModel().error).toBe('Donnez un nom au modèle et écrivez son texte.');
    s.box.querySelector('[data-role="body-html"]')!.innerHTML = '<p>Veuillez trouver le compte rendu.</p><br><br>--<br>Dr Martin';
    s.box.querySelector<HTMLInputElement>('[name="templateName"]')!.value = ' Compte rendu ';
    s.click('[data-action="compose.template.save"]');
    await s.controller.settled();
    expect(s.controller.getModel().status).toBe('template-saved');
    s.draw();
    expect(s.box.querySelector('[data-role="compose-status"]')!.textContent).toBe('Modèle enregistré.');
    s.box.querySelector<HTMLInputElement>('[name="templateName"]')!.value = 'COMPTE RENDU';
    s.click('[data-action="compose.template.save"]');
    await s.controller.settled();
    expect([...stored.values()]).toEqual([{ id: 'template_1', name: 'COMPTE RENDU', subject: '', bodyText: 'Veuillez trouver le compte rendu.', bodyHtml: 'Veuillez trouver le compte rendu.' }]);
    s.draw();
    const select = s.box.querySelector<HTMLSelectElement>('[name="template"]')!;
    expect([...select.options].map((o) => o.textContent)).toEqual(['Choisir un modèle…', 'COMPTE RENDU']);
    s.box.querySelector('[data-role="body-html"]')!.innerHTML = '<p>Bonjour</p>';
    select.value = 'template_1';
    s.click('[data-action="compose.template.insert"]');
    expect(s.controller.getModel().fields).toMatchObject({ bodyText: 'Veuillez trouver le compte rendu.\n\nBonjour', bodyHtml: 'Veuillez trouver le compte rendu.<p>Bonjour</p>' });
    s.draw();
    s.box.querySelector<HTMLSelectElement>('[name="template"]')!.value = 'template_1';
    s.click('[data-action="compose.template.delete"]');
    await s.controller.settled();
    expect(stored.size).toBe(0);
    expect(s.controller.getModel().templates).toEqual([]);
  });
});
