// The two banners of the update client: the running version below the minimum supported one, and
// an update refused at exit several times in a row. Plain functions, no document.
import type { Texts } from './texts-type';

/** What the frame asks of the update client. */
export interface UpdateChecks {
  /** True when the running version is below the release feed's minimum supported one. */
  isBelowMinimumSupported(): Promise<boolean>;
}

export interface ExitRefusal {
  count: number;
  version: string;
}

/** The refusal record of `update_exit_refusals` when it asks for the banner (`alert` true), else null. */
export function readExitRefusals(value: unknown): ExitRefusal | null {
  if (typeof value !== 'object' || value === null) return null;
  const r = value as Record<string, unknown>;
  if (r['alert'] !== true) return null;
  const count = typeof r['consecutive'] === 'number' && Number.isFinite(r['consecutive']) ? r['consecutive'] : 0;
  return { count, version: typeof r['version'] === 'string' ? r['version'] : '' };
}

export function exitRefusedText(texts: Texts, refusal: ExitRefusal): string {
  const where = `${texts.t('settings.title')} › ${texts.t('settings.updates.title')}`;
  return texts.t('update.exitRefused.banner', { count: refusal.count, version: refusal.version, where });
}
