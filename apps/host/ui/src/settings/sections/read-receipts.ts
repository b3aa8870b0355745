// The read receipts section: offer a receipt when a message asks for one.
import { html } from '../../html';
import type { SectionFactory } from '../panel/registry';
import { booleanOf, checkbox, sectionTitle } from './fields';

export const readReceiptsSection: SectionFactory = (api) => ({
  id: 'readReceipts',
  view: ({ texts, settings }) => html`${sectionTitle(texts, 'settings.readReceipts.title')}<form class="settings-form" data-form="settings.readReceipts" data-submit-on-change>${checkbox(texts, 'offerOnRequest', 'settings.readReceipts.offerOnRequest', settings['readReceipts']?.['offerOnRequest'] === true)}</form>`,
  actions: {
    'settings.readReceipts': async (form) => {
      const offerOnRequest = booleanOf(form.getFormFieldValue('offerOnRequest'));
      if (offerOnRequest !== undefined) await api.write('readReceipts', { readReceipts: { offerOnRequest } });
    },
  },
});
