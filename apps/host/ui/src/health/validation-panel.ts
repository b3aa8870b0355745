// The validation panel as the frame mounts it: the queue kept by the agent (in memory without
// one), the screen's controller over it with no mail sender, its view, and the hand-off the
// report intake calls after it queued a report.

import type { AgentCall } from '../agent/call';
import type { ActionTable } from '../core/contract';
import type { Texts } from '../frame/texts-type';
import type { SafeHtml } from '../html';
import { createMemoryValidationQueue, type ValidationQueueStore } from './validation-queue.js';
import { agentValidationQueue } from './validation-queue-agent.js';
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

export function createValidationPanel(call: AgentCall | undefined): ValidationPanel {
  const queueStore = call === undefined ? createMemoryValidationQueue() : agentValidationQueue(() => call);
  const controller = createValidationScreen({ store: queueStore });
  return {
    controller,
    queueStore,
    actions: controller.actions,
    render: (texts) => validationScreenView(texts, controller.getModel()),
    onQueued: () => void controller.load(),
  };
}
