// The user's own tags ("custom" in the settings group "tags"): reading them back, creating,
// renaming and removing them, with the refusals the settings pane shows next to the tag.
import { isBuiltInLabel, isValidKeyword, keywordFromName, TAG_COLOURS, BUILT_IN_LABELS, type TagColour } from './keywords';

export interface CustomTag {
  keyword: string;
  name: string;
  color: TagColour;
}

export const CUSTOM_TAG_LIMIT = 50;
export const TAG_NAME_MAX = 32;

export type TagRefusal = 'invalid' | 'duplicate' | 'limit';

/** The key of a refusal's text. */
export function tagRefusalKey(refusal: TagRefusal): string {
  return `tags.refusal.${refusal}`;
}

export function isTagColour(value: unknown): value is TagColour {
  return typeof value === 'string' && (TAG_COLOURS as readonly string[]).includes(value);
}

/**
 * The stored list as the page uses it: entries with a valid keyword not starting with "$", unique
 * ignoring case, a name of 1 to 32 characters once trimmed and a palette colour; at most 50.
 */
export function readCustomTags(raw: unknown): CustomTag[] {
  if (!Array.isArray(raw)) return [];
  const out: CustomTag[] = [];
  const seen = new Set<string>();
  for (const entry of raw) {
    if (out.length >= CUSTOM_TAG_LIMIT) break;
    if (typeof entry !== 'object' || entry === null) continue;
    const { keyword, name, color } = entry as Record<string, unknown>;
    if (!isValidKeyword(keyword) || keyword.startsWith('$') || seen.has(keyword.toLowerCase())) continue;
    if (typeof name !== 'string' || !isTagColour(color)) continue;
    const trimmed = name.trim();
    if (trimmed.length < 1 || trimmed.length > TAG_NAME_MAX) continue;
    seen.add(keyword.toLowerCase());
    out.push({ keyword, name: trimmed, color });
  }
  return out;
}

export type TagEdit = { ok: true; tags: CustomTag[]; tag: CustomTag } | { ok: false; refusal: TagRefusal };

function checkName(tags: readonly CustomTag[], name: string, color: unknown, builtInNames: readonly string[], except?: string): TagRefusal | null {
  const trimmed = name.trim();
  if (trimmed.length < 1 || trimmed.length > TAG_NAME_MAX || !isTagColour(color)) return 'invalid';
  const lower = trimmed.toLowerCase();
  const clash = tags.some((t) => t.keyword.toLowerCase() !== except && t.name.toLowerCase() === lower)
    || builtInNames.some((n) => n.trim().toLowerCase() === lower);
  return clash ? 'duplicate' : null;
}

/**
 * Adds a tag named `name`: refused "invalid" (empty, too long, no palette colour), "duplicate"
 * (another tag's or a built-in label's translated name, ignoring case) or "limit" (a 51st tag, or
 * no free keyword for the name). `builtInNames` are the five labels' names in the interface language.
 */
export function createCustomTag(tags: readonly CustomTag[], name: string, color: unknown, builtInNames: readonly string[]): TagEdit {
  const refusal = checkName(tags, name, color, builtInNames);
  if (refusal) return { ok: false, refusal };
  if (tags.length >= CUSTOM_TAG_LIMIT) return { ok: false, refusal: 'limit' };
  const keyword = keywordFromName(name.trim(), [...BUILT_IN_LABELS, ...tags.map((t) => t.keyword)]);
  if (keyword === null || isBuiltInLabel(keyword)) return { ok: false, refusal: 'invalid' };
  const tag: CustomTag = { keyword, name: name.trim(), color: color as TagColour };
  return { ok: true, tags: [...tags, tag], tag };
}

/** Renames (and recolours) the tag with `keyword`; the keyword stays. Same refusals as creating. */
export function renameCustomTag(tags: readonly CustomTag[], keyword: string, name: string, color: unknown, builtInNames: readonly string[]): TagEdit {
  const key = keyword.toLowerCase();
  const at = tags.findIndex((t) => t.keyword.toLowerCase() === key);
  if (at < 0) return { ok: false, refusal: 'invalid' };
  const refusal = checkName(tags, name, color, builtInNames, key);
  if (refusal) return { ok: false, refusal };
  const tag: CustomTag = { keyword: tags[at]!.keyword, name: name.trim(), color: color as TagColour };
  return { ok: true, tags: tags.map((t, i) => (i === at ? tag : t)), tag };
}

/** Removes the tag from the list; messages keep the keyword on the server. */
export function removeCustomTag(tags: readonly CustomTag[], keyword: string): CustomTag[] {
  const key = keyword.toLowerCase();
  return tags.filter((t) => t.keyword.toLowerCase() !== key);
}

/** The first palette colour no tag uses yet (the add form's preselection), red when all are used. */
export function firstFreeColour(tags: readonly CustomTag[]): TagColour {
  const used = new Set(tags.map((t) => t.color));
  return TAG_COLOURS.find((c) => !used.has(c)) ?? 'red';
}
