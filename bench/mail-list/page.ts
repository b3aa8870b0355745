// Benchmark page: the message list over generated summaries in WebKitGTK. The list model cold and
// after one change, listing to first rows painted, and the frame times of scrolling from the first
// row to the last, ours beside the same rows virtualised by @tanstack/virtual-core.
import { Virtualizer, elementScroll, observeElementOffset, observeElementRect } from '@tanstack/virtual-core';
import { buildStylesheet } from '../../apps/host/ui/src/desktop-stylesheet';
import { createAppLocaleStore } from '../../apps/host/ui/src/i18n';
import { clearRowCaches, forgetPreviousList, recomputeList, type ListInputs, type ListedMessage } from '../../apps/host/ui/src/mail/list';
import { createListController } from '../../apps/host/ui/src/mail/list-controller';
import { messagesPaneView, rowView, type RowContext } from '../../apps/host/ui/src/mail/list-view';
import { mailMorph } from '../../apps/host/ui/src/view/mail-morph';

const NOW = Date.parse('2026-12-19T10:00:00+01:00');
const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
const SENDERS = ['Dr Claire Marchand <claire@cabinet.fr>', 'Pr. Jean-Luc Dupont <jl@chu.fr>', 'resultats@labo.fr', 'LinkedIn <messages-noreply@linkedin.com>', 'Newsletter <newsletter@infos.fr>'];
const OFFSETS = ['Z', '+01:00', '+02:00', '-05:00'];

function summaries(n: number, salt = 0): ListedMessage[] {
  const out: ListedMessage[] = [];
  for (let i = 0; i < n; i++) {
    const at = new Date(NOW - i * 420_000).toISOString().slice(0, 19) + OFFSETS[i % 4]!;
    out.push({
      id: `s${salt}-${i}`, subject: i % 3 ? `Re: Sujet ${i % 997}` : `Sujet ${i % 997}`, from: SENDERS[i % SENDERS.length]!, to: ['Dr Martin <dr.martin@cabinet.invalid>'],
      date: at, seen: i % 5 !== 0, flagged: i % 41 === 0, size: 1000 + (i * 7919) % 3_000_000, tags: i % 9 === 0 ? ['$label2'] : [],
      messageId: `<m${salt}-${i}@x>`, ...(i % 3 ? { inReplyTo: `<m${salt}-${i + 1}@x>` } : {}), snippet: `Message ${i} : compte rendu et suite.`,
    });
  }
  return out;
}

function inputs(list: ListedMessage[]): ListInputs {
  return {
    summaries: list, moving: new Set(), sort: { field: 'date', direction: 'desc' }, groupThreads: false, groupCategories: false, filter: 'all',
    tagFilter: null, categoryTab: 'all', focusTab: 'all', selectedId: null, checkedIds: new Set(), searchActive: false, inbox: true, junkFolder: false,
    unified: false, screenerOn: false, screenerDecisions: {}, senderCategories: {}, junkModel: null, muted: [], vipSenders: [], pinnedMessages: [],
    ownAddresses: ['dr.martin@cabinet.invalid'], contactAddresses: null, isOutgoing: () => false, now: new Date(NOW), weekStart: 1, locale: 'fr',
  };
}

const median = (v: number[]): number => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)]!;
const p95 = (v: number[]): number => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor(v.length * 0.95))]!;

/**
 * Cold recomputation (caches emptied) of n summaries, the one after a single flag change, and the
 * same change recomputed whole (previous result forgotten, row caches warm) as the baseline.
 */
function model(n: number, rounds: number): { cold: number; oneChange: number; whole: number } {
  const colds: number[] = [];
  const changes: number[] = [];
  const wholes: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const list = summaries(n, r);
    clearRowCaches();
    forgetPreviousList();
    let t = performance.now();
    const before = recomputeList(inputs(list));
    colds.push(performance.now() - t);
    const changed = list.slice();
    changed[Math.floor(n / 2)] = { ...changed[Math.floor(n / 2)]!, seen: !changed[Math.floor(n / 2)]!.seen };
    t = performance.now();
    const patched = recomputeList(inputs(changed));
    changes.push(performance.now() - t);
    recomputeList(inputs(list));
    forgetPreviousList();
    t = performance.now();
    const whole = recomputeList(inputs(changed));
    wholes.push(performance.now() - t);
    if (patched.rows.length !== whole.rows.length || patched.categoryUnread.all !== whole.categoryUnread.all || patched.categoryUnread.all === before.categoryUnread.all) {
      throw new Error('the patched recompute differs from the whole one');
    }
  }
  return { cold: median(colds), oneChange: median(changes), whole: median(wholes) };
}

function stage(): HTMLElement {
  let style = document.getElementById('sheet');
  if (!style) {
    style = document.createElement('style');
    style.id = 'sheet';
    style.textContent = buildStylesheet();
    document.head.append(style);
  }
  const app = document.getElementById('app')!;
  app.replaceChildren();
  app.setAttribute('style', 'display: flex; flex-direction: column; height: 800px; width: 1000px;');
  return app;
}

const frame = (): Promise<number> => new Promise((resolve) => requestAnimationFrame((t) => resolve(t)));

