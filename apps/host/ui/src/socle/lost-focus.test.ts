// @vitest-environment happy-dom
// The lost-focus rule: a focused control taken away by a redraw hands the keyboard to its menu,
// its stand-in, the nearest control of its region or the panel's main region, never the body; a
// focus the user put down or moved, or that a dialog held, is left alone. happy-dom lays nothing
// out, so these cases hide with `hidden`; what needs real boxes is tested in the shell.
import { afterEach, describe, expect, test } from 'vitest';
import { startLostFocus } from './lost-focus';
import { startModalGuard } from './modal-guard';

const row = (id: string, label: string) =>
  `<li data-task-id="${id}"><input type="checkbox" data-action="tasks.toggleComplete" data-task-id="${id}" aria-label="Terminer – ${label}"><button type="button" data-action="tasks.editTask" data-task-id="${id}">${label}</button></li>`;
const PAGE = `<div id="app"><nav><button data-action="app.panel" data-panel="tasks">Tâches</button></nav>
<main id="panel"><section data-panel="tasks"><aside><button data-action="tasks.newTask">Nouvelle tâche</button>
<details open><summary data-role="options">Options</summary><button role="menuitem" data-action="tasks.export">Exporter</button></details></aside>
<div class="tasks-main"><div class="tasks-toolbar"><button data-action="tasks.filter" data-filter="open" aria-label="À faire, 3" aria-pressed="true">À faire</button>
<button data-role="selection-clear" data-action="tasks.selection.clear">Effacer</button><form data-form="tasksSearch"><input type="search" name="query"></form></div>
<ul data-role="tasks-list">${row('t1', 'Un')}${row('t2', 'Deux')}${row('t3', 'Trois')}</ul></div></section></main>
<main id="other" hidden><button data-action="notes.newNote">Nouvelle note</button></main><div id="layer"></div></div>`;

let stops: Array<() => void> = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  document.body.innerHTML = '';
});

const q = (css: string) => document.querySelector<HTMLElement>(css)!;
function page(): void {
  document.body.innerHTML = PAGE;
  stops.push(startLostFocus(q('#app')));
}
// Two frames and a turn: the rule waits for the parts that give the focus back themselves.
const settled = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));
const focused = (): string => {
  const a = document.activeElement;
  if (!a || a === document.body) return 'body';
  if (a.id) return `#${a.id}`;
  const task = a.getAttribute('data-task-id');
  return `${a.getAttribute('data-action') ?? a.getAttribute('data-role') ?? a.tagName.toLowerCase()}${task ? `:${task}` : ''}`;
};
const box = (id: string) => `input[data-task-id="${id}"]`;

interface Case {
  readonly kind: string;
  readonly from: string;
  readonly change: () => void;
  readonly lands: string;
}

const CASES: readonly Case[] = [
  { kind: 'a row gone: the next row’s control of the same kind', from: box('t2'), change: () => q('li[data-task-id="t2"]').remove(), lands: 'tasks.toggleComplete:t3' },
  { kind: 'the last row gone: the previous row’s', from: box('t3'), change: () => q('li[data-task-id="t3"]').remove(), lands: 'tasks.toggleComplete:t2' },
  {
    kind: 'a row morphed into the next one (its check box replaced, the last row removed)',
    from: box('t2'),
    change: () => {
      const li = q('li[data-task-id="t2"]');
      li.setAttribute('data-task-id', 't3');
      li.querySelector('input')!.outerHTML = '<input type="checkbox" data-action="tasks.toggleComplete" data-task-id="t3" aria-label="Terminer – Trois">';
      q('li[data-task-id="t3"]:last-child').remove();
    },
    lands: 'tasks.toggleComplete:t3',
  },
  {
    kind: 'the list drawn anew without the row (a notice above it shifted the redraw): the next row’s',
    from: box('t2'),
    change: () => (q('[data-role="tasks-list"]').outerHTML = `<ul data-role="tasks-list">${row('t1', 'Un')}${row('t3', 'Trois')}</ul>`),
    lands: 'tasks.toggleComplete:t3',
  },
  { kind: 'a row hidden rather than removed', from: box('t2'), change: () => (q('li[data-task-id="t2"]').hidden = true), lands: 'tasks.toggleComplete:t3' },
  {
    kind: 'a control drawn again with another label: its stand-in by action',
    from: '[data-action="tasks.filter"]',
    change: () => (q('[data-action="tasks.filter"]').outerHTML = '<button data-action="tasks.filter" data-filter="open" aria-label="À faire, 2" aria-pressed="true">À faire</button>'),
    lands: 'tasks.filter',
  },
  {
    kind: 'a control drawn again with another action: the only one with its data-role',
    from: '[data-role="selection-clear"]',
    change: () => (q('[data-role="selection-clear"]').outerHTML = '<button data-role="selection-clear" data-action="tasks.selection.clearAll">Tout effacer</button>'),
    lands: 'tasks.selection.clearAll',
  },
  {
    kind: 'the list emptied: the empty state’s button',
    from: box('t1'),
    change: () => (q('[data-role="tasks-list"]').outerHTML = '<div data-role="tasks-empty"><p>Rien à faire.</p><button data-action="tasks.newTask" data-place="empty">Nouvelle tâche</button></div>'),
    lands: 'tasks.newTask',
  },
  {
    kind: 'a question giving way to its progress: the note drawn in its place',
    from: '[data-role="selection-clear"]',
    change: () => (q('[data-role="selection-clear"]').outerHTML = '<p role="status" tabindex="-1" data-role="progress">Effacement…</p>'),
    lands: 'progress',
  },
  { kind: 'a menu item whose menu closed: the menu button', from: '[role="menuitem"]', change: () => q('[role="menuitem"]').remove(), lands: 'options' },
  { kind: 'nothing left in the panel: its main region', from: box('t1'), change: () => (q('section[data-panel]').innerHTML = '<p>Vide</p>'), lands: '#panel' },
  {
    kind: 'the panel hidden and another shown: that one’s main region',
    from: box('t1'),
    change: () => {
      q('#panel').hidden = true;
      q('#other').hidden = false;
    },
    lands: '#other',
  },
];

