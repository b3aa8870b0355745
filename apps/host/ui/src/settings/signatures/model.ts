// The signatures screen's writes: shared signatures (one copy in every account that uses it, ids
// numbered over all accounts), own signatures with their default flags, and their deletion. Each
// answers the identity patches of the accounts that change, and only those. Pure.
import { keptSignatureHtml, MAIN, NONE, storedEntries, type SignatureEntry } from '../../compose/signatures/model';
import type { AccountEntry } from '../accounts';

type Identity = Readonly<Record<string, unknown>>;
/** An identity patch as the settings service merges it: undefined removes a member. */
export type IdentityPatch = Record<string, unknown>;
export type FieldReader = (name: string) => string | boolean | undefined;

export const SHARED = 'shared-';
const NAME_LENGTH = 40;

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The number of a shared id ("shared-7" → 7; no number counts as 0). */
const sharedNumber = (id: string): number => {
  const n = Number.parseInt(id.slice(SHARED.length), 10);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

/** One more than the highest shared number among all accounts. */
export function nextSharedId(accounts: readonly AccountEntry[]): string {
  let max = 0;
  for (const a of accounts) for (const e of storedEntries(a.identity)) if (e.id.startsWith(SHARED)) max = Math.max(max, sharedNumber(e.id));
  return `${SHARED}${max + 1}`;
}

export interface SharedSignature {
  entry: SignatureEntry;
  accounts: string[];
}

/** The shared signatures over all accounts (the first copy met stands for all), in id order. */
export function sharedSignatures(accounts: readonly AccountEntry[]): SharedSignature[] {
  const byId = new Map<string, SharedSignature>();
  for (const a of accounts) {
    for (const e of storedEntries(a.identity)) {
      if (!e.id.startsWith(SHARED)) continue;
      const known = byId.get(e.id);
      if (known) known.accounts.push(a.account.id);
      else byId.set(e.id, { entry: e, accounts: [a.account.id] });
    }
  }
  return [...byId.values()].sort((a, b) => sharedNumber(a.entry.id) - sharedNumber(b.entry.id));
}

interface Written {
  text: string;
  html?: string;
}

// The text and HTML of the form's editor: the text without trailing blanks, the HTML kept only
// when it holds more than line breaks and paragraphs. Null when there is nothing.
function written(field: FieldReader): Written | null {
  const text = str(field('signature')).trimEnd();
  const html = keptSignatureHtml(str(field('signatureHtml')));
  if (text.trim() === '' && !html) return null;
  return html ? { text, html } : { text };
}

const entryOf = (id: string, name: string, w: Written): SignatureEntry => (w.html ? { id, name, text: w.text, html: w.html } : { id, name, text: w.text });

// An identity's entries without `id`, and its defaults no longer pointing to it.
function withoutEntry(identity: Identity, id: string): IdentityPatch {
  const left = storedEntries(identity).filter((e) => e.id !== id);
  const patch: IdentityPatch = { signatures: left.length ? left : undefined };
  if (identity['newMessageSignature'] === id) patch['newMessageSignature'] = undefined;
  if (identity['replySignature'] === id) patch['replySignature'] = undefined;
  return patch;
}

const changes = (identity: Identity, patch: IdentityPatch): boolean => Object.entries(patch).some(([k, v]) => JSON.stringify(identity[k]) !== JSON.stringify(v));

/**
 * Saving a shared signature: its id (the given one when shared, else the next), text, HTML and
 * name; added to or replaced in every checked account, removed from the others that hold it.
 * Answers the patches by account id, or null when there is nothing to save.
 */
export function saveShared(accounts: readonly AccountEntry[], givenId: string, field: FieldReader): { id: string; patches: Map<string, IdentityPatch> } | null {
  const w = written(field);
  if (!w) return null;
  const name = str(field('name')).trim() || w.text.trim().split('\n')[0]!.trim().slice(0, NAME_LENGTH);
  if (name === '') return null;
  const id = givenId.startsWith(SHARED) ? givenId : nextSharedId(accounts);
  const entry = entryOf(id, name, w);
  const patches = new Map<string, IdentityPatch>();
  for (const a of accounts) {
    const entries = storedEntries(a.identity);
    const holds = entries.some((e) => e.id === id);
    let patch: IdentityPatch | null = null;
    if (field(`account.${a.account.id}`) === true) {
      patch = { signatures: holds ? entries.map((e) => (e.id === id ? entry : e)) : [...entries, entry] };
    } else if (holds) patch = withoutEntry(a.identity, id);
    if (patch && changes(a.identity, patch)) patches.set(a.account.id, patch);
  }
  return { id, patches };
}

/** Removing a shared signature from every account that holds it. */
export function deleteShared(accounts: readonly AccountEntry[], id: string): Map<string, IdentityPatch> {
  const patches = new Map<string, IdentityPatch>();
  for (const a of accounts) if (storedEntries(a.identity).some((e) => e.id === id)) patches.set(a.account.id, withoutEntry(a.identity, id));
  return patches;
}

/** The stored default of a mode, "main" standing for absent. */
const storedDefault = (identity: Identity, key: string): string => str(identity[key]) || MAIN;

/**
 * Saving an own signature ("main" or an existing own entry) and its default flags; null when the
 * signature does not exist or nothing was written.
 */
export function saveOwn(identity: Identity, id: string, field: FieldReader): IdentityPatch | null {
  const entries = storedEntries(identity);
  const own = entries.find((e) => e.id === id && !e.id.startsWith(SHARED));
  if (id !== MAIN && !own) return null;
  const w = written(field);
  if (!w) return null;
  const patch: IdentityPatch =
    id === MAIN
      ? { signature: w.text, signatureHtml: w.html }
      : { signatures: entries.map((e) => (e.id === id ? entryOf(id, str(field('name')).trim() || own!.name, w) : e)) };
  for (const [box, key] of [['defaultNew', 'newMessageSignature'], ['defaultReply', 'replySignature']] as const) {
    if (field(box) === true) patch[key] = id === MAIN ? undefined : id;
    else if (storedDefault(identity, key) === id) patch[key] = NONE;
  }
  return patch;
}

/** Deleting an own signature: "main" is emptied, another entry removed with its defaults. */
export function deleteOwn(identity: Identity, id: string): IdentityPatch | null {
  if (id === MAIN) return { signature: '', signatureHtml: undefined };
  if (!storedEntries(identity).some((e) => e.id === id && !e.id.startsWith(SHARED))) return null;
  return withoutEntry(identity, id);
}

/** The identity selects of the account detail: "none" or an entry id kept, anything else absent. */
export function identityDefaults(identity: Identity, field: FieldReader): IdentityPatch {
  const ids = new Set(storedEntries(identity).map((e) => e.id));
  const patch: IdentityPatch = {};
  for (const key of ['newMessageSignature', 'replySignature']) {
    const v = field(key);
    if (typeof v === 'string') patch[key] = v === NONE || ids.has(v) ? v : undefined;
  }
  return patch;
}
