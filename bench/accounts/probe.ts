// Bundled into the running page by run.mjs: the Thunderbird import as the user meets it, from the
// file chosen to its accounts painted in the add-account dialog (the account setup mounted for
// real in a layer of its own inside the frame, as the frame places its own, its file picker
// answering the bench's file), beside the floor and the cost of one redraw of the open dialog.
import { createAgentClient } from '../../apps/host/ui/src/agent/client';
import { mountAccountSetup, type MountedAccountSetup } from '../../apps/host/ui/src/accounts/mount';
import { readThunderbirdFile } from '../../apps/host/ui/src/accounts/import/thunderbird';
import { createAppLocaleStore } from '../../apps/host/ui/src/i18n';
import { syntheticElement, syntheticEvent } from '../../apps/host/ui/src/dom';

const LINE = /^\s*(?:user_)?pref\(/u;
const frame = (): Promise<number> => new Promise((r) => requestAnimationFrame(r));

let chosen: File | null = null;
let mounted: MountedAccountSetup | null = null;
let layer: HTMLElement | null = null;

function mount(): MountedAccountSetup {
  if (mounted) return mounted;
  const locale = createAppLocaleStore();
  layer = document.createElement('div');
  layer.setAttribute('data-component', 'account-setup');
  (document.getElementById('app') ?? document.body).append(layer);
  mounted = mountAccountSetup(layer, {
    client: createAgentClient({}),
    texts: () => ({ locale: locale.getLocale(), t: (k, p) => locale.t(k, p), plural: (k, n, p) => locale.plural(k, n, p) }),
    onAccountAdded: () => undefined,
    openSettingsSection: () => undefined,
    pickFile: async () => chosen,
  });
  return mounted;
}

/** Resolves once `done` holds at the start of a frame, then waits one more frame: the paint of that frame has happened. */
async function paintedWhen(done: () => boolean): Promise<void> {
  while (!done()) await frame();
  await frame();
}

(globalThis as Record<string, unknown>)['__thunderbirdBench'] = {
  /** The file the picker will answer. */
  choose(text: string): number {
    chosen = new File([text], 'prefs.js', { type: 'text/javascript' });
    return chosen.size;
  },
  /** From the file chosen to the list painted, with the time spent reading it as a profile. */
  async imported(): Promise<{ ms: number; domMs: number; parseMs: number; rows: number }> {
    const setup = mount();
    setup.setup.openDialog();
    await paintedWhen(() => layer!.querySelector('[data-action="settings.account.add-thunderbird"]') !== null);
    const text = await chosen!.text();
    const p0 = performance.now();
    readThunderbirdFile(text);
    const parseMs = performance.now() - p0;
    const rows = () => layer!.querySelectorAll('[data-role="thunderbird-accounts"] > li').length;
    // The moment the rows enter the document, and the frame that paints them.
    let inDocument = 0;
    const observer = new MutationObserver(() => {
      if (inDocument === 0 && rows() > 0) inDocument = performance.now();
    });
    observer.observe(layer!, { childList: true, subtree: true });
    const t0 = performance.now();
    await setup.setup.actions['settings.account.add-thunderbird']!(syntheticElement({}), syntheticEvent());
    await paintedWhen(() => rows() > 0);
    const ms = performance.now() - t0;
    observer.disconnect();
    const n = rows();
    await setup.setup.actions['settings.account.setup.close']!(syntheticElement({}), syntheticEvent());
    await paintedWhen(() => layer!.querySelector('[data-role="thunderbird-import"]') === null);
    return { ms, domMs: inDocument - t0, parseMs, rows: n };
  },
  /**
   * One frame of the open dialog after a one-line change in it, painted: what any redraw of the
   * dialog costs the engine on this machine, whatever the page does.
   */
  async dialogFrame(): Promise<{ ms: number }> {
    const setup = mount();
    setup.setup.openDialog();
    await paintedWhen(() => layer!.querySelector('.acc-dialog') !== null);
    const line = document.createElement('p');
    const t0 = performance.now();
    line.textContent = 'Mesure';
    layer!.querySelector('.acc-dialog')!.append(line);
    await frame();
    await frame();
    const ms = performance.now() - t0;
    line.remove();
    await setup.setup.actions['settings.account.setup.close']!(syntheticElement({}), syntheticEvent());
    await paintedWhen(() => layer!.querySelector('.acc-dialog') === null);
    return { ms };
  },
  /** The floor: the file read, split into lines, one regular-expression test per line. */
  async floor(): Promise<{ ms: number; lines: number }> {
    const t0 = performance.now();
    const text = await chosen!.text();
    let n = 0;
    for (const line of text.split('\n')) if (LINE.test(line)) n += 1;
    return { ms: performance.now() - t0, lines: n };
  },
};
