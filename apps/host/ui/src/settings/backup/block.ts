// The backup block of the storage section: export to an encrypted file, restore from one. One
// operation at a time; the status line names the outcome without saying more than "passphrase"
// or "format" about a refused file.
import type { ActionTable, ElementRef } from '../../core/contract';
import type { Texts } from '../../frame/texts-type';
import { html, type SafeHtml } from '../../html';
import { webCrypto } from '../crypto';
import type { SectionApi, SectionViewContext } from '../panel/registry';
import { secretField } from '../sections/fields';
import { BACKUP_ACCEPT, BACKUP_MIME, BackupError, exportBackup, passphraseProblem, PASSPHRASE_MIN_LENGTH, restoreBackup, type BackupProblem } from './backup';

export type BackupStatus =
  | { state: 'none' }
  | { state: 'pending' }
  | { state: 'exported'; filename: string }
  | { state: 'restored' }
  | { state: 'failed'; problem: BackupProblem };

export interface BackupBlock {
  available(): boolean;
  status(): BackupStatus;
  view(ctx: SectionViewContext): SafeHtml;
  actions: ActionTable;
}

function statusText(texts: Texts, status: BackupStatus): string {
  if (status.state === 'exported') return texts.t('settings.backup.exported', { filename: status.filename });
  if (status.state === 'restored') return texts.t('settings.backup.restored');
  if (status.state === 'failed') return texts.t(`settings.backup.failed.${status.problem}`);
  return '';
}

export function backupBlock(api: SectionApi): BackupBlock {
  let status: BackupStatus = { state: 'none' };
  const set = (next: BackupStatus): void => {
    status = next;
    api.redraw();
  };
  const text = (el: ElementRef, name: string): string => {
    const v = el.getFormFieldValue(name);
    return typeof v === 'string' ? v : '';
  };
  const problemOf = (error: unknown): BackupProblem => (error instanceof BackupError ? error.problem : 'failed');

  const actions: ActionTable = {
    'settings.backup.export': async (el) => {
      const save = api.deps.saveFile;
      if (status.state === 'pending' || !save) return;
      const passphrase = text(el, 'passphrase');
      const problem = passphraseProblem(passphrase, text(el, 'confirmPassphrase'));
      if (problem) return set({ state: 'failed', problem });
      set({ state: 'pending' });
      try {
        const c = webCrypto();
        const file = await exportBackup(c, api.settings(), passphrase, (api.deps.now ?? (() => new Date()))());
        const saved = await save({ name: file.name, type: BACKUP_MIME, bytes: new TextEncoder().encode(file.text) });
        set(saved ? { state: 'exported', filename: file.name } : { state: 'none' });
      } catch {
        set({ state: 'failed', problem: 'failed' });
      }
    },
    'settings.backup.restore': async (el) => {
      const pick = api.deps.pickFile;
      if (status.state === 'pending' || !pick) return;
      const passphrase = text(el, 'restorePassphrase');
      if (passphrase === '') return set({ state: 'failed', problem: 'passphrase' });
      set({ state: 'pending' });
      try {
        const file = await pick(BACKUP_ACCEPT);
        if (!file) return set({ state: 'none' });
        // The size is known before reading: a larger file is never read.
        if (file.size > 2 * 1024 * 1024) throw new BackupError('format');
        const patch = await restoreBackup(webCrypto(), new Uint8Array(await file.arrayBuffer()), passphrase);
        if (!(await api.write('storage', patch))) throw new BackupError('failed');
        const locale = api.settings()['language']?.['locale'];
        if (typeof locale === 'string') await api.deps.setLocale?.(locale).catch(() => undefined);
        set({ state: 'restored' });
      } catch (error) {
        set({ state: 'failed', problem: problemOf(error) });
      }
    },
  };

  return {
    available: () => Boolean(api.deps.saveFile && api.deps.pickFile),
    status: () => status,
    actions,
    view: ({ texts }) => {
      const busy = status.state === 'pending' ? html` disabled aria-busy="true"` : html``;
      return html`<div class="settings-backup" data-role="settings-backup-block"><h3>${texts.t('settings.backup.title')}</h3><p class="settings-help">${texts.t('settings.backup.help')}</p>
<form class="settings-form" data-form="settings.backup.export" novalidate>${secretField(texts, 'passphrase', 'settings.backup.passphrase', PASSPHRASE_MIN_LENGTH, undefined, 'settings-backup')}${secretField(texts, 'confirmPassphrase', 'settings.backup.confirmPassphrase', PASSPHRASE_MIN_LENGTH, undefined, 'settings-backup')}<small class="settings-help">${texts.t('settings.backup.passphrase.help', { length: PASSPHRASE_MIN_LENGTH })}</small><button type="submit"${busy}>${texts.t('settings.backup.export')}</button></form>
<form class="settings-form" data-form="settings.backup.restore">${secretField(texts, 'restorePassphrase', 'settings.backup.restorePassphrase', 0, undefined, 'settings-backup')}<small class="settings-help">${texts.t('settings.backup.restore.help')}</small><button type="submit"${busy}>${texts.t('settings.backup.restore')}</button></form>
<p data-role="settings-backup" data-status="${status.state}" role="status" aria-live="polite">${statusText(texts, status)}</p></div>`;
    },
  };
}
