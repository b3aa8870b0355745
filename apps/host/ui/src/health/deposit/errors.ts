// Errors of the deposit documents, with their French texts.

/** The INS result is not a qualified identity: there is no matricule to write. */
export class UnqualifiedInsIdentityError extends Error {
  override readonly name = 'UnqualifiedInsIdentityError';
  constructor() {
    super("Identité non qualifiée par l'INSi : le matricule INS et son OID ne sont pas transmis (INS/va1.53).");
  }
}

/** A document type code that is neither LOINC nor a known TRE_A05 code. */
export class InvalidLoincCodeError extends Error {
  override readonly name = 'InvalidLoincCodeError';
  constructor(code: string) {
    super(`Type de document refusé : "${code}" n'est ni un code LOINC ni un code ANS TRE_A05 connu de la table CI-SIS.`);
  }
}

/** The identity traits needed in the CDA header are missing. */
export class IncompleteInsTraitsError extends Error {
  override readonly name = 'IncompleteInsTraitsError';
  constructor() {
    super('Traits INS incomplets : nom de naissance et prénoms de naissance sont obligatoires dans l’en-tête CDA.');
  }
}

/** The producer identity has problems; the codes are listed. */
export class InvalidProducerIdentityError extends Error {
  override readonly name = 'InvalidProducerIdentityError';
  readonly problems: readonly string[];
  constructor(problems: readonly string[]) {
    super(`Identité du producteur inutilisable : ${problems.join(', ')}.`);
    this.problems = problems;
  }
}

/** A time that is not a valid date. */
export class InvalidCdaTimestampError extends Error {
  override readonly name = 'InvalidCdaTimestampError';
  constructor(value: string) {
    super(`Horodatage invalide pour un effectiveTime CDA R2 : "${value}".`);
  }
}

/** A version number that is not an integer of at least 1. */
export class InvalidCdaVersionNumberError extends Error {
  override readonly name = 'InvalidCdaVersionNumberError';
  constructor(value: unknown) {
    super(`versionNumber invalide : ${String(value)}.`);
  }
}

/**
 * A document unique id that is not an OID. It becomes the CDA id root and the name of the
 * attached file, so only digits and dots are accepted.
 */
export class InvalidDocumentUniqueIdError extends Error {
  override readonly name = 'InvalidDocumentUniqueIdError';
  constructor(value: string) {
    super(`Identifiant unique de document invalide : "${value}" n'est pas un OID.`);
  }
}

/** A plan that cannot be deposited by the MSSanté route. */
export class InvalidCrDepositRouteError extends Error {
  override readonly name = 'InvalidCrDepositRouteError';

  static queued(): InvalidCrDepositRouteError {
    return new InvalidCrDepositRouteError(
      "Impossible de déposer un plan encore en file de validation — résolvez-le d'abord (`cr-validation-queue`).",
    );
  }

  static otherRoute(route: string): InvalidCrDepositRouteError {
    return new InvalidCrDepositRouteError(`Ce plan est routé voie B (ruvasso), pas voie A (MSSanté) : route="${route}".`);
  }
}
