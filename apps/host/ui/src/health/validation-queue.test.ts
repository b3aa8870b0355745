import { afterAll, describe, expect, it } from 'vitest';
import { startFakeAgent, type FakeAgent } from '../agent/fake-agent.testkit';
import type { DocumentFields } from './deposit/fields.js';
import type { IdentityTraits, InsResult } from './ins-result.js';
import type { PatientCandidate } from './patient-directory.js';
import {
  CrValidationCandidateNotFoundError,
  CrValidationQueueEntryAlreadyHandledError,
  CrValidationQueueEntryNotFoundError,
  CrValidationRequiresQualifiedInsError,
  createMemoryValidationQueue,
  type ValidationQueueStore,
} from './validation-queue.js';
import { CrValidationAgentMissingError, agentValidationQueue } from './validation-queue-agent.js';

const traits: IdentityTraits = { birthLastName: 'MARTIN', firstNames: ['Marie'], birthDate: '1985-05-12', sex: 'F' };
const qualified: InsResult = { status: 'qualified', matricule: '285057800608409', oid: '1.2.250.1.213.1.4.8', traits };
const failed: InsResult = { status: 'error', reason: 'panne' };
const candidates: PatientCandidate[] = [
  { patientId: 'p-exact', displayName: 'Marie Martin', traits },
  { patientId: 'p-partial', displayName: 'Marie Martin (1986)', traits: { ...traits, birthDate: '1986-05-12' } },
];
const document: DocumentFields = {
  loincCode: '11502-2',
  loincDisplayName: 'CR d’examens biologiques',
  title: 'Résultats',
  creationTime: '2026-12-19T08:00:00.000Z',
  mimeType: 'application/pdf',
  contentBase64: 'JVBERi0xLjQ=',
  uniqueId: '2.25.1234',
};
const input = (insResult: InsResult, doc: DocumentFields = document) => ({
  reasons: ['motif'],
  insResult,
  candidates,
  document: doc,
  ruvassoApiAvailable: false,
});

