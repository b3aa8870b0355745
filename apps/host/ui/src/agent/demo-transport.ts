// The in-memory mail transport: what the mail screen runs on when no real mailbox is open.
import type {
  FolderChangeListener,
  FullMessage,
  MailTransport,
  MessageFlags,
  MessageSummary,
  OutgoingMessage,
  Unsubscribe,
} from './mail-types';

export const DEMO_ATTACHMENT_TEXT =
  'Contenu de démonstration — connectez un compte réel pour les pièces jointes véritables.';
export const DEMO_SEND_REFUSED =
  "Envoi indisponible en mode démonstration — connectez un compte réel dans Réglages une fois l'écran disponible.";

const SNIPPET_LENGTH = 160;

function snippetOf(body: string | undefined): string {
  return (body ?? '').replace(/\s+/g, ' ').trim().slice(0, SNIPPET_LENGTH);
}

export class DemoMailTransport implements MailTransport {
  /** Folder path to the summaries it holds, in order. */
  private readonly folders = new Map<string, MessageSummary[]>();
  /** Message id to the full demonstration message. */
  private readonly bodies = new Map<string, FullMessage>();

  seedFolder(path: string, summaries: readonly MessageSummary[] = []): void {
    this.folders.set(path, summaries.map((s) => ({ ...s, folder: path })));
  }

  seedBody(id: string, message: FullMessage): void {
    this.bodies.set(id, message);
  }

  /** The folder paths, in seeding order. */
  folderPaths(): string[] {
    return [...this.folders.keys()];
  }

  async listMessages(_accountId: string, folder: string): Promise<MessageSummary[]> {
    return (this.folders.get(folder) ?? []).map((s) =>
      s.snippet ? { ...s } : { ...s, snippet: snippetOf(this.bodies.get(s.id)?.text) },
    );
  }

  async folderUnreadCounts(): Promise<Record<string, number>> {
    const counts: Record<string, number> = {};
    for (const [path, list] of this.folders) counts[path] = list.filter((s) => s.seen === false).length;
    return counts;
  }

  async getMessage(_accountId: string, messageId: string): Promise<FullMessage> {
    const summary = this.find(messageId);
    const body = this.bodies.get(messageId);
    if (!summary || !body) throw new Error(`Message de démonstration introuvable : "${messageId}".`);
    const merged: FullMessage = { ...body, seen: summary.seen !== false, flagged: summary.flagged === true };
    if (summary.tags) merged.tags = [...summary.tags];
    return merged;
  }

  async getAttachment(): Promise<Uint8Array> {
    return new TextEncoder().encode(DEMO_ATTACHMENT_TEXT);
  }

  sendMessage(_accountId: string, _message: OutgoingMessage): Promise<{ messageId: string }> {
    return Promise.reject(new Error(DEMO_SEND_REFUSED));
  }

  depositMessage(): Promise<never> {
    return Promise.reject(new Error('not implemented in DemoMailTransport'));
  }

  async setMessageFlags(_accountId: string, messageId: string, flags: MessageFlags): Promise<void> {
    const summary = this.find(messageId);
    if (!summary) return;
    if (typeof flags.seen === 'boolean') summary.seen = flags.seen;
    if (typeof flags.flagged === 'boolean') summary.flagged = flags.flagged;
    if (flags.tags) {
      let tags = [...(summary.tags ?? [])];
      for (const [keyword, on] of Object.entries(flags.tags)) {
        const lower = keyword.toLowerCase();
        const present = tags.some((t) => t.toLowerCase() === lower);
        if (on && !present) tags.push(keyword);
        if (!on) tags = tags.filter((t) => t.toLowerCase() !== lower);
      }
      summary.tags = tags;
    }
  }

  async deleteMessage(_accountId: string, messageId: string): Promise<void> {
    for (const [path, list] of this.folders) this.folders.set(path, list.filter((s) => s.id !== messageId));
  }

  async moveMessage(_accountId: string, messageId: string, destFolder: string): Promise<void> {
    const summary = this.find(messageId);
    if (!summary) return;
    await this.deleteMessage(_accountId, messageId);
    const dest = this.folders.get(destFolder) ?? [];
    dest.push({ ...summary, folder: destFolder });
    this.folders.set(destFolder, dest);
  }

  async markFolderRead(_accountId: string, folder: string): Promise<{ marked: number }> {
    let marked = 0;
    for (const s of this.folders.get(folder) ?? []) {
      if (s.seen === false) {
        s.seen = true;
        marked++;
      }
    }
    return { marked };
  }

  subscribe(_accountId: string, _folder: string, _listener: FolderChangeListener): Unsubscribe {
    return () => undefined;
  }

  private find(messageId: string): MessageSummary | undefined {
    for (const list of this.folders.values()) {
      const s = list.find((m) => m.id === messageId);
      if (s) return s;
    }
    return undefined;
  }
}
