// Establishing the patient identity of a received report: from the XDM packages of the message
// when they name one patient, else from the message's text; then the identity service.

import { base64DecodeLenient } from '../mail/format/index.js';
import type { IdentityTraits, InsResult } from './ins-result.js';
import type { InsiClient } from './insi-client.js';
import type { PatientIdentity } from './metadata.js';
import type { IntakeAttachment, IntakeMessage } from './report-document.js';
import { completeTraits, messageTraitText, traitsFromText } from './text-traits.js';
import { MAX_XDM_ATTACHMENT_BYTES, readXdmPackage } from './xdm.js';

/** One patient of the message's packages, with the files its documents embed. */
interface PackagePatient {
  readonly identity: PatientIdentity;
  readonly files: Uint8Array[];
}

function isZipAttachment(a: IntakeAttachment): boolean {
  return (a.filename !== null && a.filename.toLowerCase().endsWith('.zip')) || a.mimeType.toLowerCase().includes('zip');
}

function identityKey(p: PatientIdentity): string {
  return JSON.stringify([p.ins?.matricule ?? null, p.birthLastName ?? null, p.firstNames?.[0] ?? null, p.birthDate ?? null, p.sex ?? null]);
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * The patients named by the message's XDM packages and the number of packages that could not
 * be read. A package above the size limit counts as unread: it may name another patient.
 */
async function packagePatients(attachments: readonly IntakeAttachment[]): Promise<{ patients: PackagePatient[]; failed: number }> {
  const byKey = new Map<string, PackagePatient>();
  let failed = 0;
  for (const attachment of attachments.filter(isZipAttachment)) {
    try {
      if (attachment.size > MAX_XDM_ATTACHMENT_BYTES) throw new RangeError('paquet trop volumineux');
      const bytes = base64DecodeLenient(attachment.contentBase64);
      if (bytes.length > MAX_XDM_ATTACHMENT_BYTES) throw new RangeError('paquet trop volumineux');
      for (const doc of await readXdmPackage(bytes)) {
        const identity = doc.metadata.patientIdentity;
        if (identity === undefined) continue;
        const key = identityKey(identity);
        const patient = byKey.get(key) ?? { identity, files: [] };
        if (doc.body?.kind === 'document') patient.files.push(doc.body.bytes);
        byKey.set(key, patient);
      }
    } catch {
      failed += 1;
    }
  }
  return { patients: [...byKey.values()], failed };
}

/** The traits and the INS to check, or the reason they cannot be had. */
export type ReportIdentity =
  | { readonly kind: 'traits'; readonly traits: IdentityTraits; readonly ins?: { readonly matricule: string; readonly oid: string } }
  | { readonly kind: 'error'; readonly reason: string };

/** Where the identity of a report comes from. Never rejects. */
export async function reportIdentity(message: IntakeMessage, chosen: IntakeAttachment): Promise<ReportIdentity> {
  const { patients, failed } = await packagePatients(message.attachments);
  if (failed > 0) {
    return {
      kind: 'error',
      reason: `${failed} paquet(s) XDM joint(s) illisible(s) : un autre patient ne peut pas être exclu — à rattacher à la main.`,
    };
  }
  if (patients.length > 1) {
    return { kind: 'error', reason: `Le message porte des documents de ${patients.length} patients différents — à rattacher un par un.` };
  }
  const patient = patients[0];
  if (patient !== undefined) {
    const chosenBytes = base64DecodeLenient(chosen.contentBase64);
    if (!patient.files.some((f) => sameBytes(f, chosenBytes))) {
      return {
        kind: 'error',
        reason: `Le patient vient du paquet XDM, le compte rendu « ${chosen.filename ?? ''} » d'une autre pièce jointe sans lien établi — à rattacher à la main.`,
      };
    }
  }
  const found = patient?.identity ?? traitsFromText(messageTraitText(message));
  const traits = completeTraits(found);
  if (typeof traits === 'string') return { kind: 'error', reason: traits };
  const ins = patient?.identity.ins;
  return ins === undefined ? { kind: 'traits', traits } : { kind: 'traits', traits, ins: { matricule: ins.matricule, oid: ins.oid } };
}

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The identity service's answer about a report's patient; every failure is an error result. Never rejects. */
export async function establishReportIdentity(message: IntakeMessage, chosen: IntakeAttachment, client: InsiClient): Promise<InsResult> {
  const identity = await reportIdentity(message, chosen);
  if (identity.kind === 'error') return { status: 'error', reason: identity.reason };
  try {
    return identity.ins === undefined
      ? await client.searchIdentity(identity.traits)
      : await client.checkIdentity(identity.ins, identity.traits);
  } catch (error) {
    return { status: 'error', reason: failureText(error) };
  }
}
