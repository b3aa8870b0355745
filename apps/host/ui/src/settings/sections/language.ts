// The language section: the interface language (switched after saving), spell checking and its
// language.
import { html } from '../../html';
import { isLanguageCode, LANGUAGES } from '../../i18n/languages';
import type { SettingsGroup } from '../record';
import type { SectionFactory } from '../panel/registry';
import { booleanOf, checkbox, sectionTitle, select, type FieldReader } from './fields';

/** The language fields: an unknown locale is ignored, an unknown spell-check language dropped. */
export function readLanguageForm(field: FieldReader): SettingsGroup {
  const out: SettingsGroup = {};
  const locale = field('locale');
  if (isLanguageCode(locale)) out['locale'] = locale;
  const spellCheck = booleanOf(field('spellCheck'));
  if (spellCheck !== undefined) out['spellCheck'] = spellCheck;
  const spellLocale = field('spellCheckLocale');
  if (spellLocale !== undefined) out['spellCheckLocale'] = isLanguageCode(spellLocale) ? spellLocale : undefined;
  return out;
}

export const languageSection: SectionFactory = (api) => ({
  id: 'language',
  view: ({ texts, settings }) => {
    const l = settings['language'] ?? {};
    const options = LANGUAGES.map((x) => ({ value: x.code, label: x.name }));
    const locale = isLanguageCode(l['locale']) ? l['locale'] : 'fr';
    const spell = l['spellCheck'] !== false;
    return html`${sectionTitle(texts, 'settings.language.title')}<form class="settings-form" data-form="settings.language" data-submit-on-change>
${select(texts, 'locale', 'settings.language.locale', options, locale)}
${checkbox(texts, 'spellCheck', 'settings.language.spellCheck', spell)}
${select(texts, 'spellCheckLocale', 'settings.language.spellCheckLocale', options, isLanguageCode(l['spellCheckLocale']) ? l['spellCheckLocale'] : locale, { disabled: !spell })}
</form>`;
  },
  actions: {
    'settings.language': async (form) => {
      const patch = readLanguageForm((n) => form.getFormFieldValue(n));
      if (await api.write('language', { language: patch })) {
        const locale = api.settings()['language']?.['locale'];
        if (typeof locale === 'string') await api.deps.setLocale?.(locale).catch(() => undefined);
      }
    },
  },
});
