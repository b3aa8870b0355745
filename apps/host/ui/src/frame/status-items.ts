// The frame's entries in the status bar: the activities (pending actions, running first
// synchronisations) and the items (stopped or retrying first synchronisations, a device pairing
// request). Plain functions, no document.
import type { Activity, StatusItem } from '../socle/status-bar';
import { firstSyncText } from './first-sync';
import type { MailboxModel } from '../mail/mailbox-controller';
import type { Texts } from './texts-type';

export const FIRST_SYNC_ITEM = 'first-sync:';
export const PAIRING_ITEM = 'device-pairing';

export function frameActivities(texts: Texts, model: MailboxModel): Activity[] {
  const pending = model.banners.pending.map((p): Activity => ({ label: p.subject || p.kind, state: p.attempts > 0 ? 'failed' : 'running', detail: p.accountName }));
  const syncs = model.firstSync.filter((f) => f.status.state === 'running').map((f): Activity => ({ label: firstSyncText(texts, f.name, f.status), state: 'running' }));
  return [...pending, ...syncs];
}

/** The items by id; an id absent from the answer is an item to remove. */
export function frameStatusItems(texts: Texts, model: MailboxModel, pairingCount: number): Map<string, StatusItem> {
  const items = new Map<string, StatusItem>();
  for (const f of model.firstSync) {
    if (f.status.state !== 'retrying' && f.status.state !== 'stopped') continue;
    items.set(`${FIRST_SYNC_ITEM}${f.accountId}`, {
      side: 'left',
      text: firstSyncText(texts, f.name, f.status),
      tone: f.status.state === 'retrying' ? 'warning' : 'error',
      action: 'app.firstSync.resume',
      title: texts.t('app.firstSync.resume'),
    });
  }
  if (pairingCount > 0) {
    items.set(PAIRING_ITEM, { side: 'left', text: texts.t('app.devicePairing.pending'), tone: 'warning', action: 'app.devicePairing.open', title: texts.t('app.devicePairing.open') });
  }
  return items;
}
