// The health document metadata record, shared with the agent's message list.

/** The national health identifier of a patient. */
export interface InsIdentifier {
  readonly matricule: string;
  readonly oid: string;
  /** Only for an INS built on the NIR, when the control key applies. */
  readonly keyValid?: boolean;
}

/** The patient's identity traits as read from a CDA header. */
export interface PatientIdentity {
  readonly ins?: InsIdentifier;
  readonly birthLastName?: string;
  readonly firstNames?: string[];
  readonly birthDate?: string;
  readonly sex?: 'M' | 'F';
  readonly birthPlaceCode?: string;
}

/** What a CDA header says; absent fields are left out, never empty. */
export interface HealthDocumentMetadata {
  readonly title?: string;
  readonly type?: { readonly code?: string; readonly label?: string };
  readonly createdAt?: string;
  readonly serviceEventAt?: { readonly from?: string; readonly to?: string };
  readonly patient?: string;
  readonly patientIdentity?: PatientIdentity;
  readonly author?: { readonly name?: string; readonly organization?: string };
  readonly version?: string;
  readonly acts: string[];
}

/** The body of a CDA: an embedded file or readable text. */
export type HealthDocumentBody =
  | { readonly kind: 'document'; readonly mediaType: string; readonly bytes: Uint8Array }
  | { readonly kind: 'text'; readonly text: string };

/** A CDA document read from an XDM package. */
export interface HealthDocument {
  readonly path: string;
  readonly metadata: HealthDocumentMetadata;
  readonly body?: HealthDocumentBody;
}

/** INS built on the NIR (social-security number). */
export const INS_NIR_OID = '1.2.250.1.213.1.4.8';
/** INS built on a temporary number (NIA). */
export const INS_NIA_OID = '1.2.250.1.213.1.4.9';
