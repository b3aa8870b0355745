// The app lock's part of the security section: enable with a code and a delay; with a lock, change
// the delay, lock now, change the code (the new one checked first, then the current one) and
// disable it with the current code, unless the organisation requires a lock.
import type { ActionTable, ElementRef } from '../../core/contract';
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import { webCrypto } from '../crypto';
import { APP_LOCK_IDLE_MINUTES, cappedIdleMinutes } from '../policy';
import { isGroup, type SettingsRecord } from '../record';
import type { SectionApi, SectionViewContext } from '../panel/registry';
import { secretField } from '../sections/fields';
import { readLockSetting } from './app-lock';
import { codeMatches, codeProblem, createVerifier } from './verifier';

export type LockProblem = 'too-short' | 'mismatch' | 'wrong-code' | 'wrong-current' | 'failed';

export interface AppLockPart {
  view(ctx: SectionViewContext): SafeHtml;
  actions: ActionTable;
  stop(): void;
}

/** The idle delays offered: those the organisation's cap allows. */
export function offeredIdleMinutes(settings: SettingsRecord): number[] {
  const policy = settings['organization']?.['policy'];
  const lockPolicy = isGroup(policy) ? policy['appLock'] : undefined;
  const max = isGroup(lockPolicy) && typeof lockPolicy['maxIdleMinutes'] === 'number' ? cappedIdleMinutes(lockPolicy['maxIdleMinutes']) : Infinity;
  return APP_LOCK_IDLE_MINUTES.filter((m) => m <= max);
}

function minutesLabel(locale: string, minutes: number): string {
  try {
    return new Intl.NumberFormat(locale, { style: 'unit', unit: 'minute', unitDisplay: 'long' }).format(minutes);
  } catch {
    return `${minutes} min`;
  }
}

function idleSelect(texts: Texts, offered: readonly number[], current: number, disabled: boolean): SafeHtml {
  const options = joinHtml(offered.map((m) => html`<option value="${m}"${m === current ? html` selected` : ''}>${minutesLabel(texts.locale, m)}</option>`));
  return html`<div class="settings-field"><label for="settings-applock-idle">${texts.t('settings.security.appLock.idle')}</label><select id="settings-applock-idle" name="idleMinutes"${disabled ? html` disabled` : ''}>${options}</select></div>`;
}

