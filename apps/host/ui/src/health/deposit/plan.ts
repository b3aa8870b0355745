// Deposit plans and their sending by the MSSanté route.

import { base64Encode, utf8Encode } from '../../mail/format/index.js';
import type { InsResult } from '../ins-result.js';
import { depositTitle } from './codes.js';
import { buildCda } from './cda-write.js';
import { InvalidCrDepositRouteError } from './errors.js';
import { checkUniqueId, type DepositProducer, type DocumentFields } from './fields.js';
import { buildXdsMetadata, type XdsMetadata } from './xds.js';

export type DepositRoute = 'mssante-voie-a' | 'ruvasso-api-voie-b';

/** A report ready to deposit for one patient record. */
export interface DepositPlan {
  readonly kind: 'deposit';
  readonly patientId: string;
  readonly route: DepositRoute;
  readonly document: XdsMetadata;
  readonly cdaXml: string;
  readonly producer?: DepositProducer;
  readonly reasons: string[];
}

/** A report that waits in the validation queue: not a deposit. */
export interface QueuedRouting {
  readonly kind: 'validation-queue';
  readonly reasons: string[];
}

export type RoutingResult = DepositPlan | QueuedRouting;

/** What the caller gives for the deposit mail. */
export interface DepositEnvelope {
  readonly accountId: string;
  readonly from: string;
  readonly to: string;
  readonly subject: string;
  readonly body: string;
  readonly messageId: string;
}

/** The secure mail that carries the CDA. */
export interface DepositMessage {
  readonly accountId: string;
  readonly from: string;
  readonly to: string[];
  readonly subject: string;
  readonly body: string;
  readonly messageId: string;
  readonly attachments: { filename: string; mimeType: string; contentBase64: string }[];
}

/** A mail sender provided by the caller. */
export interface DepositMailSender {
  send(message: DepositMessage): Promise<unknown>;
}

export type DepositStatus =
  | { readonly status: 'not-a-deposit' }
  | { readonly status: 'unsupported-route'; readonly route: string }
  | { readonly status: 'producer-missing' }
  | { readonly status: 'sent' }
  | { readonly status: 'send-failed'; readonly error: unknown };

/**
 * Builds a deposit plan: the deposit title of the code replaces the typed title, XDS metadata
 * and CDA come from the same fields. Throws the errors of buildXdsMetadata and buildCda.
 */
export function buildDepositPlan(
  ins: InsResult,
  fields: DocumentFields,
  secondRouteAvailable: boolean,
  patientId: string,
  reasons: readonly string[],
): DepositPlan {
  const titled: DocumentFields = { ...fields, title: depositTitle(fields.loincCode) ?? fields.title };
  const { producer: _producer, ...withoutProducer } = titled;
  const document = buildXdsMetadata(ins, withoutProducer);
  const cdaXml = buildCda(ins, titled);
  const plan: DepositPlan = {
    kind: 'deposit',
    patientId,
    route: secondRouteAvailable ? 'ruvasso-api-voie-b' : 'mssante-voie-a',
    document,
    cdaXml,
    reasons: [...reasons],
  };
  return fields.producer === undefined ? plan : { ...plan, producer: fields.producer };
}

/**
 * The MSSanté mail of a plan: the CDA as "<uniqueId>.xml". Throws InvalidCrDepositRouteError for
 * a queued result or another route.
 */
export function buildMssanteDepositMessage(plan: RoutingResult, envelope: DepositEnvelope): DepositMessage {
  if (plan.kind !== 'deposit') throw InvalidCrDepositRouteError.queued();
  if (plan.route !== 'mssante-voie-a') throw InvalidCrDepositRouteError.otherRoute(plan.route);
  return {
    accountId: envelope.accountId,
    from: envelope.from,
    to: [envelope.to],
    subject: envelope.subject,
    body: envelope.body,
    messageId: envelope.messageId,
    attachments: [
      {
        filename: `${checkUniqueId(plan.document.uniqueId)}.xml`,
        mimeType: 'text/xml',
        contentBase64: base64Encode(utf8Encode(plan.cdaXml)),
      },
    ],
  };
}

/** Deposits a plan through the sender. Never rejects: failures are statuses. */
export async function depositPlan(
  plan: RoutingResult,
  envelope: DepositEnvelope,
  sender: DepositMailSender,
): Promise<DepositStatus> {
  if (plan.kind !== 'deposit') return { status: 'not-a-deposit' };
  if (plan.route !== 'mssante-voie-a') return { status: 'unsupported-route', route: plan.route };
  if (plan.producer === undefined) return { status: 'producer-missing' };
  try {
    await sender.send(buildMssanteDepositMessage(plan, envelope));
    return { status: 'sent' };
  } catch (error) {
    return { status: 'send-failed', error };
  }
}
