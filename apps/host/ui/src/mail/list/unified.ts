// Identifiers of the unified inbox: the account's identifier, percent-encoded, "|" and the agent's
// identifier of the message.

export const UNIFIED_ACCOUNT = '*unified*';

export class UnifiedIdError extends Error {
  override readonly name = 'UnifiedIdError';
  constructor(readonly id: string) {
    super(`Identifiant de message unifié invalide : « ${id} »`);
  }
}

export function unifiedId(accountId: string, messageId: string): string {
  return `${encodeURIComponent(accountId)}|${messageId}`;
}

/** Splits at the first "|"; throws UnifiedIdError for a missing or leading "|". */
export function splitUnifiedId(id: string): { accountId: string; messageId: string } {
  const at = id.indexOf('|');
  if (at <= 0) throw new UnifiedIdError(id);
  let accountId: string;
  try {
    accountId = decodeURIComponent(id.slice(0, at));
  } catch {
    throw new UnifiedIdError(id);
  }
  return { accountId, messageId: id.slice(at + 1) };
}
