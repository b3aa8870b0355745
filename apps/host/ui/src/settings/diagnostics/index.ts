// Diagnostics of the page: the dialog that shows and sends the redacted log, and the interface
// trace with its beta upload. startDiagnostics starts both on #app; main thread only.
import type { Texts } from '../../frame/texts-type';
import type { SavedFile, ShellInvoke } from '../panel/registry';
import { startDiagnosticsDialog, type MailDraft } from './dialog';
import { watchInterface, type InterfaceTrace } from './trace';

export * from './report';
export * from './trace';
export { diagnosticsView, startDiagnosticsDialog, type DiagnosticsDeps, type DiagnosticsState, type MailDraft } from './dialog';

export interface DiagnosticsStart {
  app: HTMLElement;
  texts: () => Texts;
  trace: InterfaceTrace | null;
  invoke?: ShellInvoke | undefined;
  call?: ((method: string, params: Record<string, unknown>) => Promise<unknown>) | undefined;
  saveFile: (file: SavedFile) => Promise<boolean>;
  composeMail: (draft: MailDraft) => boolean;
  showMail: () => void;
  product: string;
  version: string;
  supportAddress: string;
  /** Told each new status of the beta log upload. */
  onBetaStatus?: (status: string) => void;
  firstUploadAfter?: () => Promise<unknown>;
}

export function startDiagnostics(deps: DiagnosticsStart): () => void {
  const stopDialog = startDiagnosticsDialog(deps);
  const stopWatch = deps.trace ? watchInterface({
    app: deps.app,
    trace: deps.trace,
    call: deps.call,
    ...(deps.onBetaStatus ? { onBetaStatus: deps.onBetaStatus } : {}),
    ...(deps.firstUploadAfter ? { firstUploadAfter: deps.firstUploadAfter } : {}),
  }) : () => undefined;
  return () => {
    stopDialog();
    stopWatch();
  };
}
