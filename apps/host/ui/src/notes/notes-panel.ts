// The notes panel as the frame mounts it: the controller over the agent's journal store and its view.
import type { AgentCall } from '../agent/call';
import type { ActionTable } from '../core/contract';
import type { Texts } from '../frame/texts-type';
import type { SafeHtml } from '../html';
import { createNotesController, type NotesController } from './notes-controller';
import { notesView } from './views/notes-view';

export interface NotesPanel {
  controller: NotesController;
  actions: ActionTable;
  render(texts: Texts): SafeHtml;
  start(): Promise<void>;
}

export function createNotesPanel(deps: { call: AgentCall; texts: () => Texts; now?: () => number }): NotesPanel {
  const controller = createNotesController({ call: deps.call, locale: () => deps.texts().locale, ...(deps.now ? { now: deps.now } : {}) });
  let loaded: Promise<void> | null = null;
  return {
    controller,
    actions: controller.actions,
    render: (texts) => notesView(texts, controller.getModel()),
    start: () => (loaded ??= controller.load().catch(() => undefined)),
  };
}
