// Running a search over one account or the unified accounts: the accounts asked in parallel
// (failures ignored unless every account fails), the answers merged newest first and cut to
// 250, and each run numbered so that the answer of an older search is dropped.
import type { MessageSummary } from '../../agent/mail-types';
import { errorText } from '../../core/errors';
import type { SearchCriteria } from './criteria';

export const SEARCH_LIMIT = 250;

export type SearchAnswer =
  | { kind: 'results'; messages: (MessageSummary & { accountId: string })[] }
  | { kind: 'error'; error: string }
  | { kind: 'stale' };

export type SearchFn = (accountId: string, criteria: SearchCriteria, limit: number) => Promise<MessageSummary[]>;

const byDateDesc = (a: MessageSummary, b: MessageSummary): number => (Date.parse(b.date) || 0) - (Date.parse(a.date) || 0);

export interface SearchRunner {
  run(accountIds: readonly string[], criteria: SearchCriteria): Promise<SearchAnswer>;
  /** Makes any running search stale (a clear or a change of folder). */
  cancel(): void;
}

export function createSearchRunner(search: SearchFn): SearchRunner {
  let generation = 0;
  return {
    async run(accountIds, criteria) {
      const mine = ++generation;
      const results = await Promise.allSettled(accountIds.map(async (id) => (await search(id, criteria, SEARCH_LIMIT)).map((m) => ({ ...m, accountId: id }))));
      if (mine !== generation) return { kind: 'stale' };
      const answered = results.filter((r): r is PromiseFulfilledResult<(MessageSummary & { accountId: string })[]> => r.status === 'fulfilled');
      if (answered.length === 0) {
        const failure = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
        return { kind: 'error', error: failure ? errorText(failure.reason) : '' };
      }
      const messages = answered.flatMap((r) => r.value).sort(byDateDesc).slice(0, SEARCH_LIMIT);
      return { kind: 'results', messages };
    },
    cancel() {
      generation++;
    },
  };
}
