// The reading pane as the mail screen's part: the reading controller over the screen's context
// and the page's services (agent, composition, contacts, calendar, printing, speech, clipboard),
// its view, and the find bar's keys. Services that live outside the screen (the frame's hooks,
// the calendar's invitations) are handed over by the frame once they exist.
import type { FrameHooks } from '../../frame/hooks';
import type { ReplyResult } from '../../calendar/invitations';
import type { InvitationSummary } from '../../calendar/itip';
import { createPrintFacility } from '../../calendar/print';
import { AddressBookService } from '../../contacts/service';
import { pageFileSaver } from '../../settings/area';
import { pageBridge } from '../../start/bridge';
import { html, joinHtml } from '../../html';
import { isDarkBody } from '../display/frame';
import type { ScreenContext, ReadingPanePart } from '../screen/slots';
import { openRef } from '../screen/reading-part';
import { createReadingController, type ConversationMember, type ReadingController, type SpeechHandle } from './controller';
import { readingPaneView, type ReadingEnv } from './view';
import { startReadingBehaviour } from './behaviour';
import { attachmentsFromBlocks } from '../attachments/part';
import type { VoiceInfo } from './speech';

/** What the frame hands the reading pane once it has built it. */
export interface ReadingServices {
  hooks?: Partial<FrameHooks>;
  /** The tasks area is mounted: a message can be handed to it as a task. */
  tasksArea?: boolean;
  invitations?: {
    saveInvitation(icalendar: string): Promise<boolean>;
    applyInvitationReply(reply: InvitationSummary, sender: string): Promise<ReplyResult>;
  } | null;
}

// By agent client: one frame, one client.
const provided = new WeakMap<object, ReadingServices>();

/** The frame's services for the reading pane of the screen mounted with `client`. */
export function provideReadingServices(client: object, services: ReadingServices): void {
  provided.set(client, { ...provided.get(client), ...services });
}

const text = (v: unknown): string | null => (typeof v === 'string' && v.trim() !== '' ? v.trim() : null);

function speechOf(view: Window | null): { voices(): readonly VoiceInfo[]; speak(text: string, voice: VoiceInfo): SpeechHandle } | null {
  const synth = view?.speechSynthesis;
  const Utterance = (view as (Window & { SpeechSynthesisUtterance?: typeof SpeechSynthesisUtterance }) | null)?.SpeechSynthesisUtterance;
  if (!synth || !Utterance) return null;
  return {
    voices: () => synth.getVoices(),
    speak(spoken, voice) {
      synth.cancel();
      const u = new Utterance(spoken);
      const chosen = synth.getVoices().find((v) => v.name === voice.name && v.lang === voice.lang);
      if (chosen) u.voice = chosen;
      u.lang = voice.lang;
      let end: () => void = () => undefined;
      const done = new Promise<void>((resolve) => (end = resolve));
      u.onend = () => end();
      u.onerror = () => end();
      synth.speak(u);
      return { stop: () => (synth.cancel(), end()), done };
    },
  };
}

