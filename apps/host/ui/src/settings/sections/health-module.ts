// The built-in health report validation module as the add-ons section lists it: one toggle that
// writes `health.crValidation` (the frame shows or hides the validation panel from it). The
// add-on catalogue's own section takes this entry over when it comes.
import { html } from '../../html';
import type { SectionFactory } from '../panel/registry';
import { sectionTitle } from './fields';

export const CR_VALIDATION_MODULE = 'module.crValidation';

export const addonsModuleSection: SectionFactory = (api) => ({
  id: 'addons',
  view: ({ texts, settings }) => {
    const on = settings['health']?.['crValidation'] === true;
    return html`${sectionTitle(texts, 'settings.addons.title')}<ul class="settings-list" data-role="settings-addons"><li data-key="${CR_VALIDATION_MODULE}" data-addon-id="${CR_VALIDATION_MODULE}"><div><strong>${texts.t('settings.module.crValidation.name')}</strong><p class="settings-help">${texts.t('settings.module.crValidation.help')}</p></div><button type="button" data-action="settings.module.toggle" data-addon-id="${CR_VALIDATION_MODULE}" data-enable="${on ? 'false' : 'true'}" aria-pressed="${String(on)}">${texts.t(on ? 'settings.module.disable' : 'settings.module.enable')}</button></li></ul>`;
  },
  actions: {
    'settings.module.toggle': async (el) => {
      if (el.getAttribute('data-addon-id') !== CR_VALIDATION_MODULE) return;
      const enable = el.getAttribute('data-enable');
      if (enable === 'true' || enable === 'false') await api.write('addons', { health: { crValidation: enable === 'true' } });
    },
  },
});