describe('focus taken away by a redraw', () => {
  test.each(CASES)('$kind', async ({ from, change, lands }) => {
    page();
    q(from).focus();
    await settled();
    change();
    await settled();
    expect(focused()).toBe(lands);
    expect(document.activeElement?.closest('#app')).not.toBeNull();
  });

  test('a stand-in disabled while its action runs gets the focus once enabled, and hands it on once gone', async () => {
    page();
    q(box('t2')).focus();
    await settled();
    // The pending redraw replaces the check box with a disabled one: the focus waits for it.
    q(box('t2')).outerHTML = '<input type="checkbox" data-action="tasks.toggleComplete" data-task-id="t2" aria-label="Terminer – Deux" disabled>';
    await settled();
    expect(focused()).toBe('body');
    q(box('t2')).removeAttribute('disabled');
    await settled();
    expect(focused()).toBe('tasks.toggleComplete:t2');

    // Disabled again, then the task leaves the list.
    q(box('t2')).setAttribute('disabled', '');
    q(box('t2')).blur();
    await settled();
    q('li[data-task-id="t2"]').remove();
    await settled();
    expect(focused()).toBe('tasks.toggleComplete:t3');
  });

  test('a control hidden by a change the rule does not watch is rescued once the engine lets it go', async () => {
    page();
    q(box('t2')).focus();
    await settled();
    const sheet = document.head.appendChild(document.createElement('style'));
    sheet.textContent = 'li[data-task-id="t2"] { display: none; }';
    q(box('t2')).blur();
    await settled();
    expect(focused()).toBe('tasks.toggleComplete:t3');
    sheet.remove();
  });

  test('while the part around it loads, the rule waits: what it draws may take the focus, else the rule does once loaded', async () => {
    page();
    const section = q('section[data-panel]');
    q(box('t2')).focus();
    await settled();
    section.setAttribute('aria-busy', 'true');
    q('li[data-task-id="t2"]').remove();
    await settled();
    expect(focused()).toBe('body');
    section.removeAttribute('aria-busy');
    await settled();
    expect(focused()).toBe('tasks.toggleComplete:t3');

    // Loaded, the part focuses its own outcome: the rule leaves it there.
    section.setAttribute('aria-busy', 'true');
    q('li[data-task-id="t3"]').remove();
    await settled();
    section.insertAdjacentHTML('beforeend', '<p role="status" tabindex="-1" data-role="outcome">Fait.</p>');
    section.removeAttribute('aria-busy');
    q('[data-role="outcome"]').focus();
    await settled();
    expect(focused()).toBe('outcome');
  });

  test('a focus put down, moved elsewhere or given back within the frame is left alone', async () => {
    page();
    q(box('t1')).focus();
    await settled();
    q(box('t1')).blur();
    await settled();
    q('li[data-task-id="t1"]').remove();
    await settled();
    expect(focused()).toBe('body');

    q(box('t2')).focus();
    await settled();
    q('[data-action="tasks.newTask"]').focus();
    q('li[data-task-id="t2"]').remove();
    await settled();
    expect(focused()).toBe('tasks.newTask');

    q(box('t3')).focus();
    await settled();
    q('li[data-task-id="t3"]').remove();
    requestAnimationFrame(() => q('[data-role="options"]').focus());
    await settled();
    expect(focused()).toBe('options');
  });

  test('what a dialog held is the modal guard’s: it gives the focus back to the opener', async () => {
    page();
    stops.push(startModalGuard(q('#app')));
    q('[data-action="tasks.editTask"][data-task-id="t2"]').focus();
    q('#layer').innerHTML = '<div role="dialog" aria-modal="true"><input name="summary"><button data-action="tasks.cancelTask">Annuler</button></div>';
    q('[data-action="tasks.cancelTask"]').focus();
    await settled();
    q('[data-action="tasks.cancelTask"]').remove();
    await settled();
    // Still open: the guard keeps the focus inside, on its first field.
    expect(document.activeElement?.getAttribute('name')).toBe('summary');
    q('#layer').innerHTML = '';
    await settled();
    expect(focused()).toBe('tasks.editTask:t2');
  });

  test('a part with a rule of its own answers for what it watches; the page’s rule for the rest', async () => {
    page();
    const placed: string[] = [];
    stops.push(startLostFocus(q('#panel'), {
      watched: '[data-role="tasks-list"]',
      place: () => q('[data-action="tasks.newTask"]'),
      placed: (el) => placed.push(el.getAttribute('data-action') ?? ''),
    }));
    q(box('t2')).focus();
    await settled();
    q('li[data-task-id="t2"]').remove();
    await settled();
    expect(focused()).toBe('tasks.newTask');
    expect(placed).toEqual(['tasks.newTask']);

    q('[data-action="tasks.filter"]').focus();
    await settled();
    q('[data-action="tasks.filter"]').remove();
    await settled();
    expect(focused()).toBe('tasks.selection.clear');
    expect(placed).toEqual(['tasks.newTask']);
  });
});
