// The drafts list of the mail screen: one item per local draft of an existing account, with its
// subject, recipients and time, and the resume and delete buttons. Pure.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import { formatDate } from '../build';
import type { DraftRecord } from '../send';

export interface DraftsViewModel {
  drafts: readonly DraftRecord[];
  deleting: boolean;
  deleteError: boolean;
  composing: boolean;
}

/** The list, or nothing when there are no drafts and no error. */
export function draftsView(texts: Texts, model: DraftsViewModel): SafeHtml {
  const t = texts.t;
  if (model.drafts.length === 0 && !model.deleteError) return html``;
  const disabled = model.composing || model.deleting ? html` disabled` : html``;
  const items = model.drafts.map((d) => {
    const f = d.fields;
    const subject = f.subject.trim() !== '' ? f.subject : t('compose.drafts.noSubject');
    const recipients = [...f.to, ...f.cc, ...f.bcc].join(', ');
    return html`<li data-component="draft" data-draft-id="${d.id}"><p class="ql-draft-subject">${subject}</p>${recipients ? html`<p class="ql-draft-recipients">${recipients}</p>` : ''}<time datetime="${d.updatedAt}">${formatDate(d.updatedAt, texts.locale, 'medium')}</time><div class="ql-draft-actions"><button type="button" data-action="draft.resume" data-draft-id="${d.id}"${disabled}>${t('compose.drafts.resume')}</button><button type="button" data-action="draft.delete" data-draft-id="${d.id}" data-variant="danger"${disabled}>${t('compose.drafts.delete')}</button></div></li>`;
  });
  const error = model.deleteError ? html`<p role="alert" data-role="drafts-error">${t('compose.drafts.deleteError')}</p>` : html``;
  return html`<section class="ql-drafts" data-role="drafts" aria-labelledby="ql-drafts-title"><h2 id="ql-drafts-title">${t('compose.drafts.title')}</h2>${error}<ul>${joinHtml(items)}</ul></section>`;
}
