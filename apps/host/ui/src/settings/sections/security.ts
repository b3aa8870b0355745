// The security section: the message-safety switches (those the organisation locks are shown but
// never written), reminder keywords, undo-send delay, the report key kept as a secret, the app
// lock, the senders trusted for remote content and the junk filter.
import type { Texts } from '../../frame/texts-type';
import { releaseSecret } from '../../agent/secrets';
import { html, joinHtml, type SafeHtml } from '../../html';
import { undoSendSeconds } from '../normalise';
import { UNDO_SEND_SECONDS, type SettingsGroup, type SettingsRecord } from '../record';
import type { SectionApi, SectionFactory } from '../panel/registry';
import { normaliseSender, untrustSenderPatch } from '../panel/controller';
import { appLockPart } from '../lock/settings-part';
import { booleanOf, checkbox, choiceOf, sectionTitle, select, type FieldReader } from './fields';

/** The switches of the form with the value each has while unset. */
export const SECURITY_SWITCHES: readonly (readonly [string, boolean])[] = [
  ['blockRemoteContent', true],
  ['plainTextOnly', false],
  ['clickLinksInMessage', true],
  ['warnExternalRecipients', false],
  ['attachmentReminder', false],
  ['firstContactTip', false],
  ['requireEncryption', false],
  ['collectRecipients', true],
];

export const REPORT_KEY_REF = 'weskaranReportKeySecretRef';
const REPORT_KEY_RULE = /^[A-Za-z0-9_-]{16,128}$/;

/** What the report key field asks: nothing (empty), a new key, or a refusal (not 16 to 128 letters, digits, "_" or "-"). */
export type ReportKeyChange = { kind: 'keep' } | { kind: 'set'; key: string } | { kind: 'invalid' };

export function readReportKey(value: unknown): ReportKeyChange {
  const key = typeof value === 'string' ? value.trim() : '';
  if (key === '') return { kind: 'keep' };
  return REPORT_KEY_RULE.test(key) ? { kind: 'set', key } : { kind: 'invalid' };
}

/** The security fields of the form; policy-locked ones are left out. */
export function readSecurityForm(field: FieldReader, locked: readonly string[]): SettingsGroup {
  const out: SettingsGroup = {};
  for (const [name] of SECURITY_SWITCHES) {
    if (locked.includes(`security.${name}`)) continue;
    const v = booleanOf(field(name));
    if (v !== undefined) out[name] = v;
  }
  const keywords = field('attachmentReminderKeywords');
  if (typeof keywords === 'string') {
    const lines = keywords.split(/\r?\n/).map((l) => l.trim()).filter((l) => l !== '');
    out['attachmentReminderKeywords'] = lines.length > 0 ? lines : undefined;
  }
  const undo = choiceOf(field('undoSendSeconds'), UNDO_SEND_SECONDS);
  if (undo !== undefined) out['undoSendSeconds'] = undo;
  return out;
}

function storedRef(settings: SettingsRecord): string | null {
  const ref = settings['security']?.[REPORT_KEY_REF];
  return typeof ref === 'string' && ref !== '' ? ref : null;
}

/** A reference the section let go of, deleted unless an account or the settings still hold it. */
function release(api: SectionApi, ref: string): Promise<boolean> {
  return releaseSecret(api.deps.client.secrets, ref, () => ({ accounts: api.deps.client.settings.listAccounts() as never, settings: api.settings() }));
}

/**
 * Stores the key as a secret, keeps its reference and forgets the replaced secret. A plain key
 * left in the settings by an older version is removed in the same write.
 */
async function storeReportKey(api: SectionApi, key: string, base: SettingsGroup = {}): Promise<boolean> {
  const secrets = api.deps.client.secrets;
  const before = storedRef(api.settings());
  let ref: string;
  try {
    ref = await secrets.setSecret(key);
  } catch {
    api.fail('security');
    return false;
  }
  const saved = await api.write('security', { security: { ...base, [REPORT_KEY_REF]: ref, weskaranReportKey: undefined } });
  if (!saved) {
    await release(api, ref);
    return false;
  }
  if (before !== null && before !== ref) await release(api, before);
  return true;
}

function sendersView(texts: Texts, settings: SettingsRecord): SafeHtml {
  const listed = settings['security']?.['remoteContentSenders'];
  const senders = [...new Set((Array.isArray(listed) ? listed : []).filter((a): a is string => typeof a === 'string').map(normaliseSender))].sort();
  const rows = senders.length === 0
    ? html`<p data-role="settings-remote-senders-empty">${texts.t('settings.security.remoteSenders.empty')}</p>`
    : html`<ul class="settings-list" data-role="settings-remote-senders">${joinHtml(senders.map((s) => html`<li data-key="${s}"><span>${s}</span> <button type="button" data-action="settings.security.remoteSender.remove" data-sender="${s}" aria-label="${texts.t('settings.security.remoteSender.removeLabel', { sender: s })}">${texts.t('settings.security.remoteSender.remove')}</button></li>`))}</ul>`;
  return html`<h3>${texts.t('settings.security.remoteSenders.title')}</h3><p class="settings-help">${texts.t('settings.security.remoteSenders.help')}</p>${rows}`;
}

