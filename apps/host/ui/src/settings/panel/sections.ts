// The settings navigation: five groups of sections in a fixed order. Which of them are shown
// depends on the areas that registered a section and on each section's own rule.

export const SETTINGS_GROUPS = [
  { key: 'account', sections: ['brelloc', 'accounts', 'security'] },
  { key: 'write', sections: ['signatures', 'rules', 'sorting', 'notifications', 'readReceipts'] },
  { key: 'display', sections: ['appearance', 'language', 'keyboard'] },
  { key: 'practice', sections: ['producer', 'addons', 'aiAssistant'] },
  { key: 'advanced', sections: ['archive', 'storage', 'updates', 'migration'] },
] as const;

export type SettingsGroupKey = (typeof SETTINGS_GROUPS)[number]['key'];
export type SectionId = (typeof SETTINGS_GROUPS)[number]['sections'][number];

/** Every section id in navigation order. */
export const SECTION_IDS: readonly SectionId[] = SETTINGS_GROUPS.flatMap((g) => g.sections);

export function isSectionId(value: unknown): value is SectionId {
  return typeof value === 'string' && (SECTION_IDS as readonly string[]).includes(value);
}

/** The navigation label's key ("settings.nav.ai" for the assistant). */
export function navLabelKey(id: SectionId): string {
  return id === 'aiAssistant' ? 'settings.nav.ai' : `settings.nav.${id}`;
}

export function groupLabelKey(key: SettingsGroupKey): string {
  return `settings.nav.group.${key}`;
}

/** Lower case without accents, for the navigation search ("Sécurité" and "securite" meet). */
export function foldForSearch(text: string): string {
  return text.normalize('NFD').replace(/\p{M}+/gu, '').toLowerCase();
}
