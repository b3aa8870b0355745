// The print-out of the displayed period as a standalone document (no script, its own security
// policy), and the page's one print facility: a hidden sandboxed frame printed once loaded.
import type { Texts } from '../frame/texts-type';
import { escapeHtml, html, joinHtml, type SafeHtml } from '../html';
import type { AgendaModel } from './agenda-model';
import { occurrencesOn, periodOf, periodTitle } from './days';
import { isPrivate } from './events';
import { calendarLabel, FALLBACK_COLOR } from './store';
import { ownZoneLabel } from './views/chip';
import { clockOf, formatDayText, formatInstant, LONG_DAY } from './views/format';

export const PRINT_CSP = "default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:";

/** A standalone HTML document: language, policy, no referrer, title, page style and body. */
export function printDocumentShell(o: { lang: string; title: string; landscape: boolean; style: string; body: SafeHtml }): string {
  const page = `@page { size: A4 ${o.landscape ? 'landscape' : 'portrait'}; margin: 12mm 12mm 14mm; }`;
  return `<!DOCTYPE html><html lang="${escapeHtml(o.lang)}"><head><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content="${escapeHtml(PRINT_CSP)}"><meta name="referrer" content="no-referrer"><title>${escapeHtml(o.title)}</title><style>${page}\n${o.style}</style></head><body>${o.body.html}</body></html>`;
}

const AGENDA_PRINT_STYLE = `
body { font: 10pt/1.35 system-ui, sans-serif; color: #111; margin: 0; }
header h1 { font-size: 14pt; margin: 0 0 2mm; }
header p, footer { font-size: 8.5pt; color: #444; margin: 0 0 3mm; }
.days { display: grid; gap: 2mm; grid-template-columns: repeat(var(--cols, 1), minmax(0, 1fr)); }
.days[data-cols="1"] { --cols: 1; } .days[data-cols="2"] { --cols: 2; } .days[data-cols="3"] { --cols: 3; }
.days[data-cols="4"] { --cols: 4; } .days[data-cols="5"] { --cols: 5; } .days[data-cols="6"] { --cols: 6; } .days[data-cols="7"] { --cols: 7; }
.day { border: 0.3mm solid #bbb; padding: 1.5mm; break-inside: avoid; min-height: 12mm; }
.day[data-outside] { color: #999; background: #f4f4f4; }
.day h2 { font-size: 9pt; margin: 0 0 1mm; }
.entry { border-inline-start: 1.2mm solid var(--c, ${FALLBACK_COLOR}); padding-inline-start: 1.5mm; margin: 0 0 1mm; }
.meta { color: #555; }
footer { margin-top: 4mm; }
`;

function colorClass(color: string): string {
  return `c${color.slice(1).toLowerCase()}`;
}

