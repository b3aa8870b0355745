// The appearance section: theme, density, reading pane, preview lines, sender images, dark
// message bodies and the text zoom.
import { html } from '../../html';
import { previewLines, textZoom } from '../normalise';
import { TEXT_ZOOM_STEPS, type SettingsGroup } from '../record';
import type { SectionFactory } from '../panel/registry';
import { booleanOf, checkbox, choiceOf, defined, radios, sectionTitle, select, type FieldReader } from './fields';

const THEMES = ['light', 'dark', 'system'] as const;
const DENSITIES = ['compact', 'comfortable', 'spacious'] as const;
const PANES = ['right', 'bottom'] as const;
const PREVIEW = [0, 1, 2] as const;

/** The appearance fields of the form: only valid values, absent ones left out. */
export function readAppearanceForm(field: FieldReader): SettingsGroup {
  return defined({
    theme: choiceOf(field('theme'), THEMES),
    density: choiceOf(field('density'), DENSITIES),
    readingPane: choiceOf(field('readingPane'), PANES),
    previewLines: choiceOf(field('previewLines'), PREVIEW),
    senderImages: booleanOf(field('senderImages')),
    darkMessageBodies: booleanOf(field('darkMessageBodies')),
    textZoom: choiceOf(field('textZoom'), TEXT_ZOOM_STEPS),
  });
}

export const appearanceSection: SectionFactory = (api) => ({
  id: 'appearance',
  view: ({ texts, settings }) => {
    const a = settings['appearance'] ?? {};
    const zoom = TEXT_ZOOM_STEPS.map((z) => ({ value: z, label: `${new Intl.NumberFormat(texts.locale).format(z)} %` }));
    return html`${sectionTitle(texts, 'settings.appearance.title')}<form class="settings-form" data-form="settings.appearance" data-submit-on-change>
${radios(texts, 'theme', 'settings.appearance.theme', THEMES.map((v) => ({ value: v, labelKey: `settings.appearance.theme.${v}` })), a['theme'] ?? 'system')}
${radios(texts, 'density', 'settings.appearance.density', DENSITIES.map((v) => ({ value: v, labelKey: `settings.appearance.density.${v}` })), a['density'] ?? 'comfortable')}
${radios(texts, 'readingPane', 'settings.appearance.readingPane', PANES.map((v) => ({ value: v, labelKey: `settings.appearance.readingPane.${v}` })), a['readingPane'] ?? 'right')}
${radios(texts, 'previewLines', 'settings.appearance.previewLines', PREVIEW.map((v) => ({ value: v, labelKey: `settings.appearance.previewLines.${v}` })), previewLines(a['previewLines']))}
${checkbox(texts, 'senderImages', 'settings.appearance.senderImages', a['senderImages'] !== false)}
${checkbox(texts, 'darkMessageBodies', 'settings.appearance.darkMessageBodies', a['darkMessageBodies'] !== false)}
${select(texts, 'textZoom', 'settings.appearance.textZoom', zoom, textZoom(a['textZoom']))}
</form>`;
  },
  actions: {
    'settings.appearance': async (form) => void (await api.write('appearance', { appearance: readAppearanceForm((n) => form.getFormFieldValue(n)) })),
  },
});
