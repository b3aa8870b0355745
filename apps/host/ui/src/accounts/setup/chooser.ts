// The add-account dialog's entries: which kinds and providers are offered for the interface
// language, and the coloured initial badge of a provider. Plain functions.
import { ACCOUNT_DEPLOYMENT } from '../model/deployment';
import { providerPresets, type ProviderPreset } from '../model/presets';

/** The badge's hue: the name's code points folded with h = (h × 31 + code point) modulo 360. */
export function badgeHue(name: string): number {
  let h = 0;
  for (const ch of name) h = (h * 31 + ch.codePointAt(0)!) % 360;
  return h;
}

export interface ProviderEntries {
  /** The providers of the interface language, shown in the list. */
  own: ProviderPreset[];
  /** The others, under "Voir tous les fournisseurs". */
  others: ProviderPreset[];
}

/** The named providers split by the interface language ("UE" entries go with the others). */
export function providerEntries(locale: string): ProviderEntries {
  const lang = locale.toLowerCase().split('-')[0] ?? '';
  const listed = providerPresets().filter((p) => p.listed);
  const own = listed.filter((p) => p.languages.includes(lang));
  return { own, others: listed.filter((p) => !own.includes(p)) };
}

export type ChooserEntry =
  | { kind: 'vornelle'; domain: string }
  | { kind: 'vornelle-create'; url: string }
  | { kind: 'mssante' }
  | { kind: 'kim' }
  | { kind: 'oauth'; provider: 'google' | 'microsoft' }
  | { kind: 'preset'; provider: 'gmail' | 'icloud' | 'ovh' }
  | { kind: 'microsoft-disabled' }
  | { kind: 'ews' }
  | { kind: 'imap' };

/** The type chooser's entries, in their order, before the named providers. */
export function chooserEntries(locale: string, offered: readonly string[], makerSignedIn: boolean): ChooserEntry[] {
  const lang = locale.toLowerCase().split('-')[0] ?? '';
  const vornelle = providerPresets().find((p) => p.id === 'vornelle');
  const out: ChooserEntry[] = [];
  if (vornelle) out.push({ kind: 'vornelle', domain: vornelle.domains[0]! });
  const portal = ACCOUNT_DEPLOYMENT.makerPortalUrl;
  if (makerSignedIn && portal.startsWith('https://')) out.push({ kind: 'vornelle-create', url: portal });
  if (lang === 'fr') out.push({ kind: 'mssante' });
  if (lang === 'de') out.push({ kind: 'kim' });
  for (const p of ['google', 'microsoft'] as const) if (offered.includes(p)) out.push({ kind: 'oauth', provider: p });
  for (const p of ['gmail', 'icloud', 'ovh'] as const) out.push({ kind: 'preset', provider: p });
  if (!offered.includes('microsoft')) out.push({ kind: 'microsoft-disabled' });
  out.push({ kind: 'ews' }, { kind: 'imap' });
  return out;
}
