// The dock's tab set: every tab in its fixed order, those without content left out. Pure.
import type { SafeHtml } from '../../html';

export const DOCK_TAB_ORDER = [
  'attachments', 'links', 'conversation', 'summary', 'translate', 'ask', 'quick-reply',
  'sender-category', 'similar', 'report', 'health-report', 'source',
] as const;

export type DockTabId = (typeof DOCK_TAB_ORDER)[number];

export const DOCK_TAB_TITLES: Readonly<Record<DockTabId, string>> = {
  attachments: 'readingPane.attachments.title',
  links: 'readingPane.dock.links',
  conversation: 'readingPane.conversation.title',
  summary: 'readingPane.ai.summarize',
  translate: 'readingPane.ai.translate.submit',
  ask: 'readingPane.ai.chat.title',
  'quick-reply': 'readingPane.quickReply.label',
  'sender-category': 'readingPane.senderCategory.title',
  similar: 'readingPane.similar.button',
  report: 'readingPane.weskaran.report',
  'health-report': 'readingPane.crIntake.title',
  source: 'readingPane.source.title',
};

export interface DockTabContent {
  readonly content: SafeHtml | null;
  readonly count?: number;
}

export interface DockTab {
  readonly id: DockTabId;
  readonly title: string;
  readonly count: number;
  readonly content: SafeHtml;
}

/** The tabs shown, in order: a tab whose content is absent or empty is left out. */
export function dockTabs(contents: Partial<Record<DockTabId, DockTabContent>>): DockTab[] {
  return DOCK_TAB_ORDER.flatMap((id): DockTab[] => {
    const c = contents[id];
    if (!c || c.content === null || c.content.html.trim() === '') return [];
    return [{ id, title: DOCK_TAB_TITLES[id], count: c.count ?? 0, content: c.content }];
  });
}
