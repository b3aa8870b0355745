// Form fields of the settings sections as escaped markup, and the reading of submitted values.
// Locked fields (the organisation's policy) are shown disabled with the policy's note.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';

/** What a handler reads of its form: a field's value, a checkbox as true or false. */
export type FieldReader = (name: string) => string | boolean | undefined;

export function sectionTitle(texts: Texts, key: string): SafeHtml {
  return html`<h2 class="settings-section-title" id="settings-section-title">${texts.t(key)}</h2>`;
}

function lockedNote(texts: Texts, locked: boolean): SafeHtml {
  return locked ? html` <span class="settings-locked" data-role="settings-locked">${texts.t('settings.security.organization.locked')}</span>` : html``;
}

export function checkbox(texts: Texts, name: string, labelKey: string, checked: boolean, locked = false): SafeHtml {
  return html`<label class="settings-check"><input type="checkbox" name="${name}"${checked ? html` checked` : ''}${locked ? html` disabled` : ''}> ${texts.t(labelKey)}${lockedNote(texts, locked)}</label>`;
}

export function radios(texts: Texts, name: string, legendKey: string, options: readonly { value: string | number; labelKey: string }[], current: unknown): SafeHtml {
  const items = joinHtml(options.map((o) => html`<label class="settings-radio"><input type="radio" name="${name}" value="${String(o.value)}"${String(current) === String(o.value) ? html` checked` : ''}> ${texts.t(o.labelKey)}</label>`));
  return html`<fieldset class="settings-fieldset"><legend>${texts.t(legendKey)}</legend>${items}</fieldset>`;
}

export function select(
  texts: Texts,
  name: string,
  labelKey: string,
  options: readonly { value: string | number; label: string }[],
  current: unknown,
  extra: { disabled?: boolean; help?: string } = {},
): SafeHtml {
  const id = `settings-field-${name}`;
  const items = joinHtml(options.map((o) => html`<option value="${String(o.value)}"${String(current) === String(o.value) ? html` selected` : ''}>${o.label}</option>`));
  const help = extra.help ? html`<small class="settings-help" id="${id}-help">${extra.help}</small>` : '';
  return html`<div class="settings-field"><label for="${id}">${texts.t(labelKey)}</label><select id="${id}" name="${name}"${extra.disabled ? html` disabled` : ''}${extra.help ? html` aria-describedby="${id}-help"` : ''}>${items}</select>${help}</div>`;
}

/** A password field that the browser neither fills in nor checks. */
export function secretField(texts: Texts, name: string, labelKey: string, minLength: number, params?: Record<string, string | number>, idPrefix = 'settings'): SafeHtml {
  const id = `${idPrefix}-${name}`;
  return html`<div class="settings-field"><label for="${id}">${texts.t(labelKey, params)}</label><input type="password" id="${id}" name="${name}"${minLength > 0 ? html` minlength="${minLength}"` : ''} autocomplete="off" autocorrect="off" autocapitalize="off" spellcheck="false"></div>`;
}

/** A whole choice among the allowed ones, or undefined (absent or invalid: leave the setting alone). */
export function choiceOf<T extends string | number>(value: unknown, allowed: readonly T[]): T | undefined {
  if (typeof value !== 'string') return undefined;
  return allowed.find((a) => String(a) === value);
}

export function booleanOf(value: unknown): boolean | undefined {
  return typeof value === 'boolean' ? value : undefined;
}

/** The group patch without its undefined members, except those kept to remove a field. */
export function defined(patch: Record<string, unknown>, removals: readonly string[] = []): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(patch)) if (v !== undefined || removals.includes(k)) out[k] = v;
  return out;
}
