// The backup block of the storage section (filled in with the backup itself).
import { html, type SafeHtml } from '../../html';
import type { ActionTable } from '../../core/contract';
import type { SectionApi, SectionViewContext } from '../panel/registry';

export interface BackupBlock {
  available(): boolean;
  view(ctx: SectionViewContext): SafeHtml;
  actions: ActionTable;
}

export function backupBlock(_api: SectionApi): BackupBlock {
  return { available: () => false, view: () => html``, actions: {} };
}
