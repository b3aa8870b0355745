// The feeds panel as the frame mounts it: the controller over the agent's feed service, the file
// picker, the save-file facility, the link opener, the last opened items (settings group `views`)
// and the dark-body choice; and its view.
import type { AgentCall } from '../agent/call';
import { pageFilesPicker } from '../calendar/agenda-panel';
import type { ActionTable } from '../core/contract';
import type { Texts } from '../frame/texts-type';
import type { SafeHtml } from '../html';
import { isDarkBody } from '../mail/display';
import { pageFileSaver } from '../settings/area';
import type { ShellInvoke } from '../settings/panel/registry';
import type { SettingsService } from '../settings/service';
import { createFeedsController, type FeedsController } from './feeds-controller';
import { feedsView } from './views/feeds-view';
import { attachPanelInputs } from '../view/panel-inputs';

export interface FeedsPanelDeps {
  call: AgentCall;
  settings: SettingsService;
  readGroup: (group: string) => Readonly<Record<string, unknown>> | undefined;
  doc: Document;
  invoke?: ShellInvoke | undefined;
}

export interface FeedsPanel {
  controller: FeedsController;
  actions: ActionTable;
  render(texts: Texts): SafeHtml;
  attach(container: Element): () => void;
}

export function createFeedsPanel(deps: FeedsPanelDeps): FeedsPanel {
  const pick = pageFilesPicker(deps.doc);
  const darkBody = (): boolean => {
    const appearance = deps.readGroup('appearance') ?? {};
    const systemDark = deps.doc.defaultView?.matchMedia?.('(prefers-color-scheme: dark)').matches === true;
    return isDarkBody({
      theme: typeof appearance['theme'] === 'string' ? appearance['theme'] : undefined,
      systemDark,
      darkMessageBodies: typeof appearance['darkMessageBodies'] === 'boolean' ? appearance['darkMessageBodies'] : undefined,
      lightBackground: false,
    });
  };
  const controller = createFeedsController({
    call: deps.call,
    readViews: () => deps.readGroup('views'),
    writeViews: async (patch) => {
      await deps.settings.updateSettings({ views: { ...patch } });
    },
    pickFiles: async (accept) => (await pick(accept)).map((f) => ({ filename: f.filename, data: f.data })),
    saveFile: pageFileSaver(deps.doc, deps.invoke),
    openLink: async (url) => {
      await deps.call('openExternalLink', { url });
    },
    darkBody,
  });
  return {
    controller,
    actions: controller.actions,
    render: (texts) => feedsView(texts, controller.getModel()),
    attach: (container) =>
      attachPanelInputs(container, 'feeds', (el) => {
        if (el.form?.getAttribute('data-form') === 'feedsAdd') controller.typeAddress(el.value);
      }),
  };
}
