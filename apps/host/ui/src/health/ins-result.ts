// The answer of the national identity service about a patient.

/** Identity traits of a patient. */
export interface IdentityTraits {
  readonly birthLastName: string;
  readonly firstNames: readonly string[];
  /** YYYY-MM-DD. */
  readonly birthDate: string;
  readonly sex: 'M' | 'F';
  readonly birthPlaceCode?: string;
}

/** What the identity service said: only a qualified identity carries an INS. */
export type InsResult =
  | { readonly status: 'qualified'; readonly matricule: string; readonly oid: string; readonly traits: IdentityTraits }
  | { readonly status: 'not-qualified'; readonly reason: string }
  | { readonly status: 'no-match' }
  | { readonly status: 'error'; readonly reason: string };
