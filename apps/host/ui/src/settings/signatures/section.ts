// The signatures section of the settings: selecting, saving and (with a confirming second click)
// deleting shared and own signatures. Identities are written through the account service; only
// the accounts whose identity changes are written, and a failed write returns to the accounts.
import type { ElementRef } from '../../core/contract';
import { html } from '../../html';
import type { SectionFactory } from '../panel/registry';
import { sectionTitle } from '../sections/fields';
import { deleteOwn, deleteShared, saveOwn, saveShared, type IdentityPatch } from './model';
import { signaturesView, type SignaturesState } from './view';

export const signaturesSection: SectionFactory = (api) => {
  const { client } = api.deps;
  const state: SignaturesState = { selected: null, armed: null };
  // The registry as it stands: the panel's copy is only read again with the settings.
  const accounts = () => client.settings.listAccounts();

  const write = async (patches: ReadonlyMap<string, IdentityPatch>): Promise<boolean> => {
    try {
      for (const [accountId, patch] of patches) await client.settings.updateAccountIdentity(accountId, patch);
      return true;
    } catch {
      api.fail('accounts');
      api.deps.hooks.openSettingsSection('accounts');
      return false;
    } finally {
      api.redraw();
    }
  };
  const reader = (form: ElementRef) => (name: string) => form.getFormFieldValue(name);
  // A first click arms the deletion; the second on the same signature runs it.
  const armed = (key: string): boolean => {
    if (state.armed === key) {
      state.armed = null;
      return true;
    }
    state.armed = key;
    api.redraw();
    return false;
  };

  return {
    id: 'signatures',
    view: ({ texts }) => html`${sectionTitle(texts, 'settings.signatures.title')}${signaturesView(texts, accounts(), state)}`,
    actions: {
      'settings.signature.select': (el) => {
        const id = el.getAttribute('data-signature-id') ?? '';
        const accountId = el.getAttribute('data-account-id');
        state.selected = accountId ? { id, accountId } : { id };
        state.armed = null;
        api.redraw();
      },
      'settings.signature.save': async (form) => {
        const saved = saveShared(accounts(), form.getAttribute('data-signature-id') ?? 'new', reader(form));
        if (!saved) return;
        if (await write(saved.patches)) state.selected = { id: saved.id };
        api.redraw();
      },
      'settings.signature.delete': async (el) => {
        const id = el.getAttribute('data-signature-id') ?? '';
        if (!armed(id)) return;
        if (await write(deleteShared(accounts(), id))) state.selected = null;
      },
      'settings.signature.saveOwn': async (form) => {
        const accountId = form.getAttribute('data-account-id') ?? '';
        const entry = accounts().find((a) => a.account.id === accountId);
        const patch = entry ? saveOwn(entry.identity, form.getAttribute('data-signature-id') ?? '', reader(form)) : null;
        if (entry && patch) await write(new Map([[accountId, patch]]));
      },
      'settings.signature.deleteOwn': async (el) => {
        const accountId = el.getAttribute('data-account-id') ?? '';
        const id = el.getAttribute('data-signature-id') ?? '';
        const entry = accounts().find((a) => a.account.id === accountId);
        if (!entry || !armed(`${accountId}/${id}`)) return;
        const patch = deleteOwn(entry.identity, id);
        if (patch && (await write(new Map([[accountId, patch]])))) state.selected = null;
      },
    },
  };
};
