// The personal lists that shape the list (VIP senders, pinned messages, muted conversations,
// sender categories, screener decisions) and their edits with the refusals the user reads.
// Edits answer a new value; storing it is the caller's.
import { isTriageCategory, type TriageCategory } from '../../assistant/triage';
import { isValidAddress } from '../format/addresses';
import { normalizeAddress } from './address';

export const VIP_LIMIT = 500;
export const PIN_LIMIT = 200;
export const MUTED_KEEP = 5000;
export const SCREENER_LIMIT = 5000;

export const SCREENER_DESTINATIONS = ['imbox', 'feed', 'paperTrail', 'blocked'] as const;
export type ScreenerDestination = (typeof SCREENER_DESTINATIONS)[number];


export type EditResult<T> = { ok: true; value: T } | { ok: false; error: string };
const refuse = <T>(error: string): EditResult<T> => ({ ok: false, error });

const VIP_FORM = /^[^\s<>@]+@[^\s<>@]+$/;
const MESSAGE_ID = /^<[^\s<>\u0000-\u001f\u007f]+>$/;

export function isPinnableMessageId(value: unknown): value is string {
  return typeof value === 'string' && MESSAGE_ID.test(value);
}

/** VIP addresses as read: normalised, with a local part and a domain, unique, at most 500. */
export function readVipSenders(raw: unknown): string[] {
  if (!Array.isArray(raw)) return [];
  const out = new Set<string>();
  for (const v of raw) {
    if (typeof v !== 'string') continue;
    const a = normalizeAddress(v);
    if (VIP_FORM.test(a)) out.add(a);
    if (out.size >= VIP_LIMIT) break;
  }
  return [...out];
}

/** Pinned Message-IDs as read: in angle brackets without blanks, unique, at most 200. */
export function readPinnedMessages(raw: unknown): string[] {
  if (!Array.isArray(raw)) return [];
  return [...new Set(raw.filter(isPinnableMessageId))].slice(0, PIN_LIMIT);
}

export function readMuted(raw: unknown): string[] {
  return Array.isArray(raw) ? raw.filter((v): v is string => typeof v === 'string' && v !== '').slice(-MUTED_KEEP) : [];
}

/** Sender categories as read: normalised addresses to one of the six categories. */
export function readSenderCategories(raw: unknown): Record<string, TriageCategory> {
  const out: Record<string, TriageCategory> = {};
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return out;
  for (const [k, v] of Object.entries(raw as Record<string, unknown>)) {
    const a = normalizeAddress(k);
    if (a && isTriageCategory(v)) out[a] = v;
  }
  return out;
}

export function isScreenerDestination(v: unknown): v is ScreenerDestination {
  return typeof v === 'string' && (SCREENER_DESTINATIONS as readonly string[]).includes(v);
}

export function readScreenerDecisions(raw: unknown): Record<string, ScreenerDestination> {
  const out: Record<string, ScreenerDestination> = {};
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return out;
  let count = 0;
  for (const [k, v] of Object.entries(raw as Record<string, unknown>)) {
    const a = normalizeAddress(k);
    if (!a || !isScreenerDestination(v) || (!(a in out) && count >= SCREENER_LIMIT)) continue;
    if (!(a in out)) count++;
    out[a] = v;
  }
  return out;
}

/** Turns VIP on or off for the sender. */
export function toggleVip(list: readonly string[], address: string, on: boolean): EditResult<string[]> {
  const a = normalizeAddress(address);
  if (!VIP_FORM.test(a) || !isValidAddress(a)) return refuse('Expéditeur sans adresse : aucun VIP à mémoriser.');
  const rest = list.filter((x) => x !== a);
  if (!on) return { ok: true, value: rest };
  if (rest.length !== list.length) return { ok: true, value: [...list] };
  if (list.length >= VIP_LIMIT) return refuse(`Liste des VIP pleine (${VIP_LIMIT}).`);
  return { ok: true, value: [...list, a] };
}

/**
 * Pins the first valid Message-ID among `ids` (those of the open message, and of its conversation
 * when conversations are on); unpinning removes all of them.
 */
export function setPinned(list: readonly string[], ids: readonly (string | undefined)[], on: boolean): EditResult<string[]> {
  const valid = ids.filter(isPinnableMessageId);
  if (valid.length === 0) return refuse('Message sans Message-ID : rien à épingler.');
  if (!on) {
    const gone = new Set(valid);
    return { ok: true, value: list.filter((x) => !gone.has(x)) };
  }
  if (valid.some((id) => list.includes(id))) return { ok: true, value: [...list] };
  if (list.length >= PIN_LIMIT) return refuse(`Liste des messages épinglés pleine (${PIN_LIMIT}).`);
  return { ok: true, value: [...list, valid[0]!] };
}

/** Mutes (appending every id once, keeping the last 5000) or unmutes a conversation's ids. */
export function setMuted(list: readonly string[], ids: readonly (string | undefined)[], on: boolean): string[] {
  const wanted = [...new Set(ids.filter((x): x is string => typeof x === 'string' && x !== ''))];
  const gone = new Set(wanted);
  const rest = list.filter((x) => !gone.has(x));
  return on ? [...rest, ...wanted].slice(-MUTED_KEEP) : rest;
}

/** Sets (or, with null, removes) a sender's category; invalid entries are dropped on every write. */
export function setSenderCategory(map: Readonly<Record<string, unknown>>, address: string, category: string | null): EditResult<Record<string, TriageCategory>> {
  const a = normalizeAddress(address);
  if (!a) return refuse('Expéditeur sans adresse : aucune catégorie à mémoriser.');
  if (category !== null && !isTriageCategory(category)) return refuse(`Catégorie inconnue : « ${category} »`);
  const next = readSenderCategories(map);
  if (category === null) delete next[a];
  else next[a] = category;
  return { ok: true, value: next };
}

/** A sender's screener destination: its decision, else "screener" (not yet sorted). */
export function screenerDestination(decisions: Readonly<Record<string, unknown>>, from: string): ScreenerDestination | 'screener' {
  const v = decisions[normalizeAddress(from)];
  return isScreenerDestination(v) ? v : 'screener';
}

export interface ScreenerEdit {
  decisions: Record<string, ScreenerDestination>;
  senderCategories: Record<string, TriageCategory>;
}

/**
 * Records (or, with null, forgets) a screener decision. "feed" also files the sender under
 * newsletters and "paperTrail" under transactions.
 */
export function recordScreenerDecision(
  decisions: Readonly<Record<string, unknown>>,
  categories: Readonly<Record<string, unknown>>,
  address: string,
  destination: string | null,
): EditResult<ScreenerEdit> {
  const a = normalizeAddress(address);
  if (!a) return refuse('Expéditeur sans adresse : aucune décision à mémoriser.');
  if (destination !== null && !isScreenerDestination(destination)) return refuse(`Destination inconnue : « ${destination} »`);
  const next = readScreenerDecisions(decisions);
  let senderCategories = readSenderCategories(categories);
  if (destination === null) delete next[a];
  else {
    if (!(a in next) && Object.keys(next).length >= SCREENER_LIMIT) {
      return refuse('Registre du sas plein : retirez un expéditeur avant d’en trier un autre.');
    }
    next[a] = destination;
    if (destination === 'feed') senderCategories = { ...senderCategories, [a]: 'newsletters' };
    if (destination === 'paperTrail') senderCategories = { ...senderCategories, [a]: 'transactions' };
  }
  return { ok: true, value: { decisions: next, senderCategories } };
}
