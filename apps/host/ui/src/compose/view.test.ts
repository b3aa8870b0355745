// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../i18n';
import type { ComposeModel } from './controller';
import { editorSuffix, codePointLabel, toolbarView } from './editor/toolbar-view';
import { freshFields, type ComposeFields, type FromChoice } from './fields';
import { morphInnerHtml } from '../morph/morph';
import { installEditor } from './editor/behaviours';
import { composeFormView, formatSize, type ComposeViewContext } from './view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
const model = (fields: Partial<ComposeFields> = {}, over: Partial<ComposeModel> = {}): ComposeModel => ({
  fields: { ...freshFields('cab'), ...fields },
  sourceMessageId: null, snapshot: null, dirty: false, draftId: null, serverDraftId: null, status: null, error: null, confirmed: [],
  warnings: null, liveTips: null, sizeLimit: null, drafts: [], draftDeleting: false, draftDeleteError: false, templates: null, templateBusy: false, templateSaves: 0,
  listShown: false, archiveOnSend: false, sending: false, aiGenerated: false, spellLanguage: 'fr', notice: null, revision: 1, bodyRevision: 1, ...over,
});
const ctx = (over: Partial<ComposeViewContext> = {}): ComposeViewContext => ({ choices: [], exchange: false, canPickFiles: true, canArchive: true, delayedSending: false, assistantEnabled: false, ...over });
const render = (m: ComposeModel, c = ctx()): HTMLElement => {
  const box = document.createElement('div');
  box.innerHTML = composeFormView(texts, m, c).html;
  return box;
};
const bytes = (n: number) => new Uint8Array(n);

