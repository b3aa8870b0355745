// Named errors of the sign-in flow, with their French messages.

export class TarnekTokenExchangeError extends Error {
  override readonly name = 'TarnekTokenExchangeError';
  constructor(
    readonly status: number,
    readonly code?: string,
  ) {
    super(`L'échange de jeton avec Tarnek a échoué (statut ${status}${code ? `, erreur « ${code} »` : ''}).`);
  }
}

export class TarnekAuthStateMismatchError extends Error {
  override readonly name = 'TarnekAuthStateMismatchError';
  constructor() {
    super(
      "Retour Tarnek refusé : le paramètre `state` du callback ne correspond pas à la requête d'autorisation envoyée (protection anti-CSRF, RFC 6749 §10.12).",
    );
  }
}

export class TarnekIdTokenValidationError extends Error {
  override readonly name = 'TarnekIdTokenValidationError';
}

const EXCHANGE_TEXT = /L'échange de jeton avec Tarnek a échoué \(statut (\d{3})(?:, erreur « ([a-z_]{1,40}) »)?\)/;

/**
 * A refusal from the agent's sign-in methods: only its token-exchange text with the code
 * "invalid_grant" counts; anything else is not a refusal.
 */
export function agentRefusal(error: unknown): TarnekTokenExchangeError | null {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  const m = EXCHANGE_TEXT.exec(text);
  if (!m || m[2] !== 'invalid_grant') return null;
  return new TarnekTokenExchangeError(Number(m[1]), m[2]);
}
