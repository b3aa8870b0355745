// The records of a health professional card (CPS): one TLV template each, holding TLV fields.
// Pure decoding of the byte strings that the shell's card command answers.

/** Bad card data: every failure of reading a record. */
export class CpsDataError extends Error {
  override readonly name = 'CpsDataError';
}

/** The card holder (template 0xE4). */
export interface CpsHolder {
  readonly civility?: number;
  readonly birthName: string;
  readonly marriedName?: string;
  readonly givenNames: readonly string[];
  readonly usualGivenName: string;
}

/** The professional (template 0xED). */
export interface CpsProfessional {
  readonly cardType: number;
  readonly idNatPs: string;
  readonly professionCode?: number;
  readonly traineeProfessionCode?: number;
  readonly practisingName: string;
  readonly specialty?: string;
}

/** One practice situation (template 0xEE). */
export interface CpsActivity {
  readonly practiceMode: number;
  readonly status: number;
  readonly situationNumber: number;
  readonly organizationName?: string;
  readonly organizationId?: string;
  readonly sectorCode?: string;
}

/** The card's three kinds of record, decoded. */
export interface CpsCard {
  readonly holder: CpsHolder;
  readonly professional: CpsProfessional;
  readonly activities: readonly CpsActivity[];
}

/** What the card command answers: byte values per record. */
export interface CpsCardRaw {
  readonly holder: readonly number[];
  readonly professional: readonly number[];
  readonly activities: readonly (readonly number[])[];
}

interface Tlv {
  readonly tag: number;
  readonly value: Uint8Array;
  readonly end: number;
}

function readTlv(bytes: Uint8Array, at: number): Tlv {
  if (at + 2 > bytes.length) throw new CpsDataError('TLV tronqué');
  const tag = bytes[at]!;
  const first = bytes[at + 1]!;
  let length: number;
  let start: number;
  if (first < 0x80) {
    length = first;
    start = at + 2;
  } else if (first === 0x81) {
    if (at + 3 > bytes.length) throw new CpsDataError('TLV tronqué');
    length = bytes[at + 2]!;
    start = at + 3;
  } else if (first === 0x82) {
    if (at + 4 > bytes.length) throw new CpsDataError('TLV tronqué');
    length = (bytes[at + 2]! << 8) | bytes[at + 3]!;
    start = at + 4;
  } else {
    throw new CpsDataError('longueur TLV non prise en charge');
  }
  const end = start + length;
  if (end > bytes.length) throw new CpsDataError('TLV tronqué');
  return { tag, value: bytes.subarray(start, end), end };
}

function hex(tag: number): string {
  return tag.toString(16).padStart(2, '0');
}

/** The fields of a record's template by tag; a repeated tag keeps its last value. */
function templateFields(bytes: Uint8Array, template: number): Map<number, Uint8Array> {
  const outer = readTlv(bytes, 0);
  if (outer.tag !== template) throw new CpsDataError(`gabarit ${hex(outer.tag)} au lieu de ${hex(template)}`);
  const fields = new Map<number, Uint8Array>();
  for (let at = 0; at < outer.value.length; ) {
    const field = readTlv(outer.value, at);
    fields.set(field.tag, field.value);
    at = field.end;
  }
  return fields;
}

/** ISO-8859-1 text, trailing NULs and spaces removed, trimmed; undefined when empty. */
function cardText(value: Uint8Array | undefined): string | undefined {
  if (value === undefined) return undefined;
  // TextDecoder's "latin1" is windows-1252; a direct mapping of each byte is true ISO-8859-1.
  let text = '';
  for (const byte of value) text += String.fromCharCode(byte);
  const trimmed = text.replace(/[\0 ]+$/, '').trim();
  return trimmed === '' ? undefined : trimmed;
}

function cardByte(value: Uint8Array | undefined): number | undefined {
  return value === undefined || value.length === 0 ? undefined : value[0];
}

function required<T>(value: T | undefined, name: string): T {
  if (value === undefined) throw new CpsDataError(`champ obligatoire absent : ${name}`);
  return value;
}

