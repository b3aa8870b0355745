// The sending server's size limit, per account: asked only for messages of at least 1 MiB, and
// kept for the page's life once known. A failure or a null answer counts as no limit and is asked
// again at the next check.

export const SIZE_LIMIT_FROM = 1024 * 1024;

export class SizeLimits {
  private readonly known = new Map<string, number>();

  constructor(private readonly ask: (accountId: string) => Promise<unknown>) {}

  /** The limit already known for the account, or null. */
  knownFor(accountId: string): number | null {
    return this.known.get(accountId) ?? null;
  }

  /** The account's limit for a message of `estimate` bytes, or null when none is known. */
  async limitFor(accountId: string, estimate: number): Promise<number | null> {
    const have = this.known.get(accountId);
    if (have !== undefined || estimate < SIZE_LIMIT_FROM) return have ?? null;
    try {
      const answer = await this.ask(accountId);
      if (typeof answer === 'number' && Number.isFinite(answer) && answer > 0) {
        this.known.set(accountId, answer);
        return answer;
      }
    } catch {
      // No limit this time; asked again at the next check.
    }
    return null;
  }
}
