// The message actions' part of the mail screen: over the open message, the redirect, unsubscribe
// and blocking controller, the move and copy form, and composition's entries (forward as
// attachment, edit as new, edit draft); the conditions of the reading pane's commands they serve,
// their forms and outcomes in its toolbar. The account's folders are read once for all of them.
import type { FullMessage } from '../../agent/mail-types';
import type { SettingsRecord } from '../../settings/record';
import { html } from '../../html';
import { specialFolder } from '../actions/archive';
import { readRecentMoves, withRecentMove, type RecentMove } from '../actions/folders';
import type { MessageActionsPart, ScreenContext } from '../screen/slots';
import { isInternationalDomain } from '../format';
import { createAccountFolders } from './account-folders';
import { createComposeEntries } from './compose-entries';
import { createMessageActionsController } from './controller';
import { folderOfListed, listedSummary, rowMembers } from './listed';
import { createMoveCopyController, recentTargets } from './move-copy';
import { moveCopyView } from './move-copy-view';
import { composeEntriesView, messageActionsView } from './view';

const randomUuid = (): string => globalThis.crypto?.randomUUID?.() ?? `${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;

export function messageActionsPart(context: ScreenContext): MessageActionsPart & { controller: ReturnType<typeof createMessageActionsController> } {
  const call = context.call;
  let settings: SettingsRecord = {};
  const address = (accountId: string): string => {
    const entry = context.client.settings.listAccounts().find((e) => e.account.id === accountId);
    return String((entry?.account as Record<string, unknown> | undefined)?.['email'] ?? '');
  };
  const folders = createAccountFolders(context.transportOf, () => context.redraw());
  const pathOf = (accountId: string, use: string): string | null => specialFolder(folders.known(accountId) ?? [], use)?.path ?? null;

  const controller = createMessageActionsController({
    getMessage: async (a, m) => {
      const listed = listedSummary(context, a, m);
      if (!listed) throw new Error('message non listé');
      return listed as FullMessage;
    },
    getRawMessage: async (a, m) => {
      const t = context.transportOf(a);
      if (!t.getRawMessage) throw new Error('source indisponible');
      return t.getRawMessage(a, m);
    },
    sendRaw: async (a, message) => {
      const t = context.transportOf(a);
      if (!t.sendRaw) throw new Error('envoi brut indisponible');
      return t.sendRaw(a, message);
    },
    sendMessage: (a, message) => context.transportOf(a).sendMessage(a, message),
    openExternalLink: async (url) => {
      if (!call) throw new Error('agent absent');
      return call('openExternalLink', { url });
    },
    saveRule: async (accountId, rule) => {
      if (!call) throw new Error('agent absent');
      return call('saveRule', { accountId, rule });
    },
    moveMessage: (a, m, folder) => context.transportOf(a).moveMessage(a, m, folder),
    accountAddress: address,
    junkFolder: async (accountId) => specialFolder(await folders.read(accountId), 'junk')?.path ?? null,
    // No look-alike hosts for a page opened outside the application.
    linkCheck: (url) => !isInternationalDomain(url.hostname),
    ruleName: (target, value) => context.texts().t(target === 'domain' ? 'readingPane.blockSender.ruleNameDomain' : 'readingPane.blockSender.ruleName', target === 'domain' ? { domain: value } : { address: value }),
    uuid: randomUuid,
    now: () => new Date(),
  });

  const recentMoves = (): RecentMove[] => readRecentMoves((settings['folders'] as Record<string, unknown> | undefined)?.['recentMoves']);
  const moveCopy = createMoveCopyController({
    folders: (accountId) => folders.read(accountId),
    rememberMove: (move) => context.client.settings.updateSettings((stored) => {
      const group = (stored['folders'] ?? {}) as Record<string, unknown>;
      return { folders: { ...group, recentMoves: withRecentMove(readRecentMoves(group['recentMoves']), move) } };
    }),
    moveRow: (rowId, path) => context.moveRow(rowId, path),
    members: (rowId) => rowMembers(context, rowId).map((m) => ({ accountId: m.accountId, id: m.id, messageId: m.messageId, folder: m.folder })),
    transport: (accountId) => {
      const t = context.transportOf(accountId);
      return t.copyMessage ? { listMessages: (a, f, o) => t.listMessages(a, f, o), copyMessage: (a, m, d) => t.copyMessage!(a, m, d) } : null;
    },
    offerUndo: (batch) => context.offerUndo?.(batch),
    refresh: () => context.refresh(),
  });

  const isDraft = (accountId: string, messageId: string): boolean => {
    const drafts = pathOf(accountId, 'drafts');
    return drafts !== null && folderOfListed(context, accountId, listedSummary(context, accountId, messageId)) === drafts;
  };
  const composeEntries = createComposeEntries({
    compose: () => {
      const c = context.compose?.() ?? null;
      return c ? { isOpen: () => c.getModel().fields !== null, forwardAsAttachment: (a, ids) => c.forwardAsAttachment(a, ids), editAsNew: (a, m, d) => c.editAsNew(a, m, d) } : null;
    },
    resolve: (id) => context.resolve(id),
    isDraft,
  });

  const parts = [controller, moveCopy, composeEntries];
  return {
    controller,
    actions: Object.assign({}, ...parts.map((p) => p.actions)),
    subscribe: (listener) => {
      const stops = parts.map((p) => p.subscribe(listener));
      return () => stops.forEach((stop) => stop());
    },
    applySettings: (next) => void (settings = next),
    // The folder chosen in the move form: redraws in between must not undo the choice.
    attach(root) {
      const onChange = (event: Event): void => {
        const field = event.target;
        if (field instanceof root.ownerDocument.defaultView!.HTMLSelectElement && field.name === 'destFolder' && field.closest('[data-role="move-copy"]')) moveCopy.choose(field.value);
      };
      root.addEventListener('change', onChange);
      return () => root.removeEventListener('change', onChange);
    },
    toolbarFlags(open) {
      const s = controller.getModel();
      const own = s.sender !== '' && s.sender === address(open.accountId).toLowerCase();
      return {
        draftOnServer: context.compose?.() != null && isDraft(open.accountId, open.messageId),
        blocking: call !== undefined && s.messageId === open.messageId && s.sender !== '' && !own && pathOf(open.accountId, 'junk') !== null,
      };
    },
    toolbar(texts, open) {
      controller.follow(open);
      composeEntries.follow(open);
      const folder = folderOfListed(context, open.accountId, listedSummary(context, open.accountId, open.messageId));
      moveCopy.follow({ ...open, folder });
      const m = moveCopy.getModel();
      const recent = m.targets ? recentTargets(recentMoves(), open.accountId, m.targets) : [];
      return html`${moveCopyView(texts, m, recent)}${messageActionsView(texts, controller.getModel())}${composeEntriesView(texts, composeEntries.getModel())}`;
    },
  };
}