export const securitySection: SectionFactory = (api) => {
  let reportKeyInvalid = false;
  let migrated = false;
  const lock = appLockPart(api);
  const setInvalid = (v: boolean): void => {
    if (reportKeyInvalid !== v) {
      reportKeyInvalid = v;
      api.redraw();
    }
  };
  return {
    id: 'security',
    async load() {
      // A key stored in the clear by an older version moves to the secret store, once.
      const plain = api.settings()['security']?.['weskaranReportKey'];
      if (migrated || plain === undefined) return;
      migrated = true;
      const change = readReportKey(plain);
      if (change.kind === 'set') await storeReportKey(api, change.key);
      else await api.write(null, { security: { weskaranReportKey: undefined } });
    },
    view: (ctx) => {
      const { texts, settings, policy } = ctx;
      const s = settings['security'] ?? {};
      const lockedKey = (name: string): boolean => policy.locked.includes(`security.${name}`);
      const keywords = Array.isArray(s['attachmentReminderKeywords']) ? (s['attachmentReminderKeywords'] as unknown[]).filter((k) => typeof k === 'string').join('\n') : '';
      const undo = UNDO_SEND_SECONDS.map((n) => ({ value: n, label: n === 0 ? texts.t('settings.security.undoSend.off') : texts.plural('settings.security.undoSend.seconds', n) }));
      const hasKey = storedRef(settings) !== null;
      const note = policy.locked.some((k) => k.startsWith('security.')) ? html`<p class="settings-note" data-role="settings-organization-note">${texts.t('settings.security.organization.note')}</p>` : '';
      const invalid = reportKeyInvalid ? html`<p class="settings-problem" data-role="settings-report-key-problem" role="alert">${texts.t('settings.security.reportKey.invalid')}</p>` : '';
      return html`${sectionTitle(texts, 'settings.security.title')}${note}<form class="settings-form" data-form="settings.security" data-submit-on-change>
${joinHtml(SECURITY_SWITCHES.map(([name, unset]) => checkbox(texts, name, `settings.security.${name}`, typeof s[name] === 'boolean' ? (s[name] as boolean) : unset, lockedKey(name))))}
<div class="settings-field"><label for="settings-field-keywords">${texts.t('settings.security.attachmentReminderKeywords')}</label><textarea id="settings-field-keywords" name="attachmentReminderKeywords" rows="3">${keywords}</textarea><small class="settings-help">${texts.t('settings.security.attachmentReminderKeywords.help')}</small></div>
${select(texts, 'undoSendSeconds', 'settings.security.undoSend', undo, undoSendSeconds(s['undoSendSeconds']))}
<div class="settings-field"><label for="settings-field-report-key">${texts.t('settings.security.reportKey')}</label><input type="password" id="settings-field-report-key" name="weskaranReportKey" value="" autocomplete="off" spellcheck="false" aria-describedby="settings-field-report-key-help"><small class="settings-help" id="settings-field-report-key-help">${texts.t(hasKey ? 'settings.security.reportKey.stored' : 'settings.security.reportKey.help')}</small>${hasKey ? html`<button type="button" data-action="settings.security.reportKey.remove">${texts.t('settings.security.reportKey.remove')}</button>` : ''}</div>
${invalid}</form>
${lock.view(ctx)}
${sendersView(texts, settings)}
<h3>${texts.t('settings.junk.title')}</h3><form class="settings-form" data-form="settings.junk" data-submit-on-change>${checkbox(texts, 'adaptive', 'settings.junk.adaptive', settings['junk']?.['adaptive'] !== false)} <button type="button" data-action="settings.junk.forget">${texts.t('settings.junk.forget')}</button></form>`;
    },
    actions: {
      ...lock.actions,
      'settings.security': async (form) => {
        const field = (n: string) => form.getFormFieldValue(n);
        const patch = readSecurityForm(field, api.policy().locked);
        const key = readReportKey(field('weskaranReportKey'));
        setInvalid(key.kind === 'invalid');
        if (key.kind === 'set') await storeReportKey(api, key.key, patch);
        else await api.write('security', { security: patch });
      },
      'settings.security.reportKey.remove': async () => {
        const ref = storedRef(api.settings());
        if (ref === null) return;
        if (await api.write('security', { security: { [REPORT_KEY_REF]: undefined, weskaranReportKey: undefined } })) {
          await release(api, ref);
        }
      },
      'settings.security.remoteSender.remove': async (el) => {
        const sender = el.getAttribute('data-sender') ?? '';
        await api.write('security', (stored) => untrustSenderPatch(stored, sender));
      },
      'settings.junk': async (form) => {
        const adaptive = booleanOf(form.getFormFieldValue('adaptive'));
        if (adaptive !== undefined) await api.write('security', { junk: { adaptive } });
      },
      'settings.junk.forget': async () => void (await api.write('security', { junk: { model: undefined } })),
    },
    stop: () => lock.stop(),
  };
};
