// The national identity service (INSi) as the report intake sees it, and this system's client,
// which is not connected to the service.

import type { IdentityTraits, InsResult } from './ins-result.js';

/** Qualifies a patient identity: a search by traits, or the check of an INS received. */
export interface InsiClient {
  searchIdentity(traits: IdentityTraits): Promise<InsResult>;
  checkIdentity(ins: { readonly matricule: string; readonly oid: string }, traits: IdentityTraits): Promise<InsResult>;
}

const STILL_TO_PROVIDE =
  "via le téléservice INSi n'est pas encore branchée sur cette plateforme — l'interface est prête, il reste à fournir un InsiClient réel (adaptateur réseau + carte CPS/e-CPS côté coque).";

/** Raised by the client of this system, which has no connection to the service. */
export class InsiClientNotImplementedError extends Error {
  override readonly name = 'InsiClientNotImplementedError';

  static search(): InsiClientNotImplementedError {
    return new InsiClientNotImplementedError(`La recherche d'une INS par les traits ${STILL_TO_PROVIDE}`);
  }

  static check(): InsiClientNotImplementedError {
    return new InsiClientNotImplementedError(`La vérification d'une INS reçue (matricule + traits) ${STILL_TO_PROVIDE}`);
  }
}

/** This system's client: both operations fail with InsiClientNotImplementedError. */
export const notConnectedInsiClient: InsiClient = {
  searchIdentity: () => Promise.reject(InsiClientNotImplementedError.search()),
  checkIdentity: () => Promise.reject(InsiClientNotImplementedError.check()),
};
