// The app lock's part of the security section (filled in with the lock itself).
import { html, type SafeHtml } from '../../html';
import type { ActionTable } from '../../core/contract';
import type { SectionApi, SectionViewContext } from '../panel/registry';

export interface AppLockPart {
  view(ctx: SectionViewContext): SafeHtml;
  actions: ActionTable;
  stop(): void;
}

export function appLockPart(_api: SectionApi): AppLockPart {
  return { view: () => html``, actions: {}, stop: () => undefined };
}
