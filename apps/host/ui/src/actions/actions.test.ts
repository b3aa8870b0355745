// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ACTION_NAMES, ACTION_NAMES_BY_AREA, FORM_NAMES, callAction, createActionRegistry, installActionTable } from './index';

let root: HTMLElement;
beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  root = document.getElementById('app')!;
});

describe('name lists', () => {
  it('hold 478 unique click actions and 85 unique form names', () => {
    const all = Object.values(ACTION_NAMES_BY_AREA).flat();
    expect(all.length).toBe(478);
    expect(ACTION_NAMES.size).toBe(478);
    expect(new Set(FORM_NAMES).size).toBe(85);
  });
});

describe('registry', () => {
  it('refuses a name taken by another controller, and unknown names, as a whole table', () => {
    const registry = createActionRegistry();
    const noop = () => undefined;
    expect(registry.register('contacts', { 'contacts.select': noop })).toEqual([]);
    const refusals = registry.register('tasks', { 'tasks.newTask': noop, 'contacts.select': noop, 'tasks.bogus': noop });
    expect(refusals.map((r) => r.message)).toEqual([
      'Action « contacts.select » déjà enregistrée par « contacts ».',
      'Action inconnue : « tasks.bogus ».',
    ]);
    expect(registry.ownerOf('tasks.newTask')).toBeUndefined();
    expect(registry.tables()).toHaveLength(1);
  });
});

describe('routing', () => {
  it('runs the handler of the nearest data-action once, and leaves unknown actions alone', () => {
    const handler = vi.fn();
    installActionTable(root, { 'contacts.select': handler });
    root.innerHTML = '<button data-action="contacts.select" data-contact-id="c1"><span id="inner">x</span></button><a href="#h" data-action="other.thing" id="other">y</a>';
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    document.getElementById('inner')!.dispatchEvent(click);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0]![0].getAttribute('data-contact-id')).toBe('c1');
    expect(click.defaultPrevented).toBe(true);
    const other = new MouseEvent('click', { bubbles: true, cancelable: true });
    document.getElementById('other')!.dispatchEvent(other);
    expect(other.defaultPrevented).toBe(false);
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it('routes submits by data-form and reads fields through the wrapper', () => {
    const seen: unknown[] = [];
    installActionTable(root, { search: (el) => { seen.push(el.getFormFieldValue('q'), el.getFormFieldValue('all'), el.getFormFieldValue('none')); } });
    root.innerHTML = '<form data-form="search"><input name="q" value="dupont"><input type="checkbox" name="all" checked></form>';
    const submit = new Event('submit', { bubbles: true, cancelable: true });
    root.querySelector('form')!.dispatchEvent(submit);
    expect(seen).toEqual(['dupont', true, undefined]);
    expect(submit.defaultPrevented).toBe(true);
  });

  it('reports async handler failures instead of leaving them unhandled', async () => {
    const failures: string[] = [];
    const tables = [{ 'tasks.newTask': async () => { throw new Error('Liste introuvable.'); } }];
    expect(callAction(tables, 'tasks.newTask', { 'data-list-id': 'l' }, undefined, (n, e) => failures.push(`${n}: ${e}`))).toBe(true);
    expect(callAction(tables, 'tasks.unknown')).toBe(false);
    await Promise.resolve();
    await Promise.resolve();
    expect(failures).toEqual(['tasks.newTask: Liste introuvable.']);
  });
});
