// @vitest-environment happy-dom
// The Updates section's feedback button: a message the composer took brings the mail view
// forward (else it waits unseen behind the settings); a refused one says so after the button.
import { describe, expect, it } from 'vitest';
import type { ElementRef, EventRef } from '../core/contract';
import { createAppLocaleStore } from '../i18n';
import type { SectionApi, SettingsPanelDeps } from '../settings/panel/registry';
import type { UpdateController } from './client';
import { updatesSection } from './settings-section';
import { SUPPORT_ADDRESS } from './version';

const locale = createAppLocaleStore();
const texts = () => ({ locale: 'fr', t: locale.t, plural: locale.plural });
const noEvent: EventRef = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };

function section(accepts: boolean) {
  const shown: string[] = [];
  const drafts: unknown[] = [];
  const controller = { currentVersion: '0.1.205', configured: true, canInstall: () => false, getState: () => ({ status: 'idle' }), subscribe: () => () => undefined } as unknown as UpdateController;
  const deps = {
    texts,
    hooks: { composeDraft: (draft: unknown) => (drafts.push(draft), accepts) },
    services: { updates: { controller, showMail: () => void shown.push('mail') } },
  } as unknown as SettingsPanelDeps;
  const api = { deps, redraw: () => undefined, settings: () => ({}) } as unknown as SectionApi;
  const s = updatesSection(api);
  const outcome = (): string => {
    const host = document.createElement('div');
    host.innerHTML = String((s.view as (ctx: unknown) => unknown)({ texts: texts(), settings: {} }));
    return host.querySelector('[data-role="feedback-outcome"]')!.textContent!;
  };
  return { press: () => s.actions!['app.feedback.open']!({} as ElementRef, noEvent), shown, drafts, outcome };
}

describe('the feedback button', () => {
  it.each([
    ['taken by the composer', true, ['mail'], ''],
    ['refused', false, [], `Aucune boîte ne peut envoyer ce message (ou un message est déjà en cours). Écrivez-nous à ${SUPPORT_ADDRESS}.`],
  ])('a message %s', async (_, accepts, shown, outcome) => {
    const s = section(accepts);
    await s.press();
    expect(s.drafts).toHaveLength(1);
    expect(s.shown).toEqual(shown);
    expect(s.outcome()).toBe(outcome);
  });
});
