// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { PageBridge, ShellEvent } from './bridge';
import { signalBundleLoaded } from './loaded';
import { CONFIRM_DELAY_MS, start } from './start';

// A stand-in for the shell's bridge: records invocations, answers from a table, delivers events.
class ShellStandIn implements PageBridge {
  calls: string[] = [];
  answers = new Map<string, () => Promise<unknown>>();
  handlers = new Map<string, (e: ShellEvent) => void>();
  invoke(command: string): Promise<unknown> {
    this.calls.push(command);
    const answer = this.answers.get(command);
    return answer ? answer() : Promise.reject(new Error(`Command ${command} not found`));
  }
  listen(event: string, handler: (e: ShellEvent) => void): Promise<() => void> {
    this.handlers.set(event, handler);
    return Promise.resolve(() => this.handlers.delete(event));
  }
  send(event: string, payload: unknown): void {
    this.handlers.get(event)?.({ event, id: 1, payload });
  }
}

async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

function sheets(): string[] {
  return document.adoptedStyleSheets.map((s) => Array.from(s.cssRules, (r) => r.cssText).join(''));
}

let shellStandIn: ShellStandIn;

beforeEach(() => {
  vi.useFakeTimers();
  document.adoptedStyleSheets = [];
  document.body.innerHTML =
    '<div id="app" data-ql-controls=""><p>Chargement de Quillane…</p></div>' +
    '<div id="update-banner" role="status" aria-live="polite" hidden></div>';
  delete (window as unknown as Record<string, unknown>)['__quillaneBundleLoaded'];
  shellStandIn = new ShellStandIn();
  shellStandIn.answers.set('accent_couleur', () => Promise.resolve(null));
  shellStandIn.answers.set('fonds_couleurs', () => Promise.resolve(null));
  shellStandIn.answers.set('confirm_update_healthy', () => Promise.resolve(null));
});

afterEach(() => {
  vi.useRealTimers();
});

describe('start script', () => {
  it('reads both colours at load and applies null results as empty sheets', async () => {
    start(window, shellStandIn);
    await settle();
    expect(shellStandIn.calls).toEqual(['accent_couleur', 'fonds_couleurs']);
    expect(sheets()).toEqual(['', '']);
    expect(document.getElementById('update-banner')!.hidden).toBe(true);
  });

  it('reads the colours again on focus and rewrites the sheets in place', async () => {
    start(window, shellStandIn);
    await settle();
    const [accentSheet, themeSheet] = document.adoptedStyleSheets;
    shellStandIn.answers.set('accent_couleur', () => Promise.resolve({ action: '#3584e4', contrast: '#ffffff' }));
    shellStandIn.answers.set('fonds_couleurs', () =>
      Promise.resolve({
        bg: '#242424', surface: '#303030', text: '#ffffff', selection: '#3584e4', border: '#444444', scheme: 'dark',
      }),
    );
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(shellStandIn.calls.filter((c) => c === 'accent_couleur')).toHaveLength(2);
    expect(document.adoptedStyleSheets).toHaveLength(2);
    expect(document.adoptedStyleSheets[0]).toBe(accentSheet);
    expect(document.adoptedStyleSheets[1]).toBe(themeSheet);
    expect(sheets()[0]).toContain('--ql-action');
    expect(sheets()[1]).toContain('--ql-bg');
    shellStandIn.send('quillane://accent', null);
    expect(sheets()[0]).toBe('');
  });

  it('confirms the launch 3 s after DOMContentLoaded once the bundle has loaded', async () => {
    start(window, shellStandIn);
    signalBundleLoaded(window);
    vi.advanceTimersByTime(CONFIRM_DELAY_MS - 1);
    expect(shellStandIn.calls).not.toContain('confirm_update_healthy');
    vi.advanceTimersByTime(1);
    expect(shellStandIn.calls.filter((c) => c === 'confirm_update_healthy')).toHaveLength(1);
    vi.advanceTimersByTime(60_000);
    expect(shellStandIn.calls.filter((c) => c === 'confirm_update_healthy')).toHaveLength(1);
  });

  it('never confirms when the bundle does not load, and confirms when it loads late', async () => {
    start(window, shellStandIn);
    vi.advanceTimersByTime(60_000);
    expect(shellStandIn.calls).not.toContain('confirm_update_healthy');
    signalBundleLoaded(window);
    expect(shellStandIn.calls.filter((c) => c === 'confirm_update_healthy')).toHaveLength(1);
  });

  it('shows, replaces and hides the update banner', async () => {
    start(window, shellStandIn);
    const banner = document.getElementById('update-banner')!;
    shellStandIn.send('quillane://update-downloading', '1.4.0');
    expect(banner.hidden).toBe(false);
    expect(banner.textContent).toBe('Téléchargement de la mise à jour 1.4.0 en arrière-plan…');
    shellStandIn.send('quillane://update-ready', { version: '1.4.0', notes: '' });
    expect(banner.querySelectorAll('button')).toHaveLength(2);
    expect(banner.textContent).not.toContain('Téléchargement');
    document.getElementById('update-dismiss')!.click();
    expect(banner.hidden).toBe(true);
    expect(banner.innerHTML).toBe('');
    shellStandIn.send('quillane://update-error', 'x');
    expect(banner.hidden).toBe(false);
  });

  it('switches to the error state when restarting fails', async () => {
    shellStandIn.answers.set('restart_now', () => Promise.reject('Aucune mise à jour prête à être installée.'));
    start(window, shellStandIn);
    shellStandIn.send('quillane://update-ready', { version: '1.4.0', notes: '' });
    document.getElementById('update-restart-now')!.click();
    await settle();
    expect(shellStandIn.calls).toContain('restart_now');
    expect(document.getElementById('update-banner')!.textContent).toContain('La vérification de mise à jour a échoué.');
  });
});
