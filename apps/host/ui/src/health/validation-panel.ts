// The validation panel as the frame mounts it: the page's queue (kept by the agent, in memory
// without one), the screen's controller over it with no mail sender, and its view; it reloads
// after every report that an intake queued.

import type { ActionTable } from '../core/contract';
import type { Texts } from '../frame/texts-type';
import type { SafeHtml } from '../html';
import type { ValidationQueueStore } from './validation-queue.js';
import { validationHub, type AgentSource } from './validation-hub.js';
import { createValidationScreen, type ValidationScreenController } from './validation-screen.js';
import { validationScreenView } from './validation-view.js';

export interface ValidationPanel {
  readonly controller: ValidationScreenController;
  /** The queue the report intake hands its entries to. */
  readonly queueStore: ValidationQueueStore;
  readonly actions: ActionTable;
  render(texts: Texts): SafeHtml;
  /** Reloads the list: at start and after every queued intake. */
  onQueued(): void;
}

export function createValidationPanel(client: AgentSource): ValidationPanel {
  const hub = validationHub(client);
  const queueStore = hub.queueStore;
  const controller = createValidationScreen({ store: queueStore });
  hub.subscribe(() => void controller.load());
  return {
    controller,
    queueStore,
    actions: controller.actions,
    render: (texts) => validationScreenView(texts, controller.getModel()),
    onQueued: () => void controller.load(),
  };
}