/** The print-out of the displayed period. */
export function agendaPrintDocument(texts: Texts, model: AgendaModel, printedAt: number): string {
  const period = periodOf(model.view, model.anchor, model);
  const title = periodTitle(texts.locale, model.view, model.anchor, period);
  const visible = model.calendars.filter((c) => c.visible);
  const colors = new Map(model.calendars.map((c) => [c.id, c.color ?? FALLBACK_COLOR]));
  const month = model.anchor.slice(0, 7);
  const cells: SafeHtml[] = [];
  for (const day of period.days) {
    const occ = occurrencesOn(model.occurrences, day);
    const births = (model.birthdays ?? []).filter((b) => b.day === day);
    if (model.view === 'list' && occ.length + births.length === 0) continue;
    const entries = [
      ...births.map((b) => html`<p class="entry">${texts.t('agenda.allDay')} — ${texts.t('agenda.birthday', { name: b.displayName })}</p>`),
      ...occ.map((o) => {
        const cls = colorClass(colors.get(o.event.calendarId) ?? FALLBACK_COLOR);
        const time = `${o.event.allDay ? texts.t('agenda.allDay') : clockOf(texts.locale, o.start)}${o.exact ? '' : ` ${texts.t('agenda.approximate.mark')}`}`;
        if (isPrivate(o.event)) return html`<p class="entry ${cls}">${time} — ${texts.t('agenda.event.privacy.hidden')}</p>`;
        const zone = ownZoneLabel(texts, o);
        const meta = [o.event.location, o.event.categories.length ? `· ${o.event.categories.join(', ')}` : ''].filter(Boolean).join(' ');
        return html`<p class="entry ${cls}">${time} — ${o.event.summary.trim() || texts.t('agenda.event.untitled')}${zone ? ` (${zone.text})` : ''}${meta ? html` <span class="meta">${meta}</span>` : ''}</p>`;
      }),
    ];
    const outside = model.view === 'month' && day.slice(0, 7) !== month;
    cells.push(html`<section class="day"${outside ? html` data-outside="true"` : ''}><h2>${formatDayText(texts.locale, day, model.view === 'month' ? { weekday: 'short', day: 'numeric' } : LONG_DAY)}</h2>${joinHtml(entries)}</section>`);
  }
  const anyEntry = model.occurrences.some((o) => period.days.some((d) => occurrencesOn([o], d).length > 0)) || (model.birthdays ?? []).some((b) => b.day >= period.first && b.day < period.end);
  const cols = model.view === 'day' || model.view === 'list' ? 1 : model.view === 'workWeek' ? period.days.length : 7;
  const colorRules = [...new Set(colors.values())].map((c) => `.${colorClass(c)} { --c: ${c}; }`).join('\n');
  const printed = formatInstant(texts.locale, printedAt, { dateStyle: 'long', timeStyle: 'short' });
  const body = html`<header><h1>${title}</h1><p>${texts.t('agenda.print.calendars', { names: visible.map((c) => calendarLabel(c, texts.t)).join(', ') })}</p></header>${anyEntry ? html`<main class="days" data-cols="${cols}">${joinHtml(cells)}</main>` : html`<p>${texts.t('agenda.empty')}</p>`}<footer>${texts.t('agenda.print.printedOn', { date: printed })}</footer>`;
  return printDocumentShell({
    lang: texts.locale,
    title: `${texts.t('agenda.title')} – ${title}`,
    landscape: !(model.view === 'day' || model.view === 'list'),
    style: `${AGENDA_PRINT_STYLE}\n${colorRules}`,
    body,
  });
}

export interface PrintFacility {
  /** Prints the document in a hidden sandboxed frame; settles once printing has been asked. */
  print(documentHtml: string): Promise<void>;
}

/**
 * The page's print facility. The frame may show modals (the print dialog) but runs no script;
 * it replaces any earlier one and leaves after printing.
 */
export function createPrintFacility(doc: Document): PrintFacility {
  return {
    print(documentHtml) {
      for (const old of doc.querySelectorAll('iframe[data-role="print-frame"]')) old.remove();
      const frame = doc.createElement('iframe');
      frame.setAttribute('data-role', 'print-frame');
      frame.setAttribute('sandbox', 'allow-same-origin allow-modals');
      frame.setAttribute('aria-hidden', 'true');
      frame.setAttribute('tabindex', '-1');
      frame.className = 'ql-print-frame';
      return new Promise<void>((resolve, reject) => {
        frame.addEventListener('load', () => {
          const view = frame.contentWindow;
          if (!view) {
            frame.remove();
            reject(new Error('impression indisponible'));
            return;
          }
          // The frame runs no script, and the engine then calls no listener on its window either
          // ("afterprint" never arrives there): the frame leaves once the user is back in the page.
          const top = doc.defaultView;
          const leave = (): void => {
            frame.remove();
            top?.removeEventListener('focus', leave);
            doc.removeEventListener('keydown', leave, true);
            doc.removeEventListener('pointerdown', leave, true);
          };
          view.addEventListener('afterprint', leave, { once: true });
          // The focus goes back where it was: the hidden frame must not keep the keyboard.
          const before = doc.activeElement;
          try {
            view.focus();
            view.print();
            top?.focus();
            if (before instanceof (top?.HTMLElement ?? HTMLElement) && before.isConnected) before.focus();
            top?.addEventListener('focus', leave);
            doc.addEventListener('keydown', leave, true);
            doc.addEventListener('pointerdown', leave, true);
            resolve();
          } catch (error) {
            frame.remove();
            reject(error instanceof Error ? error : new Error(String(error)));
          }
        }, { once: true });
        frame.srcdoc = documentHtml;
        doc.body.append(frame);
      });
    },
  };
}
