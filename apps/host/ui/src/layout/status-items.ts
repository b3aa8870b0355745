// Items of the status bar that follow the settings.
import { updateChannel } from '../settings/normalise';
import type { SettingsRecord } from '../settings/record';
import type { StatusBar, StatusItem } from '../socle/status-bar';
import type { Translate } from '../socle/texts';

export const BETA_ITEM_ID = 'beta-diagnostics';

/** The beta item: only on the "beta" update channel, on the right, opening the diagnostics. */
export function betaStatusItem(record: SettingsRecord, t: Translate): StatusItem | null {
  if (updateChannel(record['updates']?.['channel']) !== 'beta') return null;
  return {
    side: 'right',
    tone: 'warning',
    text: `${t('app.status.betaDiagnostics')} · ${t('app.status.betaReport')}`,
    title: t('settings.updates.betaDiagnostics'),
    action: 'app.diagnostics.open',
  };
}

/** Shows or removes the beta item; the bar marks its footer with `data-ql-beta-status` meanwhile. */
export function showBetaStatusItem(bar: Pick<StatusBar, 'setItem'>, record: SettingsRecord, t: Translate): void {
  bar.setItem(BETA_ITEM_ID, betaStatusItem(record, t));
}
