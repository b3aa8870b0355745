// One row of the list as escaped markup: every mail-derived text goes through the template's escaper.
import { html, inlineStyle, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { instantOf, type MessageListItem } from '../list';
import { builtInNameKey, isBuiltInLabel, BUILT_IN_COLOURS, type BuiltInLabel, type CustomTag } from '../tags';
import { initials, senderLabel, toneOf } from './avatar';
import { dueStatus, dueText, fullDate, rowDate } from './dates';
import { healthRowMarkView } from '../../health/mail-views';

export interface RowContext {
  texts: Texts;
  now: Date;
  selectedId: string | null;
  checked: ReadonlySet<string>;
  showAccount: boolean;
  draggable: boolean;
  bySize: boolean;
  customTags: ReadonlyMap<string, CustomTag>;
  canArchive: boolean;
}

export function sizeText(locale: string, bytes: number): string {
  const units = ['o', 'Ko', 'Mo', 'Go'];
  let v = bytes;
  let u = 0;
  while (v >= 1024 && u < units.length - 1) {
    v /= 1024;
    u++;
  }
  let n: string;
  try {
    n = new Intl.NumberFormat(locale, { maximumFractionDigits: u === 0 ? 0 : 1 }).format(v);
  } catch {
    n = String(Math.round(v));
  }
  return `${n} ${units[u]}`;
}

function tagDots(ctx: RowContext, tags: readonly string[]): SafeHtml {
  if (!tags.length) return html``;
  const dots = tags.map((k) => {
    const custom = ctx.customTags.get(k.toLowerCase());
    const builtIn = isBuiltInLabel(k) ? (k.toLowerCase() as BuiltInLabel) : null;
    const name = builtIn ? ctx.texts.t(builtInNameKey(builtIn)) : custom?.name ?? k;
    const colour = builtIn ? BUILT_IN_COLOURS[builtIn] : custom?.color ?? 'gray';
    return html`<span class="ql-tag-dot" data-color="${colour}" title="${name}"><span class="ql-visually-hidden">${name}</span></span>`;
  });
  return html`<span class="ql-row-tags" data-role="row-tags">${joinHtml(dots)}</span>`;
}

function dueChip(ctx: RowContext, row: MessageListItem): SafeHtml {
  if (!row.flagged || !row.flagDue) return html``;
  const { texts, now } = ctx;
  const status = dueStatus(row.flagDue, now);
  const full = fullDate(texts.locale, row.flagDue);
  let label = texts.t(status === 'overdue' ? 'messageList.flagOverdue' : 'messageList.flagDue', { date: full });
  if (row.flagStart) label += ` · ${texts.t('messageList.flagStartOn', { date: fullDate(texts.locale, row.flagStart) })}`;
  return html`<span class="ql-due-chip" data-role="due-chip" data-due-status="${status}" title="${label}" aria-label="${label}">${dueText(texts.locale, row.flagDue, row.flagStart, now)}</span>`;
}

function senderText(texts: Texts, row: MessageListItem): string {
  if (row.recipients === undefined) return senderLabel(row.from);
  if (row.recipients.length === 0) return texts.t('messageList.noRecipient');
  return texts.t('messageList.to', { recipients: row.recipients.map(senderLabel).join(', ') });
}

function icon(role: string, label: string, glyph: string, extra: SafeHtml | string = ''): SafeHtml {
  return html`<span class="ql-row-icon" data-role="${role}" title="${label}"${extra}><span aria-hidden="true">${glyph}</span><span class="ql-visually-hidden">${label}</span></span>`;
}

export function rowView(ctx: RowContext, row: MessageListItem, rowIndex: number): SafeHtml {
  const { texts, now } = ctx;
  const t = texts.t;
  const checked = ctx.checked.has(row.id);
  const selected = ctx.selectedId === row.id;
  const expiry = instantOf(row.expiry);
  const expired = !Number.isNaN(expiry) && expiry <= now.getTime();
  const classes = ['ql-row', row.unread && 'is-unread', row.flagged && 'is-flagged', selected && 'is-selected', checked && 'is-checked', expired && 'is-expired'].filter(Boolean).join(' ');
  const avatarOf = row.recipients !== undefined ? row.recipients[0] ?? '' : row.from;
  const importantTitle = row.signals?.length ? `${t('messageList.important')} : ${row.signals.join(', ')}` : t('messageList.important');
  const marks = joinHtml([
    ctx.showAccount && row.accountColor ? html`<span class="ql-account-dot" data-role="account-dot" title="${row.accountName ?? ''}"${inlineStyle({ 'background-color': row.accountColor })}></span>` : html``,
    row.pinned ? icon('pinned', t('messageList.pinned'), '⚲') : html``,
    row.important ? icon('important', importantTitle, '!') : html``,
    row.priority ? icon('priority', t(row.priority === 'high' ? 'messageList.priority.high' : 'messageList.priority.low'), row.priority === 'high' ? '↑' : '↓', html` data-priority="${row.priority}"`) : html``,
    row.answered ? icon('answered', t('messageList.answered'), '↩') : html``,
    row.forwarded ? icon('forwarded', t('messageList.forwarded'), '↪') : html``,
    tagDots(ctx, row.tags),
    row.vip ? icon('vip', t('messageList.vip'), '★') : html``,
    row.junkSuspected ? icon('junk', t('messageList.junkSuspected'), '⚠') : html``,
    row.count > 1 ? html`<span class="ql-row-count" data-role="thread-count" title="${t('messageList.count', { count: row.count })}">${row.count}</span>` : html``,
    row.muted ? icon('muted', t('messageList.muted'), '⊘') : html``,
    row.hasAttachments ? icon('attachments', t('messageList.hasAttachments'), '⊕') : html``,
    ctx.bySize && row.size !== undefined ? html`<span class="ql-row-size" data-role="size">${sizeText(texts.locale, row.size)}</span>` : html``,
    row.expiry && !Number.isNaN(expiry) ? html`<span class="ql-row-meta" data-role="expiry">${t('messageList.expiry', { date: fullDate(texts.locale, row.expiry) })}</span>` : html``,
    row.flagRequest?.replyBy ? html`<span class="ql-row-meta" data-role="flag-request">${t('messageList.flagRequest', { date: fullDate(texts.locale, row.flagRequest.replyBy) })}</span>` : html``,
    row.flagComplete ? html`<span class="ql-row-meta" data-role="flag-complete">${row.flagCompleteDate ? t('messageList.flagCompleteOn', { date: fullDate(texts.locale, row.flagCompleteDate) }) : t('messageList.flagComplete')}</span>` : html``,
    dueChip(ctx, row),
  ]);
  const flagLabel = t(row.flagged ? 'messageList.action.unflag' : 'messageList.action.flag');
  const readLabel = t(row.unread ? 'messageList.action.markRead' : 'messageList.action.markUnread');
  const id = html` data-message-id="${row.id}"`;
  return html`<li class="${classes}" data-component="message-row" role="row" aria-rowindex="${rowIndex}" aria-selected="${selected || checked ? 'true' : 'false'}" tabindex="${selected ? '0' : '-1'}" data-action="message.select"${id}${row.count > 1 ? html` data-thread="true"` : ''} data-count="${row.count}"${ctx.draggable ? html` draggable="true"` : ''}><div role="gridcell" class="ql-row-cell"><input type="checkbox" class="ql-row-check" data-action="messageList.toggleChecked"${id} aria-label="${t('messageList.select.row')}"${checked ? html` checked` : ''} tabindex="-1"><span class="ql-row-dot" data-role="unread-dot">${row.unread ? html`<span class="ql-visually-hidden">${t('messageList.row.unread')}</span>` : ''}</span><span class="ql-avatar" data-role="avatar" data-tone="${toneOf(avatarOf)}" aria-hidden="true">${initials(avatarOf)}</span><span class="ql-row-main"><span class="ql-row-line"><span class="ql-row-sender" data-role="sender">${senderText(texts, row)}</span><span class="ql-row-marks">${marks}</span><button type="button" class="ql-row-flag" data-action="message.toggleFlag"${id} aria-pressed="${row.flagged ? 'true' : 'false'}" aria-label="${flagLabel}" title="${flagLabel}" tabindex="-1">⚑</button><time class="ql-row-date" datetime="${row.date}">${rowDate(texts.locale, row.date, now)}</time></span><span class="ql-row-line"><span class="ql-row-subject" data-role="subject">${row.subject}</span>${healthRowMarkView(texts, row.healthDocuments)}</span>${row.snippet ? html`<span class="ql-row-snippet" data-role="snippet">${row.snippet}</span>` : ''}</span><span class="ql-row-actions"><button type="button" data-action="message.toggleRead"${id} tabindex="-1" aria-label="${readLabel}" title="${readLabel}">✉</button>${ctx.canArchive ? html`<button type="button" data-action="message.archive"${id} tabindex="-1" aria-label="${t('messageList.action.archive')}" title="${t('messageList.action.archive')}">⊟</button>` : ''}<button type="button" data-action="message.delete"${id} tabindex="-1" aria-label="${t('messageList.action.delete')}" title="${t('messageList.action.delete')}">✕</button></span></div></li>`;
}
