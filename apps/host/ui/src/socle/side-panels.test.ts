// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { startSidePanels } from './side-panels';

describe('side panels', () => {
  it('start from the markup, then from storage, remember changes and follow toggles', () => {
    document.body.innerHTML = '<div id="app"><section data-ql-sides data-ql-left="open" data-ql-right="closed"><aside data-ql-side="left"><button data-ql-side-close>x</button></aside></section></div><button data-ql-side-toggle="right">r</button>';
    const stored = new Map<string, string>([['ql.side.agenda.right.w', '300']]);
    const storage = { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v) };
    const changes: string[] = [];
    const panels = startSidePanels(document.getElementById('app')!, { storage, viewId: 'agenda', onChange: (s, o) => changes.push(`${s}:${o}`) });
    const section = document.querySelector('section')!;
    expect([panels.isOpen('left'), panels.isOpen('right')]).toEqual([true, false]);
    expect(document.documentElement.style.getPropertyValue('--ql-side-right-w')).toBe('300px');
    (document.querySelector('[data-ql-side-toggle]') as HTMLElement).click();
    (document.querySelector('[data-ql-side-close]') as HTMLElement).click();
    expect(section.getAttribute('data-ql-right')).toBe('open');
    expect(section.getAttribute('data-ql-left')).toBe('closed');
    expect(document.querySelector('[data-ql-side-toggle]')!.getAttribute('aria-expanded')).toBe('true');
    expect(changes).toEqual(['right:true', 'left:false']);
    expect([stored.get('ql.side.agenda.right.open'), stored.get('ql.side.agenda.left.open')]).toEqual(['1', '0']);
    panels.destroy();
    const again = startSidePanels(document.getElementById('app')!, { storage, viewId: 'agenda' });
    expect([again.isOpen('left'), again.isOpen('right')]).toEqual([false, true]);
  });

  it('remembers nothing when storage fails', () => {
    document.body.innerHTML = '<div id="app" data-ql-sides data-ql-left="closed"></div>';
    const broken = { getItem: () => { throw new Error('refusé'); }, setItem: () => { throw new Error('refusé'); } };
    const panels = startSidePanels(document.getElementById('app')!, { storage: broken });
    panels.toggle('left');
    expect(panels.isOpen('left')).toBe(true);
  });
});
