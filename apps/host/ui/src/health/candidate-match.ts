// Matching the directory's patient records against the traits the INSi returned.

import type { IdentityTraits } from './ins-result.js';
import type { PatientCandidate } from './patient-directory.js';

export type MatchConfidence = 'exact' | 'partial' | 'none';
export type TraitName = 'birthLastName' | 'firstNames' | 'birthDate' | 'sex';

export interface CandidateMatch {
  readonly candidate: PatientCandidate;
  readonly confidence: MatchConfidence;
  readonly matchedFields: TraitName[];
}

/** Names compared without accents, case, hyphens, apostrophes, commas or blanks. */
export function normaliseTraitName(name: string): string {
  return name
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toUpperCase()
    .replace(/[-'’‘,\s]/g, '');
}

/** How one record matches the traits. */
export function matchCandidate(traits: IdentityTraits, candidate: PatientCandidate): CandidateMatch {
  const other = candidate.traits;
  const matchedFields: TraitName[] = [];
  if (normaliseTraitName(traits.birthLastName) === normaliseTraitName(other.birthLastName)) matchedFields.push('birthLastName');
  const first = traits.firstNames[0];
  const otherFirst = other.firstNames[0];
  if (first !== undefined && otherFirst !== undefined && normaliseTraitName(first) === normaliseTraitName(otherFirst)) {
    matchedFields.push('firstNames');
  }
  if (traits.birthDate === other.birthDate) matchedFields.push('birthDate');
  if (traits.sex === other.sex) matchedFields.push('sex');
  const confidence: MatchConfidence = matchedFields.length === 4 ? 'exact' : matchedFields.length > 0 ? 'partial' : 'none';
  return { candidate, confidence, matchedFields };
}

export function matchCandidates(traits: IdentityTraits, candidates: readonly PatientCandidate[]): CandidateMatch[] {
  return candidates.map((c) => matchCandidate(traits, c));
}