/** The record with the optional fields that have a value; absent ones are left out. */
function withOptional<T>(record: Partial<T>, optional: Partial<T>): T {
  const out: Record<string, unknown> = { ...(record as Record<string, unknown>) };
  for (const [key, value] of Object.entries(optional)) if (value !== undefined) out[key] = value;
  return out as T;
}

/** The holder record; throws CpsDataError. */
export function readCpsHolder(bytes: Uint8Array): CpsHolder {
  const f = templateFields(bytes, 0xe4);
  const given = f.get(0x83);
  const givenNames: string[] = [];
  if (given !== undefined) {
    let from = 0;
    for (let i = 0; i <= given.length; i++) {
      if (i === given.length || given[i] === 0xff) {
        const name = cardText(given.subarray(from, i));
        if (name !== undefined) givenNames.push(name);
        from = i + 1;
      }
    }
  }
  return withOptional<CpsHolder>(
    {
      birthName: required(cardText(f.get(0x81)), 'Nom_patronym'),
      givenNames,
      usualGivenName: required(cardText(f.get(0x84)), 'Prénom_Usuel'),
    },
    { civility: cardByte(f.get(0x80)), marriedName: cardText(f.get(0x82)) },
  );
}

/** The professional record; throws CpsDataError. */
export function readCpsProfessional(bytes: Uint8Array): CpsProfessional {
  const f = templateFields(bytes, 0xed);
  return withOptional<CpsProfessional>(
    {
      cardType: required(cardByte(f.get(0x80)), 'Type_Carte_PS'),
      idNatPs: required(cardText(f.get(0x81)), 'Id_Nat_PS'),
      practisingName: required(cardText(f.get(0x84)), 'Nom_Exerc'),
    },
    {
      professionCode: cardByte(f.get(0x82)),
      traineeProfessionCode: cardByte(f.get(0x83)),
      specialty: cardText(f.get(0x85)),
    },
  );
}

/** One activity record; throws CpsDataError. */
export function readCpsActivity(bytes: Uint8Array): CpsActivity {
  const f = templateFields(bytes, 0xee);
  return withOptional<CpsActivity>(
    {
      practiceMode: required(cardByte(f.get(0x80)), 'Mode_Exerc'),
      status: required(cardByte(f.get(0x81)), 'Statut_Exerc'),
      situationNumber: required(cardByte(f.get(0x83)), 'No_Log_Sit'),
    },
    {
      organizationName: cardText(f.get(0x84)),
      organizationId: cardText(f.get(0x85)),
      sectorCode: cardText(f.get(0x86)),
    },
  );
}

function rawBytes(value: unknown): Uint8Array {
  if (!Array.isArray(value) || !value.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)) {
    throw new CpsDataError('octets de carte illisibles');
  }
  return Uint8Array.from(value as number[]);
}

/** Decodes the card command's answer; throws CpsDataError for anything malformed. */
export function readCpsCard(raw: unknown): CpsCard {
  const r = (typeof raw === 'object' && raw !== null ? raw : {}) as Partial<Record<keyof CpsCardRaw, unknown>>;
  const activities = r.activities ?? [];
  if (!Array.isArray(activities)) throw new CpsDataError('octets de carte illisibles');
  return {
    holder: readCpsHolder(rawBytes(r.holder)),
    professional: readCpsProfessional(rawBytes(r.professional)),
    activities: activities.map((a) => readCpsActivity(rawBytes(a))),
  };
}

/** The card command's error codes the page tells apart. */
export const CPS_ERROR_CODES = ['cryptolib-absente', 'carte-absente', 'code-faux', 'carte-bloquee', 'lecture-impossible'] as const;
export type CpsErrorCode = (typeof CPS_ERROR_CODES)[number];

/** The code of a failed read: the command's own code, else "lecture-impossible" (bad data included). */
export function cpsErrorCode(error: unknown): CpsErrorCode {
  const text = typeof error === 'string' ? error : error instanceof Error && !(error instanceof CpsDataError) ? error.message : '';
  return (CPS_ERROR_CODES as readonly string[]).includes(text) ? (text as CpsErrorCode) : 'lecture-impossible';
}
