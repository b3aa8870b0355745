// Drafts, templates and scheduled tasks kept by the agent. Attachments cross the boundary as
// {filename, mimeType, dataBase64} and are bytes again on reading: a draft's `fields.attachments`
// and a send task's `payload.message.attachments`.
import { decodeBase64, encodeBase64Chunked } from '../base64';
import type { AgentCall } from '../call';
import type { OutgoingAttachment } from '../mail-types';

type Rec = Record<string, unknown>;

function isRecord(v: unknown): v is Rec {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

export interface WireAttachment {
  filename: string;
  mimeType: string;
  dataBase64: string;
}

/** Encodes attachments for the agent, chunk by chunk so a large file does not freeze the page. */
export async function attachmentsToWire(list: readonly OutgoingAttachment[]): Promise<WireAttachment[]> {
  const out: WireAttachment[] = [];
  for (const a of list) out.push({ filename: a.filename, mimeType: a.mimeType, dataBase64: await encodeBase64Chunked(a.data) });
  return out;
}

/** Attachments from the agent as bytes; entries without a file name are dropped. */
export function attachmentsFromWire(value: unknown): OutgoingAttachment[] {
  if (!Array.isArray(value)) return [];
  const out: OutgoingAttachment[] = [];
  for (const a of value) {
    if (!isRecord(a) || typeof a['filename'] !== 'string') continue;
    out.push({
      filename: a['filename'],
      mimeType: typeof a['mimeType'] === 'string' ? a['mimeType'] : 'application/octet-stream',
      data: decodeBase64(typeof a['dataBase64'] === 'string' ? a['dataBase64'] : ''),
    });
  }
  return out;
}

// Changes `holder[member].attachments` with `convert`, leaving everything else as it is.
async function withAttachments(holder: unknown, member: string, convert: (list: unknown) => unknown): Promise<unknown> {
  if (!isRecord(holder) || !isRecord(holder[member]) || !Array.isArray(holder[member]['attachments'])) return holder;
  const inner = holder[member];
  return { ...holder, [member]: { ...inner, attachments: await convert(inner['attachments']) } };
}

const toWire = (list: unknown) => attachmentsToWire(list as OutgoingAttachment[]);
const fromWire = (list: unknown) => attachmentsFromWire(list);

async function listOf(answer: unknown, read: (item: unknown) => Promise<unknown>): Promise<unknown[]> {
  return Array.isArray(answer) ? Promise.all(answer.map(read)) : [];
}

/** Records kept by the agent under their `id`: listed, saved whole, removed. */
export interface RecordStore {
  list(): Promise<unknown[]>;
  save(record: unknown): Promise<void>;
  remove(id: string): Promise<void>;
}

export type DraftStore = RecordStore;
export type TemplateStore = RecordStore;

export interface ScheduledTaskStore {
  schedule(task: unknown): Promise<void>;
  list(): Promise<unknown[]>;
  /** The task, or null when the agent has none. */
  get(id: string): Promise<unknown>;
  cancel(id: string): Promise<void>;
}

export function agentDraftStore(call: AgentCall): DraftStore {
  return {
    list: async () => listOf(await call('draftList', {}), (d) => withAttachments(d, 'fields', fromWire)),
    save: async (draft) => void (await call('draftSave', { draft: await withAttachments(draft, 'fields', toWire) })),
    remove: async (id) => void (await call('draftRemove', { id })),
  };
}

/** Drafts in page memory (no agent), listed newest `updatedAt` first. */
export function inPageDraftStore(): DraftStore {
  const drafts = new Map<string, unknown>();
  const updatedAt = (d: unknown) => (isRecord(d) && typeof d['updatedAt'] === 'string' ? d['updatedAt'] : '');
  return {
    list: async () => [...drafts.values()].sort((a, b) => (updatedAt(a) < updatedAt(b) ? 1 : updatedAt(a) > updatedAt(b) ? -1 : 0)),
    save: async (draft) => {
      if (isRecord(draft) && typeof draft['id'] === 'string') drafts.set(draft['id'], draft);
    },
    remove: async (id) => void drafts.delete(id),
  };
}

/** Templates exist only with an agent. */
export function agentTemplateStore(call: AgentCall): TemplateStore {
  return {
    list: async () => {
      const answer = await call('templateList', {});
      return Array.isArray(answer) ? answer : [];
    },
    save: async (template) => void (await call('templateSave', { template })),
    remove: async (id) => void (await call('templateRemove', { id })),
  };
}

// A send task carries its message's attachments in `payload.message`.
async function taskAttachments(task: unknown, convert: (list: unknown) => unknown): Promise<unknown> {
  if (!isRecord(task) || !isRecord(task['payload']) || task['payload']['kind'] !== 'send') return task;
  return { ...task, payload: await withAttachments(task['payload'], 'message', convert) };
}

export function agentScheduledTaskStore(call: AgentCall): ScheduledTaskStore {
  return {
    schedule: async (task) => void (await call('productivitySchedule', { task: await taskAttachments(task, toWire) })),
    list: async () => listOf(await call('productivityList', {}), (t) => taskAttachments(t, fromWire)),
    get: async (id) => {
      const answer = await call('productivityGet', { id });
      return answer === null || answer === undefined ? null : taskAttachments(answer, fromWire);
    },
    cancel: async (id) => void (await call('productivityCancel', { id })),
  };
}
