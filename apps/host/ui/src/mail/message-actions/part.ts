// The message actions' part of the mail screen, over the open message: redirect, unsubscribe and
// blocking; the move and copy form; composition's entries (forward as attachment, edit as new,
// edit draft); tags, mute, VIP and pin; follow-up flags. It gives the reading pane's toolbar the
// conditions of the commands these serve and draws their pop-ups and outcomes beside it. The
// account's folders are read once for all of them.
import type { FolderRecord, FullMessage, MessageSummary } from '../../agent/mail-types';
import type { SettingsRecord } from '../../settings/record';
import { html } from '../../html';
import { specialFolder } from '../actions/archive';
import { readRecentMoves, withRecentMove, type RecentMove } from '../actions/folders';
import type { MessageActionsPart, ScreenContext } from '../screen/slots';
import { isInternationalDomain } from '../format';
import { createAccountFolders } from './account-folders';
import { startMessageActionsBehaviour } from './behaviour';
import { startPopupOpener } from './popup-opener';
import { createComposeEntries } from './compose-entries';
import { createMessageActionsController } from './controller';
import { folderOfListed, listedSummary, rowMembers } from './listed';
import { createMoveCopyController, recentTargets } from './move-copy';
import { moveCopyView } from './move-copy-view';
import { composeEntriesView, messageActionsView } from './view';
import { createDecisions, conversationIds, senderAddress, type DecisionSubject } from './decisions';
import { decisionsOutcomeView, tagsMenuView, type TagChoice } from './decisions-view';
import { folderRights } from '../actions/folders';
import { BUILT_IN_LABELS, builtInNameKey, normalizeTags, readCustomTags } from '../tags';
import type { Texts } from '../../frame/texts-type';
import type { OpenMessageRef } from '../screen/slots';
import { createFollowUp, followUpShown, type FollowUpSubject } from './follow-up';
import { followUpMenuView, followUpStateView } from './follow-up-view';
import { readWeekStart, readWorkDays } from '../../calendar/options';
import { createSenderDecisions, type ListedOfSender, type SenderSubject } from './sender';
import { screenerView, senderOutcomeView } from './sender-view';
import { normalizeAddress } from '../list/address';
import { readPinnedMessages } from '../list/personal';
import { externalRecipients } from '../format';
import { findSensitiveData } from '../../compose/checks/sensitive';
import { fetchMailTips } from '../../compose/checks/mail-tips';
import { createCleanUp, inReplyChains, type CleanUpDeps, type CleanUpSubject } from './clean-up-action';
import { readCleanUpKeeps } from './clean-up';
import { cleanUpView } from './sender-view';
import type { MovePort } from './undoable-move';
import { archiveRoot } from '../actions/archive';
import { AddressBookService } from '../../contacts/service';

