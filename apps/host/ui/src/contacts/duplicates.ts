// Duplicate detection (shared address or same normalised name) and the merge of duplicates.
import { isValidEmail, normaliseName } from './model';
import type { ContactEmail, ContactPhone, ContactRecord, ContactSource } from './model';

export interface DuplicateGroup {
  /** Found by a shared address or name, or chosen by hand. */
  reason: 'email' | 'name' | 'manual';
  value: string;
  contacts: ContactRecord[];
}

export function findDuplicates(contacts: ContactRecord[]): DuplicateGroup[] {
  const parent = contacts.map((_c, i) => i);
  const find = (i: number): number => {
    while (parent[i] !== i) i = parent[i] = parent[parent[i] ?? i] ?? i;
    return i;
  };
  const viaEmail = new Map<number, string>();
  const union = (a: number, b: number, email: string | null) => {
    const ra = find(a);
    const rb = find(b);
    if (ra !== rb) parent[rb] = ra;
    const root = find(a);
    const carried = viaEmail.get(ra) ?? viaEmail.get(rb) ?? email;
    if (carried !== null) viaEmail.set(root, carried);
  };
  const byAddress = new Map<string, number>();
  const byName = new Map<string, number>();
  contacts.forEach((c, i) => {
    for (const e of c.emails) {
      const a = e.address.trim().toLowerCase();
      const seen = byAddress.get(a);
      if (seen === undefined) byAddress.set(a, i);
      else union(seen, i, a);
    }
  });
  contacts.forEach((c, i) => {
    if (isValidEmail(c.displayName)) return;
    const n = normaliseName(c.displayName);
    if (!n) return;
    const seen = byName.get(n);
    if (seen === undefined) byName.set(n, i);
    else union(seen, i, null);
  });
  const groups = new Map<number, ContactRecord[]>();
  contacts.forEach((c, i) => {
    const r = find(i);
    groups.set(r, [...(groups.get(r) ?? []), c]);
  });
  const out: DuplicateGroup[] = [];
  for (const [root, members] of groups) {
    if (members.length < 2) continue;
    const email = viaEmail.get(root);
    out.push(email !== undefined ? { reason: 'email', value: email, contacts: members } : { reason: 'name', value: members[0]?.displayName ?? '', contacts: members });
  }
  return out.sort((a, b) => (a.reason === b.reason ? 0 : a.reason === 'email' ? -1 : 1) || b.contacts.length - a.contacts.length);
}

function score(c: ContactRecord): number {
  return (c.carddavHref ? 100 : 0) + (c.source !== 'collected' ? 10 : 0) + c.emails.length + c.phones.length + (c.organization ? 1 : 0) + (c.notes ? 1 : 0);
}

export function primaryOf(contacts: ContactRecord[]): ContactRecord | undefined {
  let best: ContactRecord | undefined;
  for (const c of contacts) if (!best || score(c) > score(best)) best = c;
  return best;
}

export interface MergeConflict {
  field: 'displayName' | 'organization';
  kept: string;
  dropped: string;
}

export interface MergeResult {
  primary: ContactRecord;
  merged: ContactRecord;
  removed: ContactRecord[];
  conflicts: MergeConflict[];
}

export class MergeError extends Error {
  override name = 'MergeError';
}

export function mergeContacts(contacts: ContactRecord[]): MergeResult {
  const primary = primaryOf(contacts);
  if (!primary || contacts.length < 2) throw new MergeError('Une fusion demande au moins deux fiches.');
  const ordered = [primary, ...contacts.filter((c) => c !== primary)];
  const conflicts: MergeConflict[] = [];
  const pickCompared = (field: 'displayName' | 'organization', values: string[]) => {
    let kept: string | undefined;
    for (const v of values) {
      if (!v) continue;
      if (kept === undefined) kept = v;
      else if (normaliseName(v) !== normaliseName(kept)) conflicts.push({ field, kept, dropped: v });
    }
    return kept;
  };
  const names = ordered.map((c) => c.displayName).filter((n) => !isValidEmail(n));
  const displayName = pickCompared('displayName', names) ?? primary.displayName;
  const organization = pickCompared('organization', ordered.map((c) => c.organization ?? ''));
  const emails: ContactEmail[] = [];
  for (const c of ordered) {
    for (const e of c.emails) {
      const have = emails.find((x) => x.address.trim().toLowerCase() === e.address.trim().toLowerCase());
      if (!have) emails.push({ ...e });
      else if (!have.label && e.label) have.label = e.label;
    }
  }
  const phones: ContactPhone[] = [];
  const digits = (p: string) => p.replace(/[^\d+]/g, '');
  for (const c of ordered) for (const p of c.phones) if (!phones.some((x) => digits(x.number) === digits(p.number))) phones.push({ ...p });
  const named = ordered.find((c) => c.givenName || c.familyName);
  const first = <K extends keyof ContactRecord>(k: K) => ordered.map((c) => c[k]).find((v) => v !== undefined && v !== '');
  const source: ContactSource = primary.carddavHref ? 'carddav' : ordered.every((c) => c.source === 'collected') ? 'collected' : 'local';
  const merged: ContactRecord = { ...primary, displayName, emails, phones, source, groupIds: [...new Set(ordered.flatMap((c) => c.groupIds))] };
  for (const k of ['namePrefix', 'nameSuffix', 'nickname', 'department', 'jobTitle', 'website', 'postalAddress', 'photo', 'birthday'] as const) {
    const v = first(k);
    if (v !== undefined) (merged as unknown as Record<string, unknown>)[k] = v;
  }
  if (organization !== undefined) merged.organization = organization;
  if (named) {
    if (named.givenName) merged.givenName = named.givenName;
    else delete merged.givenName;
    if (named.familyName) merged.familyName = named.familyName;
    else delete merged.familyName;
  }
  const notes = ordered.map((c) => c.notes ?? '').filter(Boolean);
  if (notes.length) merged.notes = notes.join('\n\n');
  return { primary, merged, removed: ordered.slice(1), conflicts };
}
