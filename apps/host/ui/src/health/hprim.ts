// HPRIM laboratory reports received as text attachments: the typed records of the text, the
// patient as the laboratory identifies them, the observations and comments. Pure; never throws.
// Every pattern here is anchored and bounded, so reading stays linear in the text's length.

export interface TextSpan {
  readonly start: number;
  readonly end: number;
}

export interface HprimRecord {
  readonly type: string;
  /** The line split on "|" (the type is field 0). */
  readonly fields: readonly string[];
  /** The line without its end and trailing blanks. */
  readonly raw: string;
  readonly span: TextSpan;
}

export interface LabPatient {
  readonly usedName?: string;
  readonly birthName?: string;
  readonly firstName?: string;
  /** YYYY-MM-DD. */
  readonly birthDate?: string;
  /** The day does not exist in that month. */
  readonly birthDateImpossible?: boolean;
  readonly sex?: 'M' | 'F' | 'U';
  /** Fifteen characters, without the spaces and dots it was written with. */
  readonly claimedMatricule?: string;
  readonly recordRef?: string;
  readonly raw: string;
  readonly span: TextSpan;
}

export interface LabObservation {
  /** Only when it differs from the label. */
  readonly code?: string;
  readonly label: string;
  readonly value: string;
  readonly unit?: string;
  readonly referenceRange?: string;
  readonly abnormalFlag?: string;
  readonly raw: string;
  readonly span: TextSpan;
}

export interface LabComment {
  readonly label: 'Commentaire';
  readonly value: string;
  readonly raw: string;
  readonly span: TextSpan;
}

export interface LabReport {
  readonly sender?: string;
  /** YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS. */
  readonly sentAt?: string;
  readonly patient: LabPatient;
  readonly observations: readonly LabObservation[];
  readonly comments: readonly LabComment[];
  readonly records: readonly HprimRecord[];
}

const RECORD_TYPE = /^[ \t]*([A-Z][A-Z0-9]{0,3})\|/;

/** Strict UTF-8, else ISO-8859-1 (every byte one character). */
export function decodeHprimBytes(bytes: Uint8Array): string {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('latin1').decode(bytes);
  }
}

/** The typed lines of a text, cut at CR LF, CR or LF. */
export function hprimRecords(text: string): HprimRecord[] {
  const records: HprimRecord[] = [];
  const lines = /[^\r\n]*(?:\r\n|\r|\n|$)/g;
  let match: RegExpExecArray | null;
  while ((match = lines.exec(text)) !== null && match.index < text.length) {
    const whole = match[0];
    const line = whole.replace(/[\r\n]+$/, '');
    const raw = line.replace(/[ \t]+$/, '');
    const type = RECORD_TYPE.exec(raw)?.[1];
    if (type !== undefined) {
      records.push({ type, fields: raw.trimStart().split('|'), raw, span: { start: match.index, end: match.index + raw.length } });
    }
    if (whole === '') lines.lastIndex += 1;
  }
  return records;
}

/** A header or patient record and an observation record both seen. */
function recognised(records: readonly HprimRecord[]): boolean {
  let subject = false;
  let observation = false;
  for (const r of records) {
    if (r.type === 'H' || r.type === 'P') subject = true;
    if (r.type === 'OBX' || r.type === 'R') observation = true;
    if (subject && observation) return true;
  }
  return false;
}

const field = (fields: readonly string[], index: number): string | undefined => {
  const value = fields[index]?.trim();
  return value === undefined || value === '' ? undefined : value;
};

