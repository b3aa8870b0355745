// The migration section's markup. Pure.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { CampaignView } from './model';
import type { MigrationState } from './section';

function at(texts: Texts, iso: string | undefined): SafeHtml {
  if (!iso) return html``;
  const d = new Date(iso);
  let shown = iso;
  try {
    if (!Number.isNaN(d.getTime())) shown = new Intl.DateTimeFormat(texts.locale, { dateStyle: 'short', timeStyle: 'short' }).format(d);
  } catch {
    // The ISO text stays.
  }
  return html`<time datetime="${iso}">${shown}</time>`;
}

function campaign(texts: Texts, c: CampaignView, labels: ReadonlyMap<string, string>): SafeHtml {
  const t = texts.t;
  const label = (id: string) => labels.get(id) ?? id;
  const schedule = c.cycling
    ? html`<p>${t('tolvaren.campaign.cycling')}</p>`
    : c.intervalMinutes !== undefined
      ? html`<p>${t('tolvaren.campaign.schedule', { minutes: c.intervalMinutes, at: '' })}${at(texts, c.nextCycleAt)}</p>`
      : '';
  const rows = c.rows.map((r) => html`<tr><th scope="row">${t(`tolvaren.volet.${r.volet}`)}</th><td>${t(`tolvaren.status.${r.status}`)}${r.errorName ? html` <code>${r.errorName}</code>` : ''}</td><td>${r.copied}</td><td>${r.updated}</td><td>${r.failed}</td><td>${r.notCopied}</td><td>${r.copiedTotal}</td></tr>`);
  const columns = ['volet', 'status', 'copied', 'updated', 'failed', 'notCopied', 'total'].map((k) => html`<th scope="col">${t(`tolvaren.column.${k}`)}</th>`);
  const id = html` data-campaign-id="${c.campaignId}"`;
  const buttons = c.running
    ? html`<button type="button" class="acc-btn" data-action="tolvaren.runNow"${id}${c.cycling ? html` disabled aria-busy="true"` : ''}>${t('tolvaren.runNow')}</button> <button type="button" class="acc-btn" data-action="tolvaren.stop"${id}>${t('tolvaren.stop')}</button>`
    : html`<button type="button" class="acc-btn" data-action="tolvaren.resume"${id}>${t('tolvaren.resume')}</button>`;
  return html`<li class="acc-card" data-key="${c.campaignId}"${id} data-health="${c.health}" data-running="${String(c.running)}"><h3>${label(c.sourceAccountId)} → ${label(c.targetAccountId)}</h3><p>${t(c.running ? 'tolvaren.campaign.running' : 'tolvaren.campaign.stopped')} · ${t(`tolvaren.health.${c.health}`)}</p>${c.lastCycleAt ? html`<p>${t('tolvaren.campaign.lastCycle', { at: '' })}${at(texts, c.lastCycleAt)}</p>` : ''}${schedule}${c.lastErrorName ? html`<p role="alert">${t('tolvaren.campaign.errorName', { name: c.lastErrorName })}</p>` : ''}${c.resumeErrorName ? html`<p role="alert">${t('tolvaren.campaign.resumeFailed', { name: c.resumeErrorName })}</p>` : ''}${c.calendarOrContactsSkipped ? html`<p class="acc-note">${t('tolvaren.campaign.skipped')}</p>` : ''}<table class="acc-table"><thead><tr>${joinHtml(columns)}</tr></thead><tbody>${joinHtml(rows)}</tbody></table><div class="acc-row">${buttons}</div></li>`;
}

export function migrationSectionView(texts: Texts, state: MigrationState): SafeHtml {
  const t = texts.t;
  const labels = new Map(state.choices.map((c) => [c.id, c.label]));
  const a = state.lastAction;
  const notice = a ? html`<p role="status" data-role="tolvaren-notice" data-kind="${a.kind}">${a.kind === 'error' ? t('tolvaren.notice.error', { name: a.errorName ?? 'Error' }) : t(`tolvaren.notice.${a.kind}`)}</p>` : '';
  const list = state.campaigns.length
    ? html`<ul class="acc-campaigns" data-role="tolvaren-campaigns">${joinHtml(state.campaigns.map((c) => campaign(texts, c, labels)))}</ul>`
    : html`<p>${t('tolvaren.empty')}</p>`;
  const options = joinHtml(state.choices.map((c) => html`<option value="${c.id}">${c.label}</option>`));
  const start = state.choices.length < 2
    ? html`<p>${t('tolvaren.start.needsTwoAccounts')}</p><button type="button" class="acc-btn acc-primary" data-action="settings.section" data-section="accounts">${t('settings.accounts.add.title')}</button>`
    : html`<form class="settings-form" data-form="tolvaren.start" novalidate><fieldset class="settings-fieldset"><legend>${t('tolvaren.start.title')}</legend><div class="settings-field"><label for="tolvaren-source">${t('tolvaren.start.source')}</label><select id="tolvaren-source" name="source"><option value=""></option>${options}</select></div><div class="settings-field"><label for="tolvaren-target">${t('tolvaren.start.target')}</label><select id="tolvaren-target" name="target"><option value=""></option>${options}</select></div><button type="submit" class="acc-btn acc-primary">${t('tolvaren.start.submit')}</button></fieldset></form>`;
  return html`<div class="acc-settings" data-component="account-settings" data-section-body="migration"><h2 class="settings-section-title" id="settings-section-title">${t('tolvaren.title')}</h2><p class="settings-help">${t('tolvaren.intro')}</p>${notice}${list}<button type="button" class="acc-btn" data-action="tolvaren.refresh">${t('tolvaren.refresh')}</button>${start}<p class="settings-help">${t('tolvaren.filesLater')}</p></div>`;
}
