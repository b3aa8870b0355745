// Named errors of this layer, with the French messages that views may show.

export class ReentrantDispatchError extends Error {
  override readonly name = 'ReentrantDispatchError';
  constructor(message: string) {
    super(`Message « ${message} » refusé : un autre message est en cours de traitement.`);
  }
}

/** Turns anything thrown or rejected into a French message for the model. */
export function errorText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return 'Erreur inattendue.';
}
