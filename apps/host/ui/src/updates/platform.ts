// This installation's platform key and install seed.
import type { SettingsService } from '../settings/service';

/** "linux-x86_64", "windows-aarch64", ... from the browser's user agent. */
export function platformKey(userAgent: string): string {
  const ua = userAgent.toLowerCase();
  const os = ua.includes('windows') ? 'windows' : ua.includes('mac os') || ua.includes('macintosh') ? 'darwin' : 'linux';
  return `${os}-${/aarch64|arm64/.test(ua) ? 'aarch64' : 'x86_64'}`;
}

const SEED = /^[0-9a-f]{32}$/;

function hex(bytes: Uint8Array): string {
  return [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
}

/**
 * The install seed from `updates.installSeed`, created (16 random bytes as hex) and stored on first
 * need; a seed already stored is never replaced, even by a concurrent first use.
 */
export async function installSeed(settings: Pick<SettingsService, 'getSettings' | 'updateSettings'>, random: (n: number) => Uint8Array): Promise<string> {
  const known = (await settings.getSettings())['updates']?.['installSeed'];
  if (typeof known === 'string' && SEED.test(known)) return known;
  const fresh = hex(random(16));
  const saved = await settings.updateSettings((stored) => {
    const seed = stored['updates']?.['installSeed'];
    return typeof seed === 'string' && SEED.test(seed) ? {} : { updates: { installSeed: fresh } };
  });
  const seed = saved['updates']?.['installSeed'];
  return typeof seed === 'string' ? seed : fresh;
}
