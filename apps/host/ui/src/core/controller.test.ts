import { describe, expect, it } from 'vitest';
import { createController } from './controller';
import type { ElementRef, EventRef } from './contract';

const element = (attrs: Record<string, string>): ElementRef => ({
  getAttribute: (n) => attrs[n] ?? null, closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false,
});
const event: EventRef = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };

type Msg = { type: 'load' } | { type: 'loaded'; names: string[] } | { type: 'select'; id: string } | { type: 'failed'; error: string };

describe('controller', () => {
  it('turns actions into messages, loads through effects and keeps failures as state', async () => {
    let fail = false;
    const c = createController<{ names: string[]; selected: string | null; error: string | null }, Msg, 'fetch'>({
      init: { names: [], selected: null, error: null },
      update: (m, msg) => {
        switch (msg.type) {
          case 'load': return { model: m, effects: ['fetch'] };
          case 'loaded': return { model: { ...m, names: msg.names, error: null } };
          case 'select': return { model: { ...m, selected: msg.id } };
          case 'failed': return { model: { ...m, error: msg.error } };
        }
      },
      run: async () => {
        if (fail) throw new Error('Carnet indisponible.');
        return { type: 'loaded', names: ['Dupont'] };
      },
      onError: (error) => ({ type: 'failed', error }),
      actions: { 'contacts.select': (el) => { const id = el.getAttribute('data-contact-id'); return id ? { type: 'select', id } : null; } },
      load: { type: 'load' },
    });
    await c.load();
    expect(c.getModel().names).toEqual(['Dupont']);
    await c.actions['contacts.select']!(element({ 'data-contact-id': 'c7' }), event);
    await c.actions['contacts.select']!(element({}), event);
    expect(c.getModel().selected).toBe('c7');
    fail = true;
    await c.load();
    expect(c.getModel().error).toBe('Carnet indisponible.');
    expect(Object.isFrozen(c.actions)).toBe(true);
  });
});
