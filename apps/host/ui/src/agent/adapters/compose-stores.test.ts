import { afterEach, describe, expect, it } from 'vitest';
import { AGENT_METHODS, mismatch, type AgentMethodName } from '../catalogue/index';
import { startFakeAgent, type FakeAgent } from '../fake-agent.testkit';
import { agentDraftStore, agentScheduledTaskStore, agentTemplateStore, attachmentsFromWire, inPageDraftStore } from './compose-stores';

let agent: FakeAgent | undefined;
afterEach(async () => {
  await agent?.stop();
  agent = undefined;
});

// One byte past a chunk, so the encoding really goes in two steps.
const big = new Uint8Array(196_609).map((_, i) => i % 251);
const pdf = { filename: 'compte-rendu.pdf', mimeType: 'application/pdf', data: big };

describe('drafts, templates and scheduled tasks through the agent', () => {
  // A fresh agent process and a large attachment in chunks: slow on a loaded machine.
  it('a draft and a send task keep their attachments as bytes across the agent; other records pass unchanged', async () => {
    agent = startFakeAgent({ page: {} });
    const drafts = agentDraftStore(agent.call);
    const tasks = agentScheduledTaskStore(agent.call);
    const templates = agentTemplateStore(agent.call);
    const draft = { id: 'draft_1', updatedAt: '2026-12-19T08:00:00.000Z', fields: { subject: 'Garde', attachments: [pdf] } };
    await drafts.save(draft);
    const send = { id: 'send_1', createdAt: '2026-12-19T08:00:00.000Z', dueAt: '2026-12-19T09:00:00.000Z', payload: { kind: 'send', accountId: 'a', message: { subject: 'Garde', attachments: [pdf] }, sentCopies: 0 } };
    const snooze = { id: 'snooze_1', createdAt: '2026-12-19T08:00:00.000Z', dueAt: '2026-12-20T08:00:00.000Z', payload: { kind: 'snooze', accountId: 'a', messageId: '<m@x>' } };
    await tasks.schedule(send);
    await tasks.schedule(snooze);
    await templates.save({ id: 'tpl_1', name: 'Relance' });

    expect(await drafts.list()).toEqual([draft]);
    expect(await tasks.list()).toEqual([send, snooze]);
    expect(await tasks.get('send_1')).toEqual(send);
    expect(await tasks.get('absent')).toBeNull();
    expect(await templates.list()).toEqual([{ id: 'tpl_1', name: 'Relance' }]);

    const log = await agent.callLog();
    for (const { method, params } of log) expect(mismatch(AGENT_METHODS[method as AgentMethodName].params, params), method).toBeNull();
    const wire = log.find((c) => c.method === 'draftSave')!.params['draft'] as { fields: { attachments: { dataBase64: string }[] } };
    expect(wire.fields.attachments[0]!.dataBase64).toBe(Buffer.from(big).toString('base64'));

    await drafts.remove('draft_1');
    await tasks.cancel('send_1');
    await templates.remove('tpl_1');
    expect([(await drafts.list()).length, (await tasks.list()).length, (await templates.list()).length]).toEqual([0, 1, 0]);
  }, 60_000);

  it('a draft without an identifier is refused with the agent text', async () => {
    agent = startFakeAgent({ page: {} });
    await expect(agentDraftStore(agent.call).save({ fields: {} })).rejects.toThrow('brouillon sans identifiant');
  });
});

describe('boundary readers', () => {
  it('attachments from the agent: bytes back, entries without a name dropped, a missing type read as octets', () => {
    expect(attachmentsFromWire([{ filename: 'a.txt', dataBase64: 'b2s=' }, { dataBase64: 'eA==' }, 'x'])).toEqual([
      { filename: 'a.txt', mimeType: 'application/octet-stream', data: new Uint8Array([0x6f, 0x6b]) },
    ]);
    expect(attachmentsFromWire(null)).toEqual([]);
  });

  it('drafts without an agent are listed newest first', async () => {
    const store = inPageDraftStore();
    await store.save({ id: 'a', updatedAt: '2026-12-18T10:00:00Z' });
    await store.save({ id: 'b', updatedAt: '2026-12-19T10:00:00Z' });
    await store.save({ id: 'a', updatedAt: '2026-12-17T10:00:00Z' });
    expect((await store.list()).map((d) => (d as { id: string }).id)).toEqual(['b', 'a']);
    await store.remove('b');
    expect((await store.list()).length).toBe(1);
  });
});