/** Listing in hand to its first rows laid out: the controller, the view and the write. */
function firstRows(n: number): number {
  const app = stage();
  clearRowCaches();
  const list = summaries(n, 100 + n);
  const t = performance.now();
  const c = createListController({ locale: () => 'fr', now: () => NOW });
  c.setListing({ messages: list, title: 'Cabinet', unified: false, inbox: true });
  mailMorph(app, null, messagesPaneView(texts, c.getModel()).html, false);
  void app.querySelector('[data-component="message-row"]')!.getBoundingClientRect().top;
  return performance.now() - t;
}

/** Frame times (script + layout of each step, and rAF intervals) scrolling to the end in `steps` frames. */
async function scrollOurs(n: number, steps: number): Promise<{ step: number[]; frames: number[]; rows: number }> {
  const app = stage();
  clearRowCaches();
  const c = createListController({ locale: () => 'fr', now: () => NOW });
  c.setListing({ messages: summaries(n, 200 + n), title: 'Cabinet', unified: false, inbox: true });
  let previous: string | null = null;
  const draw = (): void => {
    const markup = messagesPaneView(texts, c.getModel()).html;
    mailMorph(app, previous, markup, false);
    previous = markup;
  };
  draw();
  const scroller = app.querySelector<HTMLElement>('[data-role="messages-pane-scroll"]')!;
  const rowPx = app.querySelector('[data-component="message-row"]')!.getBoundingClientRect().height;
  const headPx = app.querySelector('[data-role="list-section"]')?.getBoundingClientRect().height ?? rowPx;
  const metrics = () => ({ offset: scroller.getBoundingClientRect().top - app.querySelector('[role="grid"]')!.getBoundingClientRect().top, height: scroller.clientHeight, rowPx, headPx });
  // The whole list in the window, as after "End".
  c.move(null, 'End', metrics());
  c.move(null, 'Home', metrics());
  draw();
  const step: number[] = [];
  const frames: number[] = [];
  let maxRows = 0;
  let last = await frame();
  while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 2) {
    const t0 = performance.now();
    scroller.scrollTop += Math.max(scroller.clientHeight, (scroller.scrollHeight - scroller.clientHeight) / steps);
    c.setViewport(metrics());
    draw();
    void app.querySelector('[data-component="message-row"]')?.getBoundingClientRect().top;
    step.push(performance.now() - t0);
    maxRows = Math.max(maxRows, app.querySelectorAll('[data-component="message-row"]').length);
    const now = await frame();
    frames.push(now - last);
    last = now;
  }
  return { step, frames, rows: maxRows };
}

async function scrollTanstack(n: number, steps: number): Promise<{ step: number[]; frames: number[]; rows: number }> {
  const app = stage();
  clearRowCaches();
  const result = recomputeList(inputs(summaries(n, 300 + n)));
  const rows = result.rows;
  app.innerHTML = '<div class="ql-messages-scroll" data-role="scroll" style="height: 800px; overflow-y: auto"><ul class="ql-list-grid" role="grid" style="position: relative; margin: 0"></ul></div>';
  const scroller = app.querySelector<HTMLElement>('[data-role="scroll"]')!;
  const grid = app.querySelector<HTMLElement>('ul')!;
  const ctx: RowContext = { texts, now: new Date(NOW), selectedId: null, checked: new Set(), showAccount: false, draggable: false, bySize: false, customTags: new Map(), canArchive: false };
  const probe = document.createElement('ul');
  probe.className = 'ql-list-grid';
  probe.innerHTML = rowView(ctx, rows[0]!, 1).html;
  app.append(probe);
  const rowPx = probe.firstElementChild!.getBoundingClientRect().height;
  probe.remove();
  let previous: string | null = null;
  const v = new Virtualizer<HTMLElement, HTMLLIElement>({
    count: rows.length,
    getScrollElement: () => scroller,
    estimateSize: () => rowPx,
    overscan: 20,
    scrollToFn: elementScroll,
    observeElementRect,
    observeElementOffset,
    onChange: () => undefined,
  });
  v._didMount();
  const draw = (): void => {
    v._willUpdate();
    const items = v.getVirtualItems();
    const top = items[0]?.start ?? 0;
    // The same rows, in a block translated to where the first one starts, in a list as tall as all rows.
    const markup = `<li style="height:${top}px" aria-hidden="true"></li>${items.map((it) => rowView(ctx, rows[it.index]!, it.index + 1).html).join('')}<li style="height:${v.getTotalSize() - (items.at(-1)?.end ?? 0)}px" aria-hidden="true"></li>`;
    mailMorph(grid, previous, markup, false);
    previous = markup;
  };
  draw();
  const step: number[] = [];
  const frames: number[] = [];
  let maxRows = 0;
  let last = await frame();
  while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 2) {
    const t0 = performance.now();
    scroller.scrollTop += Math.max(scroller.clientHeight, (scroller.scrollHeight - scroller.clientHeight) / steps);
    scroller.dispatchEvent(new Event('scroll'));
    draw();
    void grid.querySelector('[data-component="message-row"]')?.getBoundingClientRect().top;
    step.push(performance.now() - t0);
    maxRows = Math.max(maxRows, grid.querySelectorAll('[data-component="message-row"]').length);
    const now = await frame();
    frames.push(now - last);
    last = now;
  }
  return { step, frames, rows: maxRows };
}

(window as unknown as { __bench: unknown }).__bench = { model, firstRows, scrollOurs, scrollTanstack, stats: { median, p95 } };
