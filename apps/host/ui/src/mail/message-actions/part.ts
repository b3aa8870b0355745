// The message actions' part of the mail screen: the controller over the open message's account,
// reaching the agent for raw messages, raw sends, rules and external links.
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
  const controller = createMessageActionsController({
    getMessage: (a, m) => context.transportOf(a).getMessage(a, m),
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
    junkFolder: async (accountId) => {
      const t = context.transportOf(accountId);
      if (!t.listFolders) return null;
      return (await t.listFolders(accountId)).find((f) => /^\\?junk$/i.test(f.specialUse ?? ''))?.path ?? null;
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
