// The sender's category in the reading pane's dock: the category the list gives the open message
// (chosen by the user, or the classifier's), and the choice of one for every message of that
// sender, kept in `sorting.senderCategories`. A part of the mail screen.
import { TRIAGE_CATEGORIES, type TriageCategory } from '../../assistant/triage/local-triage';
import { errorText } from '../../core/errors';
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { SettingsRecord } from '../../settings/record';
import { normalizeAddress } from '../list/address';
import { readSenderCategories, setSenderCategory } from '../list/personal';
import type { OpenMessageRef, ReadingBlockPart, ScreenContext } from '../screen/slots';

export interface SenderCategoryView {
  readonly messageId: string;
  /** The category shown for the message, or null when the list does not classify it. */
  readonly category: TriageCategory | null;
  /** Whether the user chose it for this sender. */
  readonly chosen: boolean;
  readonly pending: boolean;
  readonly error: string | null;
}

export function senderCategoryView(texts: Texts, v: SenderCategoryView): SafeHtml {
  const t = texts.t;
  const now = v.category === null ? t('readingPane.senderCategory.auto') : `${t(`messageList.category.${v.category}`)}${v.chosen ? '' : ` (${t('readingPane.senderCategory.auto')})`}`;
  const choice = (category: TriageCategory | '', label: string): SafeHtml => {
    const pressed = category === '' ? !v.chosen : v.chosen && v.category === category;
    return html`<button type="button" class="message-action" data-action="message.setSenderCategory" data-message-id="${v.messageId}" data-category="${category}" aria-pressed="${pressed ? 'true' : 'false'}"${v.pending ? html` aria-busy="true"` : ''}>${label}</button>`;
  };
  const choices = [choice('', t('readingPane.senderCategory.auto')), ...TRIAGE_CATEGORIES.map((c) => choice(c, t(`messageList.category.${c}`)))];
  const error = v.error === null ? '' : html`<p class="message-warning" role="alert" data-role="sender-category-error">${t('readingPane.senderCategory.error')}</p>`;
  return html`<details class="ql-sender-category" data-role="sender-category-menu" open><summary data-role="sender-category-current">${t('readingPane.senderCategory.title')} : ${now}</summary><div role="group" aria-label="${t('readingPane.senderCategory.title')}">${joinHtml(choices)}</div><p class="ql-message-hint">${t('readingPane.senderCategory.hint')}</p>${error}</details>`;
}

export function senderCategoryPart(context: ScreenContext): ReadingBlockPart {
  let chosen: Record<string, TriageCategory> = {};
  // The state of the last choice, for the message it was made on.
  let last: { key: string; pending: boolean; error: string | null } | null = null;
  const listeners = new Set<() => void>();
  const changed = (): void => {
    for (const l of [...listeners]) l();
  };
  const keyOf = (open: OpenMessageRef): string => `${open.accountId}\u0000${open.messageId}`;
  // The row of the open message: its sender and the category the list gave it.
  const rowOf = (open: OpenMessageRef) => (open.outside ? undefined : context.list.rows().find((r) => r.id === open.rowId));

  const choose = async (open: OpenMessageRef, address: string, category: TriageCategory | null): Promise<void> => {
    const key = keyOf(open);
    last = { key, pending: true, error: null };
    changed();
    try {
      const saved = await context.client.settings.updateSettings((stored) => {
        const sorting = (stored['sorting'] ?? {}) as Record<string, unknown>;
        const edit = setSenderCategory((sorting['senderCategories'] ?? {}) as Record<string, unknown>, address, category);
        if (!edit.ok) throw new Error(edit.error);
        return { sorting: { senderCategories: edit.value } };
      });
      chosen = readSenderCategories((saved['sorting'] as Record<string, unknown> | undefined)?.['senderCategories']);
      // The list sorts the sender's messages again under their new category.
      context.list.applySettings(saved);
      if (last?.key === key) last = { key, pending: false, error: null };
    } catch (error) {
      if (last?.key === key) last = { key, pending: false, error: errorText(error) };
    }
    changed();
  };

  return {
    render: () => html``,
    dockTab(texts, open) {
      const row = rowOf(open);
      const address = row ? normalizeAddress(row.from) : '';
      if (!row || address === '') return null;
      const own = chosen[address];
      const state = last?.key === keyOf(open) ? last : null;
      return {
        id: 'sender-category',
        content: senderCategoryView(texts, { messageId: open.messageId, category: own ?? row.category ?? null, chosen: own !== undefined, pending: state?.pending ?? false, error: state?.error ?? null }),
      };
    },
    actions: {
      'message.setSenderCategory': (el) => {
        const open = context.openMessage();
        if (!open || el.getAttribute('data-message-id') !== open.messageId || (last?.key === keyOf(open) && last.pending)) return;
        const row = rowOf(open);
        const address = row ? normalizeAddress(row.from) : '';
        const category = el.getAttribute('data-category') ?? '';
        if (!row || address === '' || (category !== '' && !(TRIAGE_CATEGORIES as readonly string[]).includes(category))) return;
        return choose(open, address, category === '' ? null : (category as TriageCategory));
      },
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    applySettings(record: SettingsRecord) {
      chosen = readSenderCategories((record['sorting'] as Record<string, unknown> | undefined)?.['senderCategories']);
    },
  };
}
