// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { chooseInField, installRecipients, partAt, type RecipientSuggestion } from './recipients';

describe('the part being typed', () => {
  it('replaces the middle part and keeps the third', () => {
    const v = 'a@x.fr, dup, c@x.fr';
    expect(partAt(v, 11)).toEqual({ start: 7, end: 11 });
    expect(chooseInField(v, 11, 'jean.dupont@x.fr')).toEqual({ value: 'a@x.fr, jean.dupont@x.fr, c@x.fr', caret: 26 });
    expect(chooseInField('dup', 3, 'j@x.fr')).toEqual({ value: 'j@x.fr, ', caret: 8 });
  });
});

describe('the suggestion list', () => {
  let remove: () => void = () => undefined;
  afterEach(() => {
    remove();
    document.body.innerHTML = '';
  });
  const CONTACTS: RecipientSuggestion[] = [
    { contactId: 'c1', displayName: 'Jean Dupont', email: 'jean.dupont@x.fr' },
    { contactId: 'g1', displayName: 'Équipe', email: 'a@x.fr, b@x.fr', members: ['a@x.fr', 'b@x.fr'] },
  ];
  function setUp(answers: Array<{ after: number; list: RecipientSuggestion[] }>) {
    document.body.innerHTML = '<form data-form="compose"><label><input name="to"><small data-role="recipient-count" hidden></small></label><input name="cc"><div data-role="body-html" contenteditable="true"></div></form>';
    const queries: [string, string[]][] = [];
    remove = installRecipients(document.documentElement, {
      suggest: (q, present) => {
        queries.push([q, present]);
        const a = answers.shift() ?? { after: 0, list: CONTACTS };
        return new Promise((r) => setTimeout(() => r(a.list), a.after));
      },
      getLocale: () => 'fr',
    });
    const to = document.querySelector<HTMLInputElement>('[name="to"]')!;
    to.focus();
    const type = (value: string): void => {
      to.value = value;
      to.setSelectionRange(value.length, value.length);
      to.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const key = (k: string): boolean => to.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
    return { to, type, key, queries };
  }
  const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));

  it('shows only the newest answer, excludes the other parts, and inserts a group whole', async () => {
    const s = setUp([{ after: 60, list: [CONTACTS[0]!] }, { after: 0, list: CONTACTS }]);
    s.type('a@x.fr, "B, C" <b@x.fr>, j');
    s.type('a@x.fr, "B, C" <b@x.fr>, je');
    await wait(100);
    expect(s.queries).toEqual([['j', ['a@x.fr', 'b@x.fr']], ['je', ['a@x.fr', 'b@x.fr']]]);
    const list = document.getElementById('ql-recipient-suggestions')!;
    expect([...list.children].map((li) => [li.id, li.getAttribute('aria-selected'), li.getAttribute('data-kind')])).toEqual([
      ['ql-recipient-suggestions-0', 'true', null],
      ['ql-recipient-suggestions-1', 'false', 'group'],
    ]);
    expect(list.querySelector('[data-kind="group"] [data-role="recipient-email"]')?.textContent).toBe('Groupe · membres : 2');
    expect(s.to.getAttribute('role')).toBe('combobox');
    expect(s.key('ArrowUp')).toBe(false);
    expect(s.to.getAttribute('aria-activedescendant')).toBe('ql-recipient-suggestions-1');
    s.key('Enter');
    expect(s.to.value).toBe('a@x.fr, "B, C" <b@x.fr>, a@x.fr, b@x.fr, ');
    expect(document.getElementById('ql-recipient-suggestions')).toBeNull();
    expect(s.to.getAttribute('aria-expanded')).toBe('false');
    const counter = document.querySelector<HTMLElement>('[data-role="recipient-count"]')!;
    expect([counter.hidden, counter.textContent]).toEqual([false, '4']);
  });

  it('leaves the text as typed on Escape and ignores other keys', async () => {
    const s = setUp([]);
    s.type('jea');
    await wait(10);
    expect(s.key('a')).toBe(true);
    expect(s.key('Escape')).toBe(false);
    expect(s.to.value).toBe('jea');
    expect(document.getElementById('ql-recipient-suggestions')).toBeNull();
  });

  it('drops an answer for a field that lost the focus', async () => {
    const s = setUp([{ after: 30, list: CONTACTS }]);
    s.type('jea');
    document.querySelector<HTMLInputElement>('[name="cc"]')!.focus();
    await wait(60);
    expect(document.getElementById('ql-recipient-suggestions')).toBeNull();
  });
});
