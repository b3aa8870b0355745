// Health documents as the mail screen shows them: the rows of a document's card and the mark of
// a message list row. The metadata comes from the agent's summaries or from the page's own reading
// of an attachment; every field is optional and read defensively.

import type { Texts } from '../frame/texts-type';
import { INS_NIA_OID, type HealthDocumentMetadata } from './metadata.js';

export interface CardRow {
  readonly key: string;
  readonly label: string;
  readonly value: string;
}

const text = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);
const record = (v: unknown): Record<string, unknown> => (typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {});

/** The fields of one document this screen reads, each a non-empty text or absent. */
function fieldsOf(metadata: unknown) {
  const m = record(metadata);
  const type = record(m['type']);
  const event = record(m['serviceEventAt']);
  const author = record(m['author']);
  const ins = record(record(m['patientIdentity'])['ins']);
  return {
    title: text(m['title']),
    typeCode: text(type['code']),
    typeLabel: text(type['label']),
    createdAt: text(m['createdAt']),
    eventFrom: text(event['from']),
    eventTo: text(event['to']),
    patient: text(m['patient']),
    matricule: text(ins['matricule']),
    insOid: text(ins['oid']),
    authorName: text(author['name']),
    authorOrganization: text(author['organization']),
    version: text(m['version']),
    acts: Array.isArray(m['acts']) ? m['acts'].filter((a): a is string => typeof a === 'string' && a !== '') : [],
  };
}

/** True when the document's INS control key is known to be wrong. */
export function insKeyInvalid(metadata: unknown): boolean {
  return record(record(record(metadata)['patientIdentity'])['ins'])['keyValid'] === false;
}

/** The rows of a document's card, in order, each only when it has a value. */
export function healthCardRows(texts: Texts, metadata: HealthDocumentMetadata | unknown): CardRow[] {
  const f = fieldsOf(metadata);
  const rows: CardRow[] = [];
  const add = (key: string, value: string | undefined): void => {
    if (value !== undefined && value !== '') rows.push({ key, label: texts.t(`readingPane.health.${key}`), value });
  };
  add('title', f.title);
  add('type', f.typeLabel !== undefined ? (f.typeCode !== undefined ? `${f.typeLabel} (${f.typeCode})` : f.typeLabel) : f.typeCode);
  add('createdAt', f.createdAt);
  add('serviceEvent', f.eventFrom !== undefined && f.eventTo !== undefined && f.eventFrom !== f.eventTo ? `${f.eventFrom} → ${f.eventTo}` : f.eventFrom ?? f.eventTo);
  add('patient', f.patient);
  if (f.matricule !== undefined) add(f.insOid === INS_NIA_OID ? 'insNia' : 'insNir', f.matricule);
  add('author', [f.authorName, f.authorOrganization].filter((p) => p !== undefined).join(' — '));
  add('version', f.version);
  add('acts', f.acts.join(', '));
  return rows;
}

export interface HealthRowMark {
  readonly text: string;
  readonly tooltip: string;
  /** The accessible name. */
  readonly label: string;
}

/** The mark of a list row that carries health documents, or null for none. */
export function healthRowMark(texts: Texts, documents: readonly unknown[] | undefined): HealthRowMark | null {
  if (documents === undefined || documents.length === 0) return null;
  const first = fieldsOf(documents[0]);
  const visible = [first.title ?? first.typeLabel ?? first.typeCode, first.patient, first.createdAt?.slice(0, 10)]
    .filter((p): p is string => p !== undefined)
    .join(' · ');
  const more = documents.length > 1 ? ` +${documents.length - 1}` : '';
  const heading = texts.t('readingPane.health.heading');
  const cards = documents.map((d) => healthCardRows(texts, d).map((r) => `${r.label} : ${r.value}`).join(' ; ')).join(' | ');
  const shown = `${visible}${more}`;
  return { text: shown, tooltip: `${heading} — ${cards}`, label: `${heading} : ${shown}` };
}