export function appLockPart(api: SectionApi): AppLockPart {
  let problem: LockProblem | null = null;
  let pending = false;
  const crypto = (): Crypto => webCrypto();
  const text = (el: ElementRef, name: string): string => {
    const v = el.getFormFieldValue(name);
    return typeof v === 'string' ? v : '';
  };
  const storedLock = (): unknown => api.settings()['security']?.['appLock'];
  // One check or derivation at a time; its outcome becomes the problem line. Handlers read their
  // fields before this starts: its first redraw empties the submitted form's secrets.
  const run = async (work: () => Promise<LockProblem | null>): Promise<void> => {
    if (pending) return;
    pending = true;
    problem = null;
    api.redraw();
    try {
      problem = await work();
    } catch {
      problem = 'failed';
    }
    pending = false;
    api.redraw();
  };
  const chosenIdle = (el: ElementRef): number | null => {
    const v = Number(el.getFormFieldValue('idleMinutes'));
    return offeredIdleMinutes(api.settings()).includes(v) ? v : null;
  };
  const write = async (appLock: unknown): Promise<LockProblem | null> => ((await api.write('security', { security: { appLock } })) ? null : 'failed');

  const actions: ActionTable = {
    'settings.appLock.enable': (el) => {
      const code = text(el, 'code');
      const confirm = text(el, 'confirmCode');
      const idleMinutes = chosenIdle(el) ?? 5;
      return run(async () => {
        const rule = codeProblem(code, confirm);
        if (rule) return rule;
        return write({ verifier: await createVerifier(crypto(), code), idleMinutes });
      });
    },
    'settings.appLock.delay': (el) => {
      const idleMinutes = chosenIdle(el);
      return run(async () => {
        const lock = storedLock();
        if (idleMinutes === null || !isGroup(lock)) return null;
        return write({ ...lock, idleMinutes });
      });
    },
    'settings.appLock.lockNow': () => void api.deps.hooks.lockApplication(),
    'settings.appLock.change': (el) => {
      const [current, code, confirm] = [text(el, 'currentCode'), text(el, 'code'), text(el, 'confirmCode')];
      return run(async () => {
        const rule = codeProblem(code, confirm);
        if (rule) return rule;
        const lock = readLockSetting(storedLock());
        if (!lock || !(await codeMatches(crypto(), current, lock.verifier))) return 'wrong-current';
        return write({ verifier: await createVerifier(crypto(), code), idleMinutes: lock.idleMinutes });
      });
    },
    'settings.appLock.disable': (el) => {
      const current = text(el, 'currentCode');
      return run(async () => {
        if (api.policy().appLockRequired) return null;
        const lock = readLockSetting(storedLock());
        if (!lock || !(await codeMatches(crypto(), current, lock.verifier))) return 'wrong-code';
        return write(undefined);
      });
    },
  };

  return {
    actions,
    view: ({ texts, settings, policy }) => {
      const lock = readLockSetting(settings['security']?.['appLock']);
      const offered = offeredIdleMinutes(settings);
      const busy = pending ? html` disabled aria-busy="true"` : html``;
      const problemLine = problem && problem !== 'failed'
        ? html`<p class="settings-problem" data-role="app-lock-problem" role="alert">${texts.t(`settings.security.appLock.error.${problem}`)}</p>`
        : html`<p class="settings-problem" data-role="app-lock-problem" role="alert">${problem === 'failed' ? texts.t('settings.saveFailed') : ''}</p>`;
      const head = html`<h3>${texts.t('settings.security.appLock.title')}</h3><p class="settings-help">${texts.t('settings.security.appLock.help')}</p>`;
      if (!lock) {
        const required = policy.appLockRequired ? html`<p class="settings-note" data-role="app-lock-required">${texts.t('settings.security.appLock.organizationRequired')}</p>` : '';
        return html`<div class="settings-applock" data-role="settings-app-lock">${head}${required}<form class="settings-form" data-form="settings.appLock.enable">${secretField(texts, 'code', 'settings.security.appLock.code', 0, undefined, 'settings-applock-enable')}${secretField(texts, 'confirmCode', 'settings.security.appLock.confirm', 0, undefined, 'settings-applock-enable')}${idleSelect(texts, offered, offered.includes(5) ? 5 : offered.at(-1)!, false)}<button type="submit"${busy}>${texts.t('settings.security.appLock.enable')}</button></form>${problemLine}</div>`;
      }
      const disable = policy.appLockRequired
        ? html`<p class="settings-note" data-role="app-lock-required">${texts.t('settings.security.organization.locked')}</p>`
        : html`<form class="settings-form" data-form="settings.appLock.disable">${secretField(texts, 'currentCode', 'settings.security.appLock.currentCode', 0, undefined, 'settings-applock-disable')}<button type="submit"${busy}>${texts.t('settings.security.appLock.disable')}</button></form>`;
      return html`<div class="settings-applock" data-role="settings-app-lock">${head}<p data-role="app-lock-enabled">${texts.t('settings.security.appLock.enabled')}</p>
<form class="settings-form" data-form="settings.appLock.delay">${idleSelect(texts, offered, lock.idleMinutes, false)}<button type="submit"${busy}>${texts.t('settings.security.appLock.saveDelay')}</button></form>
<div class="settings-actions"><button type="button" data-action="settings.appLock.lockNow"${busy}>${texts.t('settings.security.appLock.lockNow')}</button></div>
<form class="settings-form" data-form="settings.appLock.change">${secretField(texts, 'currentCode', 'settings.security.appLock.currentCode', 0, undefined, 'settings-applock-change')}${secretField(texts, 'code', 'settings.security.appLock.newCode', 0, undefined, 'settings-applock-change')}${secretField(texts, 'confirmCode', 'settings.security.appLock.confirm', 0, undefined, 'settings-applock-change')}<button type="submit"${busy}>${texts.t('settings.security.appLock.change')}</button></form>
${disable}${problemLine}</div>`;
    },
    stop: () => undefined,
  };
}
