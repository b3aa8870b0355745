// The settings area as the frame mounts it: the panel in its container with the page's own file
// operations (the shell's save command, else a download; a file input for picking). Main thread only.
import type { AgentClient } from '../agent/client';
import type { FrameHooks } from '../frame/hooks';
import type { Texts } from '../frame/texts-type';
import type { Published } from '../frame/published';
import { createSettingsPanel, type SettingsPanel } from './panel/controller';
import { mountSettingsPanel } from './panel/mount';
import { SETTINGS_SECTIONS } from './panel/registered';
import type { SavedFile, SectionFactory, ShellInvoke } from './panel/registry';
import type { SettingsRecord } from './record';
import { createFileSaver, type RawInvoke } from '../mail/attachments/save-file';

export interface SettingsAreaDeps {
  client: AgentClient;
  hooks: FrameHooks;
  texts: () => Texts;
  setLocale: (code: string) => Promise<void>;
  invoke?: ShellInvoke | undefined;
  onSettingsChanged: (settings: SettingsRecord) => void;
  /** The account health summary, when the frame publishes one. */
  accountStates?: Published<unknown>;
  services?: Readonly<Record<string, unknown>>;
  /** Hears changes of the interface language; answers the removal. */
  onLocaleChange?: (listener: () => void) => () => void;
  sections?: readonly SectionFactory[];
}

export interface SettingsArea {
  panel: SettingsPanel;
  stop(): void;
}

/** Saves through the shell's `save_file_as`, or as a browser download; true unless cancelled or impossible. */
export function pageFileSaver(doc: Document, invoke: ShellInvoke | undefined): (file: SavedFile) => Promise<boolean> {
  const save = createFileSaver({ doc, invoke: invoke as unknown as RawInvoke | undefined });
  return async (file) => {
    const outcome = await save({ filename: file.name, mimeType: file.type, data: file.bytes });
    return outcome === 'saved' || outcome === 'downloaded';
  };
}

/** Asks for one file through a file input; null when the user picked none. */
export function pageFilePicker(doc: Document): (accept: string) => Promise<File | null> {
  return (accept) =>
    new Promise((resolve) => {
      const input = doc.createElement('input');
      input.type = 'file';
      input.accept = accept;
      input.hidden = true;
      let done = false;
      const finish = (file: File | null): void => {
        if (done) return;
        done = true;
        input.remove();
        resolve(file);
      };
      input.addEventListener('change', () => finish(input.files?.[0] ?? null), { once: true });
      input.addEventListener('cancel', () => finish(null), { once: true });
      doc.body.append(input);
      input.click();
    });
}

export function mountSettingsArea(container: HTMLElement, deps: SettingsAreaDeps): SettingsArea {
  const doc = container.ownerDocument;
  const panel = createSettingsPanel({
    client: deps.client,
    hooks: deps.hooks,
    invoke: deps.invoke,
    saveFile: pageFileSaver(doc, deps.invoke),
    pickFile: pageFilePicker(doc),
    setLocale: deps.setLocale,
    onSettingsChanged: deps.onSettingsChanged,
    texts: deps.texts,
    sections: deps.sections ?? SETTINGS_SECTIONS,
    ...(deps.services ? { services: deps.services } : {}),
  });
  const mounted = mountSettingsPanel(container, panel, deps.texts);
  const stopStates = deps.accountStates?.subscribe((states) => panel.setAccountStates(states)) ?? (() => undefined);
  const stopLocale = deps.onLocaleChange?.(() => mounted.redraw()) ?? (() => undefined);
  return {
    panel,
    stop() {
      stopStates();
      stopLocale();
      mounted.stop();
      panel.stop();
    },
  };
}
