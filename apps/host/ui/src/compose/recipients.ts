// The recipients combo box: suggestions of contacts and groups while typing in the To, Cc and Bcc
// inputs of the compose form (and the forward fields of quick steps), the address counter, and
// "@" mentions in the rich body. One page-wide behaviour by delegation; the inputs stay plain
// text inputs. Only the answer to the newest request of the still-focused field is shown.
import { escapeHtml } from '../html';
import { addressKey, splitAddress, splitAddressList } from '../mail/format';
import { sanitiseRichText } from './sanitise';

export interface RecipientSuggestion {
  contactId: string;
  displayName: string;
  email: string;
  members?: string[];
}

export interface RecipientsOptions {
  suggest(query: string, present: string[]): Promise<RecipientSuggestion[]>;
  getLocale(): string;
  /** Texts of the list; French by default. */
  t?(key: string, params?: Readonly<Record<string, string | number>>): string;
}

export const LIST_ID = 'ql-recipient-suggestions';
const MENTION = /(?:^|[\s([])@([^\s@,;<>()[\]]{1,40})$/;

const FRENCH: Readonly<Record<string, string>> = {
  'compose.recipients.suggestions': 'Destinataires suggérés',
  'compose.recipients.group': 'Groupe · membres : {count}',
};

function servedInput(el: EventTarget | null): HTMLInputElement | null {
  if (!(el instanceof Element) || el.tagName !== 'INPUT') return null;
  const input = el as HTMLInputElement;
  const form = input.form;
  if (!form) return null;
  const kind = form.getAttribute('data-form');
  if (kind === 'compose') return ['to', 'cc', 'bcc'].includes(input.name) ? input : null;
  if (kind === 'settings.quickStep.add') return /^(to|cc|bcc)\./.test(input.name) ? input : null;
  return null;
}

function mentionBody(el: EventTarget | null): HTMLElement | null {
  if (!(el instanceof Element)) return null;
  const body = el.closest('[data-role="body-html"][contenteditable="true"]');
  return body instanceof HTMLElement && body.closest('form[data-form="compose"]') ? body : null;
}

/** The part of a field around the caret: [start, end) between the commas around it. */
export function partAt(value: string, caret: number): { start: number; end: number } {
  const before = value.lastIndexOf(',', caret - 1);
  const after = value.indexOf(',', caret);
  return { start: before + 1, end: after < 0 ? value.length : after };
}

/** The field with the part at the caret replaced by `email` and ", "; the caret after it. */
export function chooseInField(value: string, caret: number, email: string): { value: string; caret: number } {
  const { start, end } = partAt(value, caret);
  const head = value.slice(0, start);
  const inserted = `${head.trim() === '' ? '' : ' '}${email}, `;
  const rest = value.slice(end).replace(/^\s*/, '').replace(/^,/, '').replace(/^\s*/, '');
  const next = head + inserted;
  return { value: next + rest, caret: next.length };
}

/** Installs the behaviour on the page root; answers the function that removes it. */
export function installRecipients(root: Element, options: RecipientsOptions): () => void {
  const doc = root.ownerDocument;
  const t = (key: string, params: Readonly<Record<string, string | number>> = {}): string =>
    (options.t?.(key, params) ?? FRENCH[key] ?? key).replace(/\{(\w+)\}/g, (m, k: string) => (k in params ? String(params[k]) : m));
  let list: HTMLUListElement | null = null;
  let items: RecipientSuggestion[] = [];
  let active = 0;
  let field: HTMLInputElement | HTMLElement | null = null;
  let request = 0;
  // For a mention: the text node and the offsets of "@" and of the caret.
  let mention: { node: Text; at: number; end: number } | null = null;

  const updateCounter = (input: HTMLInputElement): void => {
    const counter = input.parentElement?.querySelector(':scope > [data-role="recipient-count"]');
    if (!counter) return;
    const n = splitAddressList(input.value).length;
    counter.textContent = String(n);
    (counter as HTMLElement).hidden = n < 2;
  };

  function closeList(): void {
    request++;
    list?.remove();
    list = null;
    items = [];
    mention = null;
    if (field instanceof HTMLInputElement) {
      field.setAttribute('aria-expanded', 'false');
      field.removeAttribute('aria-activedescendant');
    }
  }

  function markActive(): void {
    if (!list) return;
    [...list.children].forEach((li, i) => li.setAttribute('aria-selected', String(i === active)));
    const current = list.children[active] as HTMLElement | undefined;
    if (field instanceof HTMLInputElement && current) field.setAttribute('aria-activedescendant', current.id);
    current?.scrollIntoView?.({ block: 'nearest' });
  }

  function show(target: HTMLInputElement | HTMLElement, found: RecipientSuggestion[], anchor: 'field' | 'mention'): void {
    list?.remove();
    items = found;
    active = 0;
    const ul = doc.createElement('ul');
    ul.id = LIST_ID;
    ul.className = 'ql-recipient-suggestions';
    ul.setAttribute('role', 'listbox');
    ul.setAttribute('aria-label', t('compose.recipients.suggestions'));
    if (anchor === 'mention') ul.setAttribute('data-anchor', 'mention');
    found.forEach((s, i) => {
      const li = doc.createElement('li');
      li.id = `${LIST_ID}-${i}`;
      li.setAttribute('role', 'option');
      li.setAttribute('data-contact-id', s.contactId);
      li.setAttribute('data-email', s.email);
      const name = doc.createElement('span');
      name.setAttribute('data-role', 'recipient-name');
      const email = doc.createElement('span');
      email.setAttribute('data-role', 'recipient-email');
      if (s.members) {
        li.setAttribute('data-kind', 'group');
        li.title = s.members.join(', ');
        const icon = doc.createElement('span');
        icon.className = 'ql-recipient-group-icon';
        icon.setAttribute('aria-hidden', 'true');
        icon.textContent = '👥';
        name.textContent = s.displayName;
        email.textContent = t('compose.recipients.group', { count: s.members.length });
        li.append(icon, name, email);
      } else {
        if (s.displayName && s.displayName !== s.email) {
          name.textContent = s.displayName;
          li.append(name);
        }
        email.textContent = s.email;
        li.append(email);
      }
      ul.append(li);
    });
    list = ul;
    if (anchor === 'mention') {
      // Under the caret, the left edge kept inside the list's positioning parent.
      const form = target.closest('form') ?? target;
      form.append(ul);
      const range = doc.getSelection()?.rangeCount ? doc.getSelection()!.getRangeAt(0) : null;
      const caret = range?.getBoundingClientRect();
      const parent = (ul.offsetParent as HTMLElement | null) ?? form;
      const box = parent.getBoundingClientRect();
      if (caret) {
        const left = Math.max(0, Math.min(caret.left - box.left, box.width - ul.offsetWidth));
        ul.setAttribute('data-inline-style', `left: ${Math.round(left)}px; top: ${Math.round(caret.bottom - box.top)}px`);
      }
    } else {
      target.after(ul);
      target.setAttribute('aria-expanded', 'true');
    }
    markActive();
  }

  async function query(target: HTMLInputElement): Promise<void> {
    const value = target.value;
    const caret = target.selectionStart ?? value.length;
    const { start } = partAt(value, caret);
    const q = value.slice(start, caret).trim();
    const mine = ++request;
    if (q === '') return closeList();
    const { end } = partAt(value, caret);
    const present = splitAddressList(value.slice(0, start) + value.slice(end)).map((p) => splitAddress(p).address);
    const found = await options.suggest(q, present).catch(() => []);
    if (mine !== request || field !== target || !target.isConnected || doc.activeElement !== target) return;
    if (found.length === 0) return closeList();
    show(target, found, 'field');
  }

  async function queryMention(body: HTMLElement): Promise<void> {
    const sel = doc.getSelection();
    const mine = ++request;
    if (!sel || !sel.isCollapsed || sel.rangeCount === 0) return closeList();
    const node = sel.anchorNode;
    if (!(node instanceof Text) || !body.contains(node) || node.parentElement?.closest('a')) return closeList();
    const before = node.data.slice(0, sel.anchorOffset);
    const m = MENTION.exec(before);
    if (!m) return closeList();
    const found = (await options.suggest(m[1]!, []).catch(() => [])).filter((s) => !s.members);
    if (mine !== request || field !== body || !body.isConnected || doc.activeElement !== body) return;
    if (found.length === 0) return closeList();
    show(body, found, 'mention');
    mention = { node, at: sel.anchorOffset - m[1]!.length - 1, end: sel.anchorOffset };
  }

  function choose(index: number): void {
    const s = items[index];
    const target = field;
    if (!s || !target) return;
    const m = mention;
    closeList();
    if (target instanceof HTMLInputElement) {
      const next = chooseInField(target.value, target.selectionStart ?? target.value.length, s.members ? s.members.join(', ') : s.email);
      target.value = next.value;
      target.setSelectionRange(next.caret, next.caret);
      updateCounter(target);
      target.dispatchEvent(new Event('input', { bubbles: true }));
      return;
    }
    if (!m) return;
    const form = target.closest('form');
    const to = form?.elements.namedItem('to');
    const present = ['to', 'cc', 'bcc'].flatMap((n) => {
      const f = form?.elements.namedItem(n);
      return f instanceof HTMLInputElement ? splitAddressList(f.value).map(addressKey) : [];
    });
    if (to instanceof HTMLInputElement && !present.includes(s.email.toLowerCase())) {
      const head = to.value.replace(/[,\s]+$/, '');
      to.value = head === '' ? s.email : `${head}, ${s.email}`;
      updateCounter(to);
      to.dispatchEvent(new Event('input', { bubbles: true }));
    }
    const text = `@${s.displayName || s.email}`;
    const markup = `<a href="mailto:${escapeHtml(s.email)}">${escapeHtml(text)}</a>&nbsp;`;
    const range = doc.createRange();
    range.setStart(m.node, Math.max(0, m.at));
    range.setEnd(m.node, Math.min(m.node.length, m.end));
    const sel = doc.getSelection();
    sel?.removeAllRanges();
    sel?.addRange(range);
    target.focus();
    if (!doc.execCommand('insertHTML', false, sanitiseRichText(markup).html)) {
      range.deleteContents();
      range.insertNode(doc.createTextNode(`${text} `));
    }
    target.dispatchEvent(new Event('input', { bubbles: true }));
  }

  const onInput = (event: Event): void => {
    const input = servedInput(event.target);
    if (input) {
      if (!input.hasAttribute('role')) {
        input.setAttribute('role', 'combobox');
        input.setAttribute('aria-autocomplete', 'list');
        input.setAttribute('aria-controls', LIST_ID);
      }
      if (field !== input) closeList();
      field = input;
      updateCounter(input);
      void query(input);
      return;
    }
    const body = mentionBody(event.target);
    if (body) {
      if (field !== body) closeList();
      field = body;
      void queryMention(body);
    }
  };
  const onKey = (event: KeyboardEvent): void => {
    if (!list || event.isComposing || event.target !== field) return;
    const n = items.length;
    if (event.key === 'ArrowDown') active = (active + 1) % n;
    else if (event.key === 'ArrowUp') active = (active - 1 + n) % n;
    else if (event.key === 'Enter' || event.key === 'Tab') choose(active);
    else if (event.key === 'Escape') closeList();
    else return;
    event.preventDefault();
    event.stopPropagation();
    markActive();
  };
  const onMouseDown = (event: MouseEvent): void => {
    const li = event.target instanceof Element ? event.target.closest(`#${LIST_ID} > li`) : null;
    if (!li || !list?.contains(li)) return;
    event.preventDefault();
    choose([...list.children].indexOf(li));
  };
  const onFocusOut = (event: FocusEvent): void => {
    if (event.target === field) closeList();
  };
  root.addEventListener('input', onInput);
  root.addEventListener('keydown', onKey as EventListener, true);
  root.addEventListener('mousedown', onMouseDown as EventListener);
  root.addEventListener('focusout', onFocusOut as EventListener);
  return () => {
    closeList();
    root.removeEventListener('input', onInput);
    root.removeEventListener('keydown', onKey as EventListener, true);
    root.removeEventListener('mousedown', onMouseDown as EventListener);
    root.removeEventListener('focusout', onFocusOut as EventListener);
  };
}
