// The message actions' part of the mail screen: the controller over the open message's account,
// reaching the agent for raw messages, raw sends, rules and external links.
import type { FullMessage } from '../../agent/mail-types';
import { listedSummary } from './listed';
import type { MessageActionsPart, ScreenContext } from '../screen/slots';
import { createMessageActionsController } from './controller';
import { isInternationalDomain } from '../format';
import { messageActionsView } from './view';

const randomUuid = (): string => globalThis.crypto?.randomUUID?.() ?? `${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;

export function messageActionsPart(context: ScreenContext): MessageActionsPart & { controller: ReturnType<typeof createMessageActionsController> } {
  const call = context.call;
  const address = (accountId: string): string => {
    const entry = context.client.settings.listAccounts().find((e) => e.account.id === accountId);
    return String((entry?.account as Record<string, unknown> | undefined)?.['email'] ?? '');
  };
  const junk = new Map<string, Promise<string | null>>();
  const controller = createMessageActionsController({
    // What the part offers comes from the listed summary: no second fetch of the message.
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
    // Read once per account: the junk folder rarely moves.
    junkFolder: (accountId) => {
      let found = junk.get(accountId);
      if (!found) {
        const t = context.transportOf(accountId);
        found = t.listFolders ? t.listFolders(accountId).then((all) => all.find((f) => /^\\?junk$/i.test(f.specialUse ?? ''))?.path ?? null) : Promise.resolve(null);
        found.catch(() => junk.delete(accountId));
        junk.set(accountId, found);
      }
      return found;
    },
    // No look-alike hosts for a page opened outside the application.
    linkCheck: (url) => !isInternationalDomain(url.hostname),
    ruleName: (target, value) => context.texts().t(target === 'domain' ? 'readingPane.blockSender.ruleNameDomain' : 'readingPane.blockSender.ruleName', target === 'domain' ? { domain: value } : { address: value }),
    uuid: randomUuid,
    now: () => new Date(),
  });
  return {
    controller,
    actions: controller.actions,
    subscribe: (listener) => controller.subscribe(listener),
    toolbar(texts, open) {
      controller.follow(open);
      const t = context.transportOf(open.accountId);
      return messageActionsView(texts, controller.getModel(), { redirect: t.getRawMessage !== undefined && t.sendRaw !== undefined, block: call !== undefined });
    },
  };
}