describe('compose form', () => {
  it('keeps a typed template name across redraws and empties it once the template is saved', () => {
    const box = document.createElement('div');
    const draw = (over: Partial<ComposeModel>): void => morphInnerHtml(box, composeFormView(texts, model({}, { templates: [], ...over }), ctx()).html);
    draw({});
    const name = (): HTMLInputElement => box.querySelector<HTMLInputElement>('[name="templateName"]')!;
    name().value = 'Rappel vaccin';
    draw({ status: 'draft-saved' });
    expect(name().value).toBe('Rappel vaccin');
    draw({ status: 'template-saved', templateSaves: 1 });
    expect(name().value).toBe('');
  });

  it('shows From only with two choices, the alias selected', () => {
    const one: FromChoice[] = [{ id: 'cab', accountId: 'cab', name: 'Dr Martin', email: 'm@cab.fr' }];
    expect(render(model(), ctx({ choices: one })).querySelector('[name="fromAccount"]')).toBeNull();
    const two = [...one, { id: '["cab","a@cab.fr"]', accountId: 'cab', email: 'a@cab.fr' }];
    const select = render(model({ fromAddress: 'A@cab.fr' }), ctx({ choices: two })).querySelector<HTMLSelectElement>('[name="fromAccount"]')!;
    expect([...select.options].map((o) => [o.textContent, o.selected])).toEqual([['Dr Martin <m@cab.fr>', false], ['a@cab.fr', true]]);
  });

  it('opens the copies row only with Cc or Bcc, and counts from two addresses', () => {
    expect(render(model()).querySelector('[data-role="compose-copies"]')?.hasAttribute('open')).toBe(false);
    const box = render(model({ to: ['"Dupont, J" <j@x.fr>', 'b@x.fr'], bcc: ['c@x.fr'] }));
    expect(box.querySelector('[data-role="compose-copies"]')?.hasAttribute('open')).toBe(true);
    const counters = [...box.querySelectorAll<HTMLElement>('[data-role="recipient-count"]')].map((c) => (c.hidden ? null : c.textContent));
    expect(counters).toEqual(['2', null, null]);
  });

  it('keeps the copies row the user opened across a redraw', () => {
    const box = render(model());
    box.querySelector<HTMLDetailsElement>('[data-role="compose-copies"]')!.open = true;
    morphInnerHtml(box, composeFormView(texts, model({ subject: 'Résultats' }), ctx()).html);
    expect(box.querySelector('[data-role="compose-copies"]')?.hasAttribute('open')).toBe(true);
  });

  it.each([
    ['rich', true, '[data-role="body-html"]'],
    ['plain', false, '[data-role="body-text"]'],
  ])('leaves the %s body as typed when it is drawn again without it, and writes it when asked', (_kind, isHtml, selector) => {
    const box = render(model({ isHtml, bodyHtml: '<p>Premier jet</p>', bodyText: 'Premier jet' }));
    const body = box.querySelector<HTMLElement>(selector)!;
    if (isHtml) body.innerHTML = '<p>Premier jet</p><p>tapé</p>';
    else (body as HTMLTextAreaElement).value = 'Premier jet\ntapé';
    const typed = () => (isHtml ? body.innerHTML : (body as HTMLTextAreaElement).value);
    const before = typed();
    // The live tips appear above the body meanwhile.
    const liveTips = { invalid: ['x@y.fr'], mailboxFull: [], automaticReplies: [], deliveryRestricted: [], moderated: [], tooLarge: [] };
    morphInnerHtml(box, composeFormView(texts, model({ isHtml, subject: 'Suivi' }, { status: 'draft-saved', liveTips }), ctx({ keepBody: true })).html);
    expect(box.querySelector('[data-role="mail-tips-live"]')).not.toBeNull();
    expect(box.querySelector(selector)).toBe(body);
    expect(typed()).toBe(before);
    expect(box.querySelector<HTMLInputElement>('[name="subject"]')!.value).toBe('Suivi');
    morphInnerHtml(box, composeFormView(texts, model({ isHtml, bodyHtml: '<p>Modèle</p>', bodyText: 'Modèle' }), ctx()).html);
    expect(isHtml ? box.querySelector(selector)!.innerHTML : box.querySelector<HTMLTextAreaElement>(selector)!.value).toBe(isHtml ? '<p>Modèle</p>' : 'Modèle');
  });

  it('keeps the word count through redraws, and counts again when a redraw writes it anew', async () => {
    const box = document.createElement('div');
    document.body.append(box);
    const stop = installEditor(document.documentElement, { t: texts.t });
    // The count is written in the frame after the change: a turn of the timers lets the page's
    // observer ask for that frame, and a frame asked for after it comes after it.
    const settled = async () => {
      await new Promise((r) => setTimeout(r, 0));
      await new Promise((r) => requestAnimationFrame(() => r(undefined)));
    };
    const counts = () => [...box.querySelectorAll('[data-role="compose-word-count"] data')].map((d) => d.textContent);
    const fields = { bodyHtml: '<p>un deux trois</p>', bodyText: 'un deux trois' };
    morphInnerHtml(box, composeFormView(texts, model(fields), ctx()).html);
    await settled();
    expect(counts()).toEqual(['3', '13']);
    // The before-send section appears: the count stays as counted.
    morphInnerHtml(box, composeFormView(texts, model(fields, { warnings: { 'without-subject': true } }), ctx({ keepBody: true })).html);
    await settled();
    expect(box.querySelector('[data-role="before-send"]')).not.toBeNull();
    expect(counts()).toEqual(['3', '13']);
    // A file attached: the form is drawn for a new revision, the count stays the body's.
    morphInnerHtml(box, composeFormView(texts, model({ ...fields, attachments: [{ filename: 'a.pdf', mimeType: 'application/pdf', data: bytes(3) }] }, { revision: 2 }), ctx({ keepBody: true })).html);
    await settled();
    expect(box.querySelector('[data-role="attachments-list"] li')).not.toBeNull();
    expect(counts()).toEqual(['3', '13']);
    // Another language writes the count anew, and it is counted again.
    morphInnerHtml(box, composeFormView(texts, model(fields), ctx({ keepBody: true })).html.replace('Mots', 'Words'));
    await settled();
    expect(box.querySelector('[data-role="compose-word-count"]')!.textContent).toMatch(/^Words/);
    expect(counts()).toEqual(['3', '13']);
    stop();
    box.remove();
  });

  it.each([
    ['to', 'a@x.fr,  ', ['a@x.fr'], ['a@x.fr', 'b@x.fr'], 'a@x.fr, b@x.fr'],
    ['votingOptions', 'Oui; Non', ['Oui', 'Non'], ['Oui', 'Non', 'Peut-être'], 'Oui;Non;Peut-être'],
  ] as const)('draws %s as typed when it reads as the fields, so a focused field keeps its text', (name, typed, same, changed, joined) => {
    const fields = (list: readonly string[]) => ({ [name]: [...list] });
    const view = ctx({ exchange: true });
    const box = document.createElement('div');
    box.innerHTML = composeFormView(texts, model(fields(same)), view).html;
    document.body.append(box);
    const input = box.querySelector<HTMLInputElement>(`[name="${name}"]`)!;
    input.focus();
    input.value = typed;
    morphInnerHtml(box, composeFormView(texts, model(fields(same), { status: 'draft-saved' }), { ...view, shownTexts: { [name]: input.value } }).html);
    expect(box.querySelector(`[name="${name}"]`)).toBe(input);
    expect(input.value).toBe(typed);
    // A list the composition changed itself is drawn from the fields.
    morphInnerHtml(box, composeFormView(texts, model(fields(changed)), { ...view, shownTexts: { [name]: input.value } }).html);
    expect(box.querySelector<HTMLInputElement>(`[name="${name}"]`)!.value).toBe(joined);
    box.remove();
  });

  it('offers voting buttons for Exchange only and send-and-archive only for a source message', () => {
    expect(render(model()).querySelector('[name="votingOptions"]')).toBeNull();
    expect(render(model({ votingOptions: ['Oui', 'Non'] }), ctx({ exchange: true })).querySelector<HTMLInputElement>('[name="votingOptions"]')?.value).toBe('Oui;Non');
    expect(render(model()).querySelector('[data-action="send-and-archive"]')).toBeNull();
    expect(render(model({}, { sourceMessageId: 'm1' }), ctx({ canArchive: false })).querySelector('[data-action="send-and-archive"]')).toBeNull();
    expect(render(model({}, { sourceMessageId: 'm1' })).querySelectorAll('[data-action="send-and-archive"]')).toHaveLength(2);
  });

  it('shows sizes in French and a total from two attachments', () => {
    // French writes a narrow no-break space before the unit.
    const plain = (s: string | null | undefined): string => (s ?? '').replace(/[\u00a0\u202f]/g, ' ');
    expect(plain(formatSize(1536, 'fr'))).toBe('1,5 ko');
    expect(formatSize(1536, 'en')).toBe('1.5 kB');
    expect(plain(formatSize(5 * 1024 ** 3, 'fr'))).toBe('5 Go');
    const one = render(model({ attachments: [{ filename: 'a.pdf', mimeType: 'x', data: bytes(1536) }] }));
    expect(one.querySelector('[data-role="attachments-total"]')).toBeNull();
    expect(one.querySelector('[data-action="remove-attachment"]')?.getAttribute('aria-label')).toBe('Retirer la pièce jointe a.pdf');
    const two = render(model({ attachments: [{ filename: 'a', mimeType: 'x', data: bytes(1024) }, { filename: 'b', mimeType: 'x', data: bytes(512) }] }));
    expect(plain(two.querySelector('[data-role="attachments-total"]')?.textContent)).toBe('Total : 1,5 ko');
    expect(render(model()).querySelector('[data-role="attachments-list"]')?.classList.contains('attachments-empty')).toBe(true);
  });

  it('shows only the error when there is both an error and a status', () => {
    const status = render(model({}, { error: 'Refusé', status: 'draft-saved' })).querySelector('[data-role="compose-status"]')!;
    expect(status.innerHTML).toBe('<p role="alert">Refusé</p>');
    expect(render(model({}, { status: 'draft-saved' })).querySelector('[data-role="compose-status"] [role="status"]')?.textContent).toBe('Brouillon enregistré');
  });

  it('sets spell checking on the subject and body', () => {
    const on = render(model());
    expect(['subject', 'body-html'].map((n) => on.querySelector(n === 'subject' ? '[name="subject"]' : '[data-role="body-html"]')!.getAttribute('lang'))).toEqual(['fr', 'fr']);
    const off = render(model({ isHtml: false }, { spellLanguage: null }));
    const body = off.querySelector('[data-role="body-text"]')!;
    expect([body.getAttribute('spellcheck'), body.hasAttribute('lang'), off.querySelector('[name="subject"]')!.getAttribute('spellcheck')]).toEqual(['false', false, 'false']);
    expect(off.querySelector('[data-role="format-toolbar"]')?.getAttribute('data-variant')).toBe('plain');
  });

  it('splits the word count texts around data elements', () => {
    const wc = render(model()).querySelector('[data-role="compose-word-count"]')!;
    expect(wc.textContent).toBe('Mots : 0 Caractères : 0');
    expect([...wc.querySelectorAll('data')].map((d) => d.getAttribute('data-count'))).toEqual(['words', 'characters']);
  });
});

describe('toolbar', () => {
  it('has three variants and unique panel ids per editor', () => {
    const box = document.createElement('div');
    box.innerHTML = toolbarView(texts, 'signature', editorSuffix('sig 1', 'html')).html + toolbarView(texts, 'rich').html;
    const [signature, rich] = [...box.querySelectorAll('[data-role="format-toolbar"]')];
    expect(signature!.querySelector('[data-compose-find], [data-compose-symbols]')).toBeNull();
    expect(signature!.querySelector('[data-role="editor-link"]')?.id).toBe('ql-editor-link-sig_1-html');
    expect(rich!.querySelector('[data-role="editor-link"]')?.id).toBe('ql-editor-link');
    expect([...rich!.querySelectorAll('[aria-pressed]')].map((b) => b.getAttribute('data-editor-command'))).toEqual([
      'bold', 'italic', 'underline', 'insertUnorderedList', 'insertOrderedList', 'strikeThrough', 'superscript', 'subscript', 'justifyLeft', 'justifyCenter', 'justifyRight',
    ]);
    expect(codePointLabel('é')).toBe('U+00E9');
    expect(codePointLabel('🩺')).toBe('U+1FA7A');
  });
});
