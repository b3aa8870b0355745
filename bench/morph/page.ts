// Benchmark page: a list of keyed rows morphed by ours, by morphdom (with the isEqualNode shortcut
// its README recommends), by idiomorph (which matches by id), and replaced via innerHTML.
import { Idiomorph } from 'idiomorph';
import morphdom from 'morphdom';
import { morphInnerHtml, morphMarkup } from '../../apps/host/ui/src/morph';

export const ENGINES = ['ours', 'ours-full', 'morphdom', 'idiomorph', 'innerHTML'] as const;
type Engine = (typeof ENGINES)[number];

// Rows drawn `boxed` carry a check box, as the message list's rows do.
const row = (i: number, version: number, boxed: boolean): string =>
  `<li id="r${i}" data-key="r${i}" data-component="row" class="row">${boxed ? `<input type="checkbox" data-action="messageList.toggleChecked" aria-label="Choisir"${i % 7 === 0 ? ' checked' : ''}>` : ''}<span class="from">Expéditeur ${i}</span>` +
  `<span class="subject">Objet du message ${i} · v${version}</span><time datetime="2026-12-19">12:${String(i % 60).padStart(2, '0')}</time>` +
  `<button data-action="message.toggleFlag" data-message-id="r${i}" aria-label="Suivre">★</button></li>`;

/** The list after a change of `changed` rows spread evenly (all rows when changed ≥ count). */
function listMarkup(count: number, changed: number, version: number, boxed = false): string {
  const every = changed >= count ? 1 : Math.max(1, Math.floor(count / changed));
  const offset = changed === 1 ? Math.floor(count / 2) : 0;
  const rows: string[] = [];
  let done = 0;
  for (let i = 0; i < count; i += 1) {
    const hit = done < changed && i >= offset && (i - offset) % every === 0;
    if (hit) done += 1;
    rows.push(row(i, hit ? version : 0, boxed));
  }
  // Joined as views join their rows.
  return `<ul data-role="list">${rows.join('')}</ul>`;
}

function apply(engine: Engine, container: HTMLElement, previous: string, markup: string): void {
  if (engine === 'ours') morphMarkup(container, previous, markup);
  else if (engine === 'ours-full') morphInnerHtml(container, markup);
  else if (engine === 'innerHTML') container.innerHTML = markup;
  else if (engine === 'idiomorph') Idiomorph.morph(container, markup, { morphStyle: 'innerHTML' });
  else
    morphdom(container, `<div>${markup}</div>`, {
      childrenOnly: true,
      getNodeKey: (node) => (node instanceof Element ? (node.getAttribute('data-key') ?? node.id) : undefined),
      onBeforeElUpdated: (from, to) => !from.isEqualNode(to),
    });
}

const median = (values: number[]): number => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

/**
 * Milliseconds (median of `rounds`) to apply a change, script only and with the layout it causes.
 * Each round changes the same rows again (version r to r + 1), so no round pays for a full reset.
 */
function measure(engine: Engine, count: number, changed: number, rounds: number, boxed = false): { script: number; withLayout: number } {
  const container = document.getElementById('app')!;
  let previous = listMarkup(count, changed, -1, boxed);
  container.innerHTML = previous;
  void container.offsetHeight;
  const scripts: number[] = [];
  const totals: number[] = [];
  // Round 0 warms the engine up and is not counted.
  for (let r = 0; r <= rounds; r += 1) {
    const next = listMarkup(count, changed, r, boxed);
    // Building the markup (and flattening the engine's string rope) is the view's cost, the same
    // for every engine, so it is paid before the clock starts.
    void next.indexOf('\u0001');
    const t0 = performance.now();
    apply(engine, container, previous, next);
    const t1 = performance.now();
    void container.offsetHeight;
    const t2 = performance.now();
    if (r > 0) {
      scripts.push(t1 - t0);
      totals.push(t2 - t0);
    }
    previous = next;
  }
  container.innerHTML = '';
  return { script: median(scripts), withLayout: median(totals) };
}

/** Checks that each engine ends with the same markup, so the figures compare like with like. */
function agree(count: number, changed: number, boxed = false): boolean {
  const container = document.getElementById('app')!;
  const results = ENGINES.map((engine) => {
    const base = listMarkup(count, 0, 0, boxed);
    container.innerHTML = base;
    apply(engine, container, base, listMarkup(count, changed, 7, boxed));
    return container.innerHTML;
  });
  container.innerHTML = '';
  return results.every((r) => r === results[0]);
}

(window as unknown as { __bench: unknown }).__bench = { measure, agree };