type Step = (store: ValidationQueueStore, id: string) => Promise<unknown>;
const resolve = (patientId: string): Step => (store, id) => store.resolve(id, patientId);
const reject = (reason: string): Step => (store, id) => store.reject(id, reason);
// Errors are told apart by their texts, the one thing that crosses the agent boundary.
const ERROR_TEXTS: readonly [RegExp, string][] = [
  [/^Entrée de file de validation introuvable/, 'CrValidationQueueEntryNotFoundError'],
  [/déjà résolue ou rejetée/, 'CrValidationQueueEntryAlreadyHandledError'],
  [/jamais été qualifié par l'INSi/, 'CrValidationRequiresQualifiedInsError'],
  [/absent des candidats proposés/, 'CrValidationCandidateNotFoundError'],
];
const errorOf = async (run: Promise<unknown>): Promise<string> => {
  try {
    await run;
    return 'ok';
  } catch (error) {
    const message = (error as Error).message;
    return ERROR_TEXTS.find(([text]) => text.test(message))?.[1] ?? message;
  }
};

/** One lifecycle table, for any store that behaves like the queue. */
function queueLifecycle(name: string, makeStore: () => ValidationQueueStore): void {
  describe(`the validation queue (${name})`, () => {
    it.each([
      ['a qualified entry resolved once, then again', qualified, [resolve('p-exact'), resolve('p-exact')], ['ok', 'CrValidationQueueEntryAlreadyHandledError'], false],
      ['a qualified entry resolved to a partial candidate', qualified, [resolve('p-partial')], ['ok'], false],
      ['a patient outside the candidates', qualified, [resolve('p-other'), reject('doublon')], ['CrValidationCandidateNotFoundError', 'ok'], false],
      ['an unqualified entry', failed, [resolve('p-exact'), reject('illisible'), reject('encore')], ['CrValidationRequiresQualifiedInsError', 'ok', 'CrValidationQueueEntryAlreadyHandledError'], false],
      ['a rejected entry then resolved', qualified, [reject('non'), resolve('p-exact')], ['ok', 'CrValidationQueueEntryAlreadyHandledError'], false],
      ['a failed resolve that leaves it pending', failed, [resolve('p-exact')], ['CrValidationRequiresQualifiedInsError'], true],
    ])('%s', async (_case, ins, steps, outcomes, stillPending) => {
      const store = makeStore();
      const entry = await store.enqueue(input(ins));
      const seen: string[] = [];
      for (const step of steps) seen.push(await errorOf(step(store, entry.id)));
      expect(seen).toEqual(outcomes);
      expect((await store.list()).map((e) => e.id)).toEqual(stillPending ? [entry.id] : []);
    });

    it('queues a new pending entry, matching candidates only for a qualified identity', async () => {
      const store = makeStore();
      const entry = await store.enqueue(input(qualified));
      expect(entry).toMatchObject({ reasons: ['motif'], insResult: qualified, document, ruvassoApiAvailable: false, status: 'pending' });
      expect(entry.id).toMatch(/^cr-validation_/);
      expect(Number.isNaN(Date.parse(entry.createdAt))).toBe(false);
      expect(entry.candidateMatches.map((m) => [m.candidate.patientId, m.confidence, m.matchedFields.length])).toEqual([
        ['p-exact', 'exact', 4],
        ['p-partial', 'partial', 3],
      ]);
      const other = await store.enqueue(input(failed));
      expect(other.candidateMatches.map((m) => [m.confidence, m.matchedFields])).toEqual([['none', []], ['none', []]]);
      expect((await store.list()).map((e) => e.id)).toEqual([entry.id, other.id]);
    });

    it('answers the plan of the chosen record with the reasons and the manual choice', async () => {
      const store = makeStore();
      const entry = await store.enqueue(input(qualified));
      const plan = await store.resolve(entry.id, 'p-partial');
      expect(plan).toMatchObject({ kind: 'deposit', patientId: 'p-partial', route: 'mssante-voie-a' });
      expect(plan.reasons).toEqual([
        'motif',
        'Résolu manuellement (file de validation) : dossier patient "p-partial" choisi parmi les candidats proposés (correspondance partial).',
      ]);
      expect(plan.cdaXml).toContain('285057800608409');
    });

    it('refuses unknown entries', async () => {
      const store = makeStore();
      await expect(store.resolve('cr-validation_x', 'p')).rejects.toThrow('Entrée de file de validation introuvable : "cr-validation_x".');
      await expect(store.reject('cr-validation_x', 'r')).rejects.toBeInstanceOf(Error);
    });
  });
}

queueLifecycle('in memory', () => createMemoryValidationQueue());

// The agent's store is reached through its four methods; here they answer from an in-memory
// queue, so the same table checks the forwarding (names, parameters, answers and errors).
queueLifecycle('through the agent methods', () => {
  const inner = createMemoryValidationQueue();
  const methods: Record<string, (p: Record<string, unknown>) => Promise<unknown>> = {
    crValidationList: () => inner.list(),
    crValidationEnqueue: (p) => inner.enqueue(p['input'] as Parameters<typeof inner.enqueue>[0]),
    crValidationResolve: (p) => inner.resolve(p['id'] as string, p['patientId'] as string),
    crValidationReject: (p) => inner.reject(p['id'] as string, p['reason'] as string).then(() => null),
  };
  return agentValidationQueue(() => (method, params) => methods[method]!(structuredClone(params)));
});

// The test agent's own store, over its JSON lines, as the shell carries them.
const agents: FakeAgent[] = [];
afterAll(async () => {
  await Promise.all(agents.map((a) => a.stop()));
});
queueLifecycle('the test agent', () => {
  const agent = startFakeAgent({ page: {} });
  agents.push(agent);
  return agentValidationQueue(() => agent.call);
});

describe('the queue through the agent', () => {
  it('fails every operation when the agent is gone', async () => {
    const store = agentValidationQueue(() => undefined);
    await expect(store.list()).rejects.toBeInstanceOf(CrValidationAgentMissingError);
    await expect(store.reject('a', 'b')).rejects.toThrow("File de validation indisponible : l'agent local ne répond pas.");
  });
});

describe('the queue in memory', () => {
  it('lists oldest first whatever the order of queuing, and hands out copies', async () => {
    const times = ['2026-12-19T10:00:00.000Z', '2026-12-19T09:00:00.000Z', '2026-12-19T11:00:00.000Z'];
    let ids = 0;
    let clock = 0;
    const store = createMemoryValidationQueue({ now: () => new Date(times[clock++]!), newId: () => `cr-validation_${ids++}` });
    for (let i = 0; i < 3; i++) await store.enqueue(input(failed));
    const listed = await store.list();
    expect(listed.map((e) => e.id)).toEqual(['cr-validation_1', 'cr-validation_0', 'cr-validation_2']);
    listed[0]!.reasons.push('modifié');
    expect((await store.list())[0]!.reasons).toEqual(['motif']);
  });

  it('keeps an entry pending when its plan cannot be built, and names its errors', async () => {
    const store = createMemoryValidationQueue();
    const entry = await store.enqueue(input(qualified, { ...document, uniqueId: 'cr-document_1' }));
    await expect(store.resolve(entry.id, 'p-exact')).rejects.toThrow('n\'est pas un OID');
    expect((await store.list()).map((e) => e.id)).toEqual([entry.id]);
    await store.reject(entry.id, 'identifiant');
    await expect(store.reject(entry.id, 'x')).rejects.toThrow(`Entrée de file de validation "${entry.id}" déjà résolue ou rejetée — ne peut pas être traitée deux fois.`);
    expect([
      new CrValidationQueueEntryNotFoundError('a'),
      new CrValidationQueueEntryAlreadyHandledError('a'),
      new CrValidationRequiresQualifiedInsError(),
      new CrValidationCandidateNotFoundError('p'),
    ].map((e) => [e.name, e.message.slice(0, 24)])).toEqual([
      ['CrValidationQueueEntryNotFoundError', 'Entrée de file de valida'],
      ['CrValidationQueueEntryAlreadyHandledError', 'Entrée de file de valida'],
      ['CrValidationRequiresQualifiedInsError', 'Impossible de résoudre c'],
      ['CrValidationCandidateNotFoundError', 'Dossier patient "p" abse'],
    ]);
  });
});
