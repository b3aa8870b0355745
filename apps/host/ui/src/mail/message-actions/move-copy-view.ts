// The move and copy form of the reading pane: a menu button "Déplacer vers" whose form offers the
// recent moves first, then every folder, with "Déplacer" and "Copier" and the outcome. Pure.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { MoveCopyState, MoveTarget } from './move-copy';

/** A folder as the form names it: a special folder by its name in the page's language. */
export const targetLabel = (texts: Texts, target: MoveTarget): string => (target.labelKey ? texts.t(target.labelKey) : target.label);

// The chosen folder is marked where it first appears, so that a redraw keeps the choice.
const options = (texts: Texts, targets: readonly MoveTarget[], chosen: string | null): SafeHtml =>
  joinHtml(targets.map((t) => html`<option value="${t.path}"${t.path === chosen ? html` selected` : ''}>${targetLabel(texts, t)}</option>`));

export function moveCopyView(texts: Texts, s: MoveCopyState, recent: readonly MoveTarget[]): SafeHtml {
  if (!s.open || !s.targets || (!s.canMove && !s.canCopy)) return html``;
  const t = (k: string, p?: Record<string, string>) => texts.t(k, p);
  const ids = html`data-message-id="${s.open.rowId}"`;
  const busy = s.pending !== null ? html` disabled` : '';
  const inRecent = recent.some((r) => r.path === s.chosen);
  const groups = recent.length
    ? html`<optgroup label="${t('readingPane.moveTo.recent')}">${options(texts, recent, s.chosen)}</optgroup><optgroup label="${t('readingPane.moveTo.all')}">${options(texts, s.targets, inRecent ? null : s.chosen)}</optgroup>`
    : options(texts, s.targets, s.chosen);
  const outcome = s.error
    ? html`<p role="alert" data-role="move-copy-error">${t(s.error)}</p>`
    : s.copied !== null ? html`<p role="status" data-role="copy-done">${t('readingPane.copyTo.done', { folder: targetLabel(texts, s.copied) })}</p>` : html``;
  const move = s.canMove ? html`<button type="submit"${busy}>${t('readingPane.moveTo.button')}</button>` : html``;
  const copy = s.canCopy ? html`<button type="button" data-action="message.copyTo" ${ids}${busy}>${t('readingPane.copyTo.button')}</button>` : html``;
  return html`<details class="ql-reading-more" data-role="move-copy" data-keep-open><summary class="message-action" aria-haspopup="dialog">${t('readingPane.moveTo.label')}</summary><form class="ql-reading-more-list ql-message-popover" data-form="message.moveTo" ${ids} aria-label="${t('readingPane.moveTo.label')}"><label>${t('readingPane.moveTo.label')} <select name="destFolder"${busy}>${groups}</select></label><div class="ql-message-buttons">${move}${copy}</div>${outcome}</form></details>`;
}
