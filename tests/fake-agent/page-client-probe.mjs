// Bundled into the page by page_client_shell.test.mjs: drives the page's agent client over the
// real page bridge and reports what it saw.
import { createAgentClient } from '../../apps/host/ui/src/agent/index.ts';

const client = createAgentClient(window);
const call = () => client.agent();

window.__pageClientProbe = {
  hasAgent: () => client.hasAgent,

  async settings() {
    const first = await client.settings.getSettings();
    const after = await client.settings.updateSettings({ appearance: { theme: 'dark' } });
    const stored = await call()('getSettings', {});
    return { locale: first.language.locale, theme: after.appearance.theme, storedTheme: stored.appearance.theme, crValidation: stored.health.crValidation };
  },

  async accounts() {
    await client.settings.loadAccounts();
    const before = client.settings.listAccounts().map((e) => e.account.id);
    const reload = await client.settings.reloadAccounts();
    const ref = await client.secrets.setSecret('mot de passe tapé');
    return { before, reload, ref };
  },

  async events() {
    const seen = [];
    client.mail.onAccountStatus((accountId, online) => seen.push([accountId, online]));
    client.mail.onPairingRequest((count) => seen.push(['pairing', count]));
    await call()('fakeEmit', { event: 'account-status', payload: { accountId: 'account_cabinet', online: false } });
    await call()('fakeEmit', { event: 'pairing-request', payload: { count: -4 } });
    // Waited for as long as a loaded machine may need, within WebDriver's 30 s for a script.
    for (let i = 0; i < 500 && seen.length < 2; i++) await new Promise((r) => setTimeout(r, 50));
    return seen;
  },

  async inbox() {
    const folders = await client.mail.listFolders('account_cabinet');
    const messages = await client.mail.listMessages('account_cabinet', 'INBOX', { limit: 10 });
    return { folders: folders.map((f) => f.path), subjects: messages.map((m) => m.subject) };
  },

  async stopped() {
    await call()('exit', { code: 0 }).catch(() => undefined);
    // The shell may see the agent's end late on a loaded machine (within WebDriver's 30 s for a script).
    for (let i = 0; i < 500; i++) {
      try {
        await call()('getSettings', {});
      } catch (e) {
        if (e.code === 'AgentStopped') return { code: e.code, message: e.message };
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    return null;
  },
};
