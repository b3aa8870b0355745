import { describe, expect, it } from 'vitest';
import { createInMemoryMail, DEMO_FOLDERS } from './demo-seed';
import { DEMO_ATTACHMENT_TEXT } from './demo-transport';

const NOW = Date.parse('2026-12-18T09:00:00Z');

describe('seedings', () => {
  it('with an agent: six empty folders and the placeholder account, outside the unified inbox', async () => {
    const { transport, account, folders } = createInMemoryMail(true, NOW);
    expect(transport.folderPaths()).toEqual(['INBOX', 'Drafts', 'Sent', 'Archive', 'Junk', 'Trash']);
    for (const { path } of DEMO_FOLDERS) expect(await transport.listMessages('demo', path)).toEqual([]);
    expect(account.account.id).toBe('demo');
    expect(account.account.displayName).toBe('QUILLANE');
    expect(account.account.email.endsWith('.invalid')).toBe(true);
    expect(account.account.auth).toEqual({ kind: 'password', passwordSecretRef: 'aucune-boite' });
    expect([account.account.endpoints.imapPort, account.account.endpoints.smtpPort]).toEqual([993, 465]);
    expect(account.includeInUnifiedInbox).toBe(false);
    expect(folders[0]).toEqual({
      id: 'demo:INBOX',
      accountId: 'demo',
      path: 'INBOX',
      name: 'INBOX',
      delimiter: '/',
      parentPath: null,
      specialUse: 'inbox',
      subscribed: true,
      uidValidity: null,
    });
    expect(folders.map((f) => f.specialUse)).toEqual(['inbox', 'drafts', 'sent', 'archive', 'junk', 'trash']);
  });

  it('without an agent: the demonstration account and four messages in the inbox, the first two unread', async () => {
    const { transport, account } = createInMemoryMail(false, NOW);
    expect(account.account.displayName).toBe('Compte de démonstration');
    expect(account.account.auth.passwordSecretRef).toBe('demo-secret-ref');
    const inbox = await transport.listMessages('demo', 'INBOX');
    expect(inbox.map((m) => [m.seen, m.flagged, m.hasAttachments])).toEqual([
      [false, false, false],
      [false, false, true],
      [true, false, false],
      [true, true, true],
    ]);
    expect(inbox[2]!.inReplyTo).toBe(inbox[1]!.messageId);
    for (const m of inbox) expect(m.snippet!.length).toBeGreaterThan(20);
    for (const path of ['Drafts', 'Sent', 'Archive', 'Junk', 'Trash']) expect(await transport.listMessages('demo', path)).toEqual([]);
    expect(await transport.folderUnreadCounts()).toEqual({ INBOX: 2, Drafts: 0, Sent: 0, Archive: 0, Junk: 0, Trash: 0 });

    const report = await transport.getMessage('demo', inbox[1]!.id);
    expect(report.html).toContain('<img src="https://');
    expect(report.attachments?.[0]?.mimeType).toBe('application/pdf');
    const invoice = await transport.getMessage('demo', inbox[3]!.id);
    expect(invoice.attachments?.[0]?.mimeType).toBe('application/pdf');
  });
});

describe('DemoMailTransport', () => {
  it('getMessage follows the current flags and tags; unknown ids fail with their text', async () => {
    const { transport } = createInMemoryMail(false, NOW);
    await transport.setMessageFlags('demo', 'demo-bienvenue', { seen: true, flagged: true, tags: { $Label1: true, Projet: true } });
    await transport.setMessageFlags('demo', 'demo-bienvenue', { tags: { $label1: false, projet: true } });
    const m = await transport.getMessage('demo', 'demo-bienvenue');
    expect([m.seen, m.flagged, m.tags]).toEqual([true, true, ['Projet']]);
    await expect(transport.getMessage('demo', 'nope')).rejects.toThrow('Message de démonstration introuvable : "nope".');
  });

  it('moves to the end of the destination, deletes everywhere, marks a folder read', async () => {
    const { transport } = createInMemoryMail(false, NOW);
    await transport.moveMessage('demo', 'demo-bienvenue', 'Archive');
    await transport.moveMessage('demo', 'demo-facture', 'Archive');
    const archive = await transport.listMessages('demo', 'Archive');
    expect(archive.map((m) => [m.id, m.folder])).toEqual([
      ['demo-bienvenue', 'Archive'],
      ['demo-facture', 'Archive'],
    ]);
    expect((await transport.listMessages('demo', 'INBOX')).map((m) => m.id)).toEqual(['demo-compte-rendu', 'demo-reponse']);
    expect(await transport.markFolderRead('demo', 'INBOX')).toEqual({ marked: 1 });
    expect(await transport.markFolderRead('demo', 'INBOX')).toEqual({ marked: 0 });
    await transport.deleteMessage('demo', 'demo-facture');
    expect((await transport.listMessages('demo', 'Archive')).map((m) => m.id)).toEqual(['demo-bienvenue']);
    await expect(transport.getMessage('demo', 'demo-facture')).rejects.toThrow('introuvable');
  });

  it('refuses sending and raw deposits; attachments are the demonstration text', async () => {
    const { transport } = createInMemoryMail(false, NOW);
    await expect(transport.sendMessage('demo', {})).rejects.toThrow(/^Envoi indisponible en mode démonstration/);
    await expect(transport.depositMessage()).rejects.toThrow('not implemented in DemoMailTransport');
    expect(new TextDecoder().decode(await transport.getAttachment())).toBe(DEMO_ATTACHMENT_TEXT);
    const end = transport.subscribe('demo', 'INBOX', () => undefined);
    expect(end()).toBeUndefined();
  });
});
