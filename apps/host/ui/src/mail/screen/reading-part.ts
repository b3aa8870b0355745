// The screen's own reading pane, used while no other reading pane is registered: the reading
// controller over the listed messages and its view.
import type { SettingsChange } from '../../settings/service';
import type { SettingsRecord } from '../../settings/record';
import { createReadingController, readingPaneView, type ReadingController, type ReadingState } from '../reading';
import type { OpenMessageRef, ReadingPanePart, ScreenContext } from './slots';

export interface ReadingPortDeps {
  getSettings?: () => Promise<SettingsRecord>;
  updateSettings?: (change: SettingsChange) => Promise<unknown>;
}

export function defaultReadingPane(context: ScreenContext, settings: ReadingPortDeps = {}): ReadingPanePart & { controller: ReadingController } {
  const controller = createReadingController({
    resolve: (id) => context.resolve(id),
    getMessage: (accountId, messageId) => context.transportOf(accountId).getMessage(accountId, messageId),
    ...settings,
    markRead: async (accountId, messageId) => {
      await context.transportOf(accountId).setMessageFlags(accountId, messageId, { seen: true });
      context.refresh();
    },
  });
  return {
    controller,
    actions: controller.actions,
    subscribe: (listener) => controller.subscribe(() => listener()),
    render: (texts) => readingPaneView(texts, controller.getModel()),
    open: (rowId, messageId, mayMarkRead) => void controller.openMessage(rowId, messageId, mayMarkRead),
    close: () => controller.close(),
    current: () => openRef(controller.getModel(), context),
  };
}

/** The message a reading state shows: an open one by its own ids (it may lie outside the list). */
export function openRef(state: ReadingState, context: Pick<ScreenContext, 'resolve'>): OpenMessageRef | null {
  if (state.phase === 'empty') return null;
  if (state.phase === 'open') return { rowId: state.rowId, accountId: state.accountId, messageId: state.agentId, ...(state.outside ? { outside: true } : {}) };
  const found = context.resolve(state.messageId);
  return found ? { rowId: state.rowId, ...found } : null;
}