const randomUuid = (): string => globalThis.crypto?.randomUUID?.() ?? `${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;

export function messageActionsPart(context: ScreenContext): MessageActionsPart & { controller: ReturnType<typeof createMessageActionsController> } {
  const call = context.call;
  let settings: SettingsRecord = {};
  const address = (accountId: string): string => {
    const entry = context.client.settings.listAccounts().find((e) => e.account.id === accountId);
    return String((entry?.account as Record<string, unknown> | undefined)?.['email'] ?? '');
  };
  const entryOf = (accountId: string) => context.client.settings.listAccounts().find((e) => e.account.id === accountId);
  const accountOf = (accountId: string): Record<string, unknown> | undefined => entryOf(accountId)?.account as Record<string, unknown> | undefined;
  // The domains of the account's sending addresses (its own and its aliases').
  const ownDomains = (accountId: string): string[] => {
    const entry = entryOf(accountId);
    const aliases = Array.isArray(entry?.identity['aliases']) ? (entry!.identity['aliases'] as Array<{ address?: unknown }>).map((a) => String(a?.address ?? '')) : [];
    return [address(accountId), ...aliases].map((a) => a.slice(a.lastIndexOf('@') + 1).toLowerCase()).filter((d) => d !== '');
  };
  const after = (ms: number, run: () => void): (() => void) => {
    const t = setTimeout(run, ms);
    return () => clearTimeout(t);
  };
  // The address book, for the recipients of a redirect (collected unless the settings say not).
  const book = call ? new AddressBookService({ call, collectRecipients: () => (settings['security'] as Record<string, unknown> | undefined)?.['collectRecipients'] !== false }) : null;
  const folders = createAccountFolders(context.transportOf, () => {
    context.redraw();
    followFolder();
  });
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
    rememberRecipients: (recipients) => void book?.remember([...recipients]).catch(() => undefined),
    checks: {
      sensitive: (accountId, text) => findSensitiveData(text, accountOf(accountId)?.['type'] !== 'mssante'),
      external: (accountId, recipients) =>
        (settings['security'] as Record<string, unknown> | undefined)?.['warnExternalRecipients'] === true ? [...new Set(externalRecipients(recipients, ownDomains(accountId)))] : [],
      messageText: async (a, m) => {
        const full = await context.transportOf(a).getMessage(a, m);
        return { subject: full.subject ?? '', text: typeof full.text === 'string' ? full.text : '' };
      },
      mailTips: (a, recipients, size) => {
        const t = context.transportOf(a);
        return t.recipientMailTips ? fetchMailTips((r) => t.recipientMailTips!(a, r), recipients, size, after) : Promise.resolve(null);
      },
    },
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

  const decisions = createDecisions({
    updateSettings: (change) => context.client.settings.updateSettings(change),
    setMessageFlags: (a, m, flags) => context.transportOf(a).setMessageFlags(a, m, flags),
    groupThreads: () => (settings['sorting'] as Record<string, unknown> | undefined)?.['groupThreads'] === true,
    refresh: () => context.refresh(),
  });
  // The open message as listed now, with its row's members and what its row shows.
  const subjectOf = (open: OpenMessageRef): DecisionSubject | null => {
    const listed = listedSummary(context, open.accountId, open.messageId);
    const row = context.list.rows().find((r) => r.id === open.rowId);
    if (!listed) return null;
    const members = rowMembers(context, open.rowId);
    return {
      ...open,
      from: listed.from ?? '',
      tags: normalizeTags(listed.tags),
      members: members.length ? members : [{ ...listed, accountId: open.accountId }],
      row: { muted: row?.muted === true, vip: row?.vip === true, pinned: row?.pinned === true },
    };
  };
  const canSetFlags = (open: OpenMessageRef): boolean => {
    const known = folders.known(open.accountId);
    const folder = folderOfListed(context, open.accountId, listedSummary(context, open.accountId, open.messageId));
    return known !== null && folderRights(known.find((f) => f.path === folder)).canSetFlags;
  };
  const tagChoices = (texts: Texts): TagChoice[] => [
    ...BUILT_IN_LABELS.map((k) => ({ keyword: k, name: texts.t(builtInNameKey(k)) })),
    ...readCustomTags((settings['tags'] as Record<string, unknown> | undefined)?.['custom']).map((c) => ({ keyword: c.keyword, name: c.name })),
  ];

  const group = (name: string): Record<string, unknown> => (settings[name] ?? {}) as Record<string, unknown>;
  const followUp = createFollowUp({
    setMessageFlags: (a, m, flags) => context.transportOf(a).setMessageFlags(a, m, flags),
    settings: () => {
      const minutes = group('notifications')['flagDueReminderMinutes'];
      return {
        workDays: readWorkDays(group('calendar')['workDays']),
        weekStart: readWeekStart(group('calendar')['weekStart']),
        reminderMinutes: typeof minutes === 'number' && Number.isInteger(minutes) && minutes >= 0 && minutes <= 1439 ? minutes : null,
      };
    },
    now: () => new Date(),
    refresh: () => context.refresh(),
  });
  // Completion and due dates are kept only by Exchange and EWS accounts.
  const keepsFollowUp = (accountId: string): boolean => {
    const account = context.client.settings.listAccounts().find((e) => e.account.id === accountId)?.account as Record<string, unknown> | undefined;
    return account?.['protocol'] === 'exchange' || account?.['protocol'] === 'ews';
  };
  const followUpOf = (open: OpenMessageRef): FollowUpSubject | null => {
    if (!keepsFollowUp(open.accountId) || !canSetFlags(open)) return null;
    const subject = subjectOf(open);
    return subject ? { accountId: open.accountId, messageId: open.messageId, members: subject.members } : null;
  };

  // Moves of listed messages offered for undo (sweep, clean-up).
  const movePort: MovePort = {
    listMessages: (a, f, o) => context.transportOf(a).listMessages(a, f, o),
    moveMessages: async (a, ids, dest) => {
      const t = context.transportOf(a);
      if (t.moveMessages) await t.moveMessages(a, ids, dest);
      else for (const id of ids) await t.moveMessage(a, id, dest);
    },
    offerUndo: (batch) => context.offerUndo?.(batch),
  };
  const senderDecisions = createSenderDecisions({
    ...movePort,
    updateSettings: (change) => context.client.settings.updateSettings(change),
    setMessageFlags: (a, m, flags) => context.transportOf(a).setMessageFlags(a, m, flags),
    setInboxFocusOverride: async (a, sender, focus) => {
      const t = context.transportOf(a);
      return t.setInboxFocusOverride ? t.setInboxFocusOverride(a, sender, focus) : false;
    },
    refresh: () => context.refresh(),
  }, normalizeAddress);
  const cleanUpDeps: CleanUpDeps = {
    ...movePort,
    getMessage: (a, m) => context.transportOf(a).getMessage(a, m),
    keeps: () => readCleanUpKeeps(group('conversations')['cleanupKeeps']),
    isPinned: (id) => id !== undefined && readPinnedMessages(group('sorting')['pinnedMessages']).includes(id),
    parse: (h) => new (context.doc.defaultView!.DOMParser)().parseFromString(h, 'text/html'),
    refresh: () => context.refresh(),
  };
  const cleanUp = createCleanUp(cleanUpDeps);
  // Where a clean-up of a folder's messages sends them: the trash, or the archive by the settings;
  // null when the folder cannot give them up or is that destination.
  const cleanUpDestination = (accountId: string, known: readonly FolderRecord[], here: string): CleanUpSubject['destination'] => {
    if (!folderRights(known.find((f) => f.path === here)).canDelete) return null;
    const archive = group('conversations')['cleanupDestination'] === 'archive';
    const path = archive ? archiveRoot(known)?.folder.path ?? null : pathOf(accountId, 'trash');
    return path && path !== here ? { path, kind: archive ? 'archive' : 'trash' } : null;
  };
  const cleanUpOf = (open: OpenMessageRef): CleanUpSubject | null => {
    const known = folders.known(open.accountId);
    const listed = listedSummary(context, open.accountId, open.messageId);
    if (!known || !listed) return null;
    return {
      accountId: open.accountId,
      scope: open.messageId,
      members: rowMembers(context, open.rowId).filter((m) => m.accountId === open.accountId).map((m) => ({ id: m.id, messageId: m.messageId, folder: m.folder, hasAttachments: m.hasAttachments })),
      destination: cleanUpDestination(open.accountId, known, folderOfListed(context, open.accountId, listed)),
    };
  };
  // "Nettoyer le dossier": the listed reply chains of the open folder of one account.
  const folderCleanUp = createCleanUp({ ...cleanUpDeps }, 'messageList.cleanUpFolder');
  const folderCleanUpOf = (): CleanUpSubject | null => {
    const { inbox, shown } = context.mailbox.getModel();
    const accountId = shown.length === 1 ? shown[0]! : null;
    if (inbox.phase !== 'mail' || inbox.unified || accountId === null) return null;
    const known = folders.known(accountId);
    if (!known) return null;
    const here = context.mailbox.folderOf(accountId);
    const messages = inbox.messages as ReadonlyArray<MessageSummary & { accountId?: string }>;
    const inFolder = (m: MessageSummary & { accountId?: string }): boolean => (m.accountId ?? accountId) === accountId && folderOfListed(context, accountId, m) === here;
    // Offered for two listed messages or more; this runs on every change of the listing, so the
    // reply chains of a large folder are only worked out when the clean-up starts.
    let count = 0;
    for (const m of messages) if (inFolder(m) && ++count >= 2) break;
    const destination = count >= 2 ? cleanUpDestination(accountId, known, here) : null;
    if (!destination) return null;
    return {
      accountId,
      scope: here,
      get members() {
        return inReplyChains(messages.filter(inFolder)).map((m) => ({ id: m.id, messageId: m.messageId, folder: here, hasAttachments: m.hasAttachments }));
      },
      destination,
    };
  };
  let folderOption = 'null';
  const followFolder = (): void => {
    const subject = folderCleanUpOf();
    folderCleanUp.follow(subject);
    const m = folderCleanUp.getModel();
    const option = subject ? { pending: m.pending, outcome: m.outcome } : null;
    if (JSON.stringify(option) === folderOption) return;
    folderOption = JSON.stringify(option);
    context.list.addOptions({ cleanUpFolder: option });
  };
  const validSender = (from: string): string => {
    const a = normalizeAddress(from);
    return /^[^\s<>@]+@[^\s<>@]+\.[^\s<>@]+$/.test(a) ? a : '';
  };
  const senderOf = (open: OpenMessageRef): SenderSubject | null => {
    const inbox = context.mailbox.getModel().inbox;
    const listed = listedSummary(context, open.accountId, open.messageId);
    if (!listed || inbox.phase !== 'mail') return null;
    const row = context.list.rows().find((r) => r.id === open.rowId);
    const asSender = (m: { id: string; from: string; messageId?: string | undefined; folder?: unknown; inboxFocus?: unknown }, accountId: string): ListedOfSender => ({
      accountId, id: m.id, from: m.from ?? '', messageId: m.messageId, folder: folderOfListed(context, accountId, m as never),
      inboxFocus: m.inboxFocus === 'focused' || m.inboxFocus === 'other' ? m.inboxFocus : undefined,
    });
    const focus = row?.inboxFocus ?? (listed['inboxFocus'] === 'focused' || listed['inboxFocus'] === 'other' ? listed['inboxFocus'] : null);
    return {
      accountId: open.accountId,
      messageId: open.messageId,
      sender: validSender(listed.from ?? ''),
      folder: folderOfListed(context, open.accountId, listed),
      members: rowMembers(context, open.rowId).map((m) => asSender(m, m.accountId)),
      listed: (inbox.messages as ReadonlyArray<{ id: string; from: string; accountId: string }>).filter((m) => m.accountId === open.accountId).map((m) => asSender(m, open.accountId)),
      focus: focus ?? null,
      trash: pathOf(open.accountId, 'trash'),
    };
  };

  const parts = [controller, moveCopy, composeEntries, decisions, followUp, senderDecisions, cleanUp, folderCleanUp];
  const stopFolder = [context.mailbox.subscribe(followFolder), folderCleanUp.subscribe(followFolder)];
  return {
    controller,
    actions: Object.assign({}, ...parts.map((p) => p.actions)),
    subscribe: (listener) => {
      const stops = parts.map((p) => p.subscribe(listener));
      return () => stops.forEach((stop) => stop());
    },
    applySettings: (next) => {
      settings = next;
      followFolder();
    },
    stop: () => stopFolder.forEach((stop) => stop()),
    attach: (root) => {
      const stops = [startMessageActionsBehaviour(root, (path) => moveCopy.choose(path)), startPopupOpener(root)];
      return () => stops.forEach((stop) => stop());
    },
    toolbarFlags(open) {
      const s = controller.getModel();
      const own = s.sender !== '' && s.sender === address(open.accountId).toLowerCase();
      const subject = subjectOf(open);
      const follow = followUpOf(open);
      const sender = senderOf(open);
      senderDecisions.follow(sender);
      const t = context.transportOf(open.accountId);
      return {
        focusedInbox: sender?.focus != null,
        inFocused: sender?.focus === 'focused',
        rulesWritable: t.setInboxFocusOverride !== undefined && sender?.sender !== '',
        sweeping: senderDecisions.sweepOffered(),
        moving: cleanUpOf(open)?.destination != null,
        followUpFlags: follow !== null,
        flagComplete: follow !== null && followUpShown(follow.members).complete,
        muting: subject !== null && conversationIds(subject.members).length > 0,
        muted: subject?.row.muted === true,
        vipPossible: subject !== null && senderAddress(subject.from) !== '',
        vip: subject?.row.vip === true,
        pinning: subject?.members.some((m) => typeof m.messageId === 'string' && m.messageId !== '') === true,
        pinned: subject?.row.pinned === true,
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
      decisions.follow(subjectOf(open));
      const tags = canSetFlags(open) ? tagsMenuView(texts, open.rowId, tagChoices(texts), decisions.tags()) : html``;
      const follow = followUpOf(open);
      followUp.follow(follow);
      const shown = follow ? followUpShown(follow.members) : null;
      const followMenu = follow && shown ? html`${followUpMenuView(texts, open.rowId, followUp.getModel(), shown, followUp.presetText)}${followUpStateView(texts, shown)}` : html``;
      const sender = senderOf(open);
      senderDecisions.follow(sender);
      const row = context.list.rows().find((r) => r.id === open.rowId);
      const screener = sender?.sender && row?.screened ? screenerView(texts, open.rowId) : html``;
      const senderOutcome = senderOutcomeView(texts, open.rowId, senderDecisions.getModel(), sender?.sender ?? '');
      cleanUp.follow(cleanUpOf(open));
      const cleaned = cleanUpView(texts, cleanUp.getModel());
      return html`${moveCopyView(texts, m, recent)}${tags}${followMenu}${screener}${senderOutcome}${cleaned}${messageActionsView(texts, controller.getModel())}${composeEntriesView(texts, composeEntries.getModel())}${decisionsOutcomeView(texts, decisions.getModel())}`;
    },
  };
}