export function createReadingPanePart(context: ScreenContext): ReadingPanePart & { controller: ReadingController } {
  const { client, doc } = context;
  const view = doc.defaultView;
  const call = context.call;
  const services = (): ReadingServices => provided.get(client) ?? {};
  const bridge = pageBridge(view ?? {});
  const invoke = bridge ? (command: string, args?: Record<string, unknown>) => bridge.invoke(command, args) : undefined;
  const saveFile = pageFileSaver(doc, invoke);
  const speech = speechOf(view);
  const contacts = call ? new AddressBookService({ call, collectRecipients: () => false }) : null;
  const accountEntry = (accountId: string) => client.settings.listAccounts().find((a) => a.account.id === accountId);

  const conversation = (rowId: string): ConversationMember[] => {
    const row = context.list.getModel().list.items.find((i) => i.id === rowId);
    const inbox = context.mailbox.getModel().inbox;
    if (!row || row.messageIds.length < 2 || inbox.phase !== 'mail') return [];
    return row.messageIds.flatMap((id): ConversationMember[] => {
      const target = context.resolve(id);
      const m = target ? inbox.messages.find((x) => x.accountId === target.accountId && x.id === target.messageId) : undefined;
      if (!m) return [];
      const snippet = (m as { snippet?: unknown }).snippet;
      return [{ id, from: m.from ?? '', date: m.date ?? '', snippet: typeof snippet === 'string' ? snippet : '', unread: m.seen === false }];
    });
  };

  const controller = createReadingController({
    resolve: (id) => context.resolve(id),
    getMessage: (accountId, messageId) => context.transportOf(accountId).getMessage(accountId, messageId),
    transport: (accountId) => context.transportOf(accountId),
    getSettings: () => client.settings.getSettings(),
    updateSettings: (change) => client.settings.updateSettings(change),
    externalLinksAvailable: call !== undefined,
    markRead: async (accountId, messageId) => {
      await context.transportOf(accountId).setMessageFlags(accountId, messageId, { seen: true });
      context.refresh();
    },
    texts: () => context.texts(),
    identity: (accountId) => {
      const entry = accountEntry(accountId);
      const address = text(entry?.account['email']);
      if (!entry || !address) return null;
      const aliases = Array.isArray(entry.identity['aliases']) ? (entry.identity['aliases'] as unknown[]).map((a) => text((a as { address?: unknown })?.address)).filter((a): a is string => a !== null) : [];
      return { address, name: text(entry.identity['fromName']) ?? text(entry.account['displayName']), own: aliases };
    },
    compose: {
      reply: async (a, m, options) => context.compose?.()?.reply(a, m, options) ?? false,
      forward: async (a, m) => context.compose?.()?.forward(a, m) ?? false,
      vote: async (a, m, option) => context.compose?.()?.vote(a, m, option) ?? false,
      quickReply: async (a, m, text, all) => context.compose?.()?.quickReply(a, m, text, all) ?? 'ignored',
      expandQuickReply: async (a, m, text, all) => context.compose?.()?.expandQuickReply(a, m, text, all) ?? false,
    },
    ...(call ? { openExternalLink: async (url: string) => void (await call('openExternalLink', { url })) } : {}),
    ...(view?.navigator?.clipboard ? { copyText: (t: string) => view.navigator.clipboard.writeText(t) } : {}),
    composeTo: (address, subject) => context.compose?.()?.composeMailto(`mailto:${encodeURIComponent(address).replace(/%40/g, '@')}${subject ? `?subject=${encodeURIComponent(subject)}` : ''}`) ?? false,
    print: createPrintFacility(doc),
    saveFile: async (name, type, bytes) => {
      if (!(await saveFile({ name, type, bytes }))) throw new Error('enregistrement annulé');
    },
    speech,
    contacts,
    contactHandOver: (request) => services().hooks?.createContactFromMessage?.(request) ?? false,
    invitations: {
      saveInvitation: (t) => services().invitations?.saveInvitation(t) ?? Promise.resolve(false),
      applyInvitationReply: (reply, sender) => {
        const inv = services().invitations;
        return inv ? inv.applyInvitationReply(reply, sender) : Promise.reject(new Error('agenda absent'));
      },
    },
    conversation,
    openSettingsSection: (section) => services().hooks?.openSettingsSection?.(section),
    createTask: (draft) => services().hooks?.createTaskFromMessage?.(draft) ?? false,
    createEvent: (draft) => services().hooks?.createEventFromMessage?.(draft) ?? false,
  });

  const env = (): ReadingEnv => {
    const s = controller.getModel();
    const open = s.phase === 'open' ? s : null;
    const transport = open ? context.transportOf(open.accountId) : null;
    const root = doc.documentElement;
    return {
      handles: (action) => {
        if (action.startsWith('message.reply') || action.startsWith('message.quickReply') || action === 'message.forward' || action === 'message.vote') return controller.handles(action) && (context.compose?.() ?? null) !== null;
        return controller.handles(action) || context.handles?.(action) === true;
      },
      toolbar: {
        rawFetch: transport?.getRawMessage !== undefined,
        rawSend: transport?.sendRaw !== undefined,
        saveFiles: true,
        printing: true,
        localVoice: speech !== null && speech.voices().some((v) => v.localService),
        tasksArea: services().tasksArea === true,
        calendarArea: services().invitations !== undefined && services().invitations !== null,
        senderNotContact: contacts !== null && open?.senderKnown === false && open.contactStatus !== 'created' && open.contactStatus !== 'already-exists',
        ...Object.assign({}, ...context.messageActions().map((p) => { const at = current(); return at ? p.toolbarFlags?.(at) : undefined; })),
      },
      darkBodies: isDarkBody({
        theme: root.getAttribute('data-theme') ?? undefined,
        systemDark: view?.matchMedia?.('(prefers-color-scheme: dark)').matches === true,
        darkMessageBodies: open?.darkMessageBodies,
        lightBackground: false,
      }),
      calendarArea: services().invitations !== undefined && services().invitations !== null,
      similarMessages: transport?.findSimilarMessages !== undefined,
      attachments: attachmentsFromBlocks(context),
    };
  };

  const current = () => openRef(controller.getModel(), context);
  // A new listing of the open message's folder brings its read and flag state (changed from the list).
  let followed: unknown = null;
  const followListing = (): void => {
    const open = current();
    const inbox = context.mailbox.getModel().inbox;
    if (inbox === followed) return;
    followed = inbox;
    if (!open || open.outside || inbox.phase !== 'mail') return;
    const listed = inbox.messages.find((m) => m.accountId === open.accountId && m.id === open.messageId);
    if (listed) controller.followListing(listed.seen === true, listed.flagged === true);
  };
  // The reading blocks are told of each message opened (the security service's note is asked then).
  let told = '';
  controller.subscribe((state) => {
    const ref = state.phase === 'open' ? current() : null;
    const key = ref ? `${ref.accountId}\u0000${ref.messageId}` : '';
    if (key === told) return;
    told = key;
    if (ref) for (const block of context.readingBlocks()) block.opened?.(ref);
  });

  return {
    controller,
    actions: controller.actions,
    render: (texts) => {
      const open = current();
      const state = controller.getModel();
      if (!open || state.phase !== 'open') return readingPaneView(texts, state, env());
      // The other parts' commands and blocks (message actions, attachments, health documents).
      const tools = joinHtml([...context.messageActions(), ...context.readingBlocks()].map((p) => p.toolbar?.(texts, open) ?? html``));
      const blocks = joinHtml(context.readingBlocks().map((p) => p.render(texts, open, state.model)));
      const warnings = joinHtml(context.readingBlocks().map((p) => p.warning?.(texts, open, state.model) ?? html``));
      const notices = joinHtml(context.readingBlocks().map((p) => p.notice?.(texts, open, state.model) ?? html``));
      const extraTabs = Object.fromEntries(context.readingBlocks().flatMap((p) => { const tab = p.dockTab?.(texts, open); return tab ? [[tab.id, { content: tab.content }]] : []; }));
      // A sender among the VIPs (made one while the message is open too) gets neither the
      // first-contact tip nor the impersonation warning.
      const vip = context.list.rows().find((r) => r.id === open.rowId)?.vip === true;
      const shown = vip && (state.firstContact !== null || state.impersonated !== null) ? { ...state, firstContact: null, impersonated: null } : state;
      return readingPaneView(texts, shown, { ...env(), tools, blocks, warnings, notices, extraTabs });
    },
    open: (rowId, messageId, mayMarkRead) => void controller.openMessage(rowId, messageId, mayMarkRead),
    close: () => controller.close(),
    current,
    subscribe: (listener) => {
      const stops = [controller.subscribe(() => listener()), context.mailbox.subscribe(followListing)];
      return () => stops.forEach((stop) => stop());
    },
    attach: (root) => startReadingBehaviour(root, controller),
  };
}