function validDate(year: number, month: number, day: number): boolean {
  return year >= 1880 && year <= 2100 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

function daysIn(year: number, month: number): number {
  if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

/** YYYYMMDD, optionally HHMM and SS: the date, or the date and time; null when not one. */
export function hprimDateTime(text: string): string | null {
  const m = /^(\d{4})(\d{2})(\d{2})(?:(\d{2})(\d{2})(\d{2})?)?$/.exec(text);
  if (m === null || !validDate(Number(m[1]), Number(m[2]), Number(m[3]))) return null;
  const date = `${m[1]}-${m[2]}-${m[3]}`;
  return m[4] === undefined ? date : `${date}T${m[4]}:${m[5]}:${m[6] ?? '00'}`;
}

const NAME = /^\p{L}[\p{L}\-'’ ]+$/u;

function isName(text: string | undefined): text is string {
  return text !== undefined && NAME.test(text);
}

function readPatient(record: HprimRecord): LabPatient {
  let claimedMatricule: string | undefined;
  let birthDate: string | undefined;
  let birthDateImpossible = false;
  let recordRef: string | undefined;
  let sex: 'M' | 'F' | 'U' | undefined;
  const names: { name: string; first?: string }[] = [];
  for (let i = 2; i < record.fields.length; i += 1) {
    const value = field(record.fields, i);
    if (value === undefined) continue;
    // Each rule in turn; one whose value is already taken lets the field fall through.
    const cleaned = value.replace(/[ .]/g, '').toUpperCase();
    if (claimedMatricule === undefined && /^\d{5}(?:\d{2}|2A|2B)\d{8}$/.test(cleaned)) {
      claimedMatricule = cleaned;
      continue;
    }
    const date = /^(\d{4})(\d{2})(\d{2})$/.exec(value);
    if (birthDate === undefined && date !== null && validDate(Number(date[1]), Number(date[2]), Number(date[3]))) {
      birthDate = `${date[1]}-${date[2]}-${date[3]}`;
      birthDateImpossible = Number(date[3]) > daysIn(Number(date[1]), Number(date[2]));
      continue;
    }
    if (recordRef === undefined && /^[A-Z]{1,4}-\d{2,8}$/.test(value)) {
      recordRef = value;
      continue;
    }
    const parts = value.split('^').map((p) => p.trim());
    if (isName(parts[0])) {
      names.push(isName(parts[1]) ? { name: parts[0], first: parts[1] } : { name: parts[0] });
      continue;
    }
    if (sex === undefined && /^[MFUIOX]$/i.test(value)) {
      const upper = value.toUpperCase();
      sex = upper === 'M' || upper === 'F' ? upper : 'U';
    }
  }
  const firstName = names[0]?.first ?? names[1]?.first;
  return {
    ...(names[0] ? { usedName: names[0].name } : {}),
    ...(names[1] ? { birthName: names[1].name } : {}),
    ...(firstName !== undefined ? { firstName } : {}),
    ...(birthDate !== undefined ? { birthDate, ...(birthDateImpossible ? { birthDateImpossible: true } : {}) } : {}),
    ...(sex !== undefined ? { sex } : {}),
    ...(claimedMatricule !== undefined ? { claimedMatricule } : {}),
    ...(recordRef !== undefined ? { recordRef } : {}),
    raw: record.raw,
    span: record.span,
  };
}

const OBSERVATION_FIELDS: Readonly<Record<string, readonly [code: number, value: number, unit: number, range: number, flag: number]>> = {
  OBX: [3, 5, 6, 7, 8],
  R: [2, 3, 4, 5, 6],
};

function readObservation(record: HprimRecord): LabObservation | null {
  const at = OBSERVATION_FIELDS[record.type];
  if (at === undefined) return null;
  const value = field(record.fields, at[1]);
  const codeField = field(record.fields, at[0]);
  if (value === undefined || codeField === undefined) return null;
  const [first, second] = codeField.split('^').map((c) => c.trim());
  const code = first === '' ? undefined : first;
  const label = second !== undefined && second !== '' ? second : code;
  if (label === undefined) return null;
  const unit = field(record.fields, at[2]);
  const referenceRange = field(record.fields, at[3]);
  const abnormalFlag = field(record.fields, at[4]);
  return {
    ...(code !== undefined && code !== label ? { code } : {}),
    label,
    value,
    ...(unit !== undefined ? { unit } : {}),
    ...(referenceRange !== undefined ? { referenceRange } : {}),
    ...(abnormalFlag !== undefined ? { abnormalFlag } : {}),
    raw: record.raw,
    span: record.span,
  };
}

function readHeader(record: HprimRecord | undefined): { sender?: string; sentAt?: string } {
  let sender: string | undefined;
  let sentAt: string | undefined;
  if (record === undefined) return {};
  for (let i = 2; i < record.fields.length; i += 1) {
    const value = field(record.fields, i);
    if (value === undefined) continue;
    const when = hprimDateTime(value);
    if (when !== null) sentAt = when;
    else if (sender === undefined) {
      const first = value.split('^')[0]!.trim();
      if (/\p{L}{3}/u.test(first)) sender = first;
    }
  }
  return { ...(sender !== undefined ? { sender } : {}), ...(sentAt !== undefined ? { sentAt } : {}) };
}

/** The report of an HPRIM text, or null when the text is none. */
export function readHprimText(text: string): LabReport | null {
  const records = hprimRecords(text);
  if (!recognised(records)) return null;
  const patients = records.filter((r) => r.type === 'P');
  if (patients.length !== 1) return null;
  const observations = records.map(readObservation).filter((o): o is LabObservation => o !== null);
  if (observations.length === 0) return null;
  const comments: LabComment[] = [];
  for (const r of records) {
    if (r.type !== 'C') continue;
    const value = r.fields.slice(2).map((f) => f.trim()).filter((f) => f !== '').join(' ');
    if (value !== '') comments.push({ label: 'Commentaire', value, raw: r.raw, span: r.span });
  }
  return {
    ...readHeader(records.find((r) => r.type === 'H')),
    patient: readPatient(patients[0]!),
    observations,
    comments,
    records,
  };
}

/** The report of an HPRIM attachment's bytes, or null. */
export function readHprim(bytes: Uint8Array): LabReport | null {
  return readHprimText(decodeHprimBytes(bytes));
}

/** An attachment worth reading as HPRIM: its name or plain-text type, 1 MiB at most. */
export const MAX_HPRIM_ATTACHMENT_BYTES = 1_048_576;

export function isHprimCandidate(filename: string | null, mediaType: string, size: number): boolean {
  const named = filename !== null && /\.(?:hpr|hprim|hpm|txt)$/i.test(filename);
  const plain = /^text\/plain\s*(?:;|$)/i.test(mediaType.trim());
  return (named || plain) && size <= MAX_HPRIM_ATTACHMENT_BYTES;
}
