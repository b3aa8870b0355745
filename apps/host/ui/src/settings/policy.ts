// The organisation policy: forced fields on top of the stored record, and the keys they lock.
import { copyRecord, isGroup, type SettingsRecord } from './record';

export const APP_LOCK_IDLE_MINUTES = [1, 5, 15, 30, 60] as const;

export interface PolicyResult {
  effective: SettingsRecord;
  locked: string[];
  appLockRequired: boolean;
}

/** The largest allowed idle delay not above the maximum; the smallest when none is. */
export function cappedIdleMinutes(maxIdleMinutes: number): number {
  let best: number = APP_LOCK_IDLE_MINUTES[0];
  for (const m of APP_LOCK_IDLE_MINUTES) if (m <= maxIdleMinutes) best = m;
  return best;
}

function force(record: SettingsRecord, group: string, field: string, value: unknown, locked: string[], key = `${group}.${field}`): void {
  record[group] = { ...(record[group] ?? {}), [field]: value };
  locked.push(key);
}

/**
 * Applies the policy of the `organization` group, if any; the input is not changed. `installed`
 * names the installed add-ons (the add-on platform knows them).
 */
export function applyPolicy(stored: SettingsRecord, installed: readonly string[] = []): PolicyResult {
  const effective = copyRecord(stored);
  const locked: string[] = [];
  const policy = stored['organization']?.['policy'];
  if (!isGroup(policy)) return { effective, locked, appLockRequired: false };

  if (policy['blockRemoteContent'] === true) force(effective, 'security', 'blockRemoteContent', true, locked);
  if (policy['requireEncryption'] === true) force(effective, 'security', 'requireEncryption', true, locked);
  if (policy['clickLinksInMessage'] === false) force(effective, 'security', 'clickLinksInMessage', false, locked);
  if (policy['warnExternalRecipients'] === true) force(effective, 'security', 'warnExternalRecipients', true, locked);

  let appLockRequired = false;
  const lockPolicy = policy['appLock'];
  if (isGroup(lockPolicy) && lockPolicy['required'] === true) {
    appLockRequired = true;
    locked.push('security.appLock');
    const max = lockPolicy['maxIdleMinutes'];
    const lock = effective['security']?.['appLock'];
    if (typeof max === 'number' && Number.isFinite(max) && isGroup(lock)) {
      const own = typeof lock['idleMinutes'] === 'number' && APP_LOCK_IDLE_MINUTES.includes(lock['idleMinutes'] as 1) ? lock['idleMinutes'] : 5;
      effective['security']!['appLock'] = { ...lock, idleMinutes: Math.min(own, cappedIdleMinutes(max)) };
    }
  }

  const allowed = policy['addonsAllowed'];
  if (Array.isArray(allowed)) {
    const ids = installedAddons(effective, installed);
    const disabled = new Set(Array.isArray(effective['addons']?.['disabled']) ? (effective['addons']!['disabled'] as string[]) : []);
    for (const id of ids) if (!allowed.includes(id)) disabled.add(id);
    force(effective, 'addons', 'disabled', [...disabled], locked);
  }
  return { effective, locked, appLockRequired };
}

function installedAddons(record: SettingsRecord, installed: readonly string[]): string[] {
  // Add-ons with accounts listed in the record count as installed too.
  const ids = new Set(installed);
  const accounts = record['addons']?.['accounts'];
  if (isGroup(accounts)) for (const id of Object.keys(accounts)) ids.add(id);
  return [...ids];
}
