// Escaping of text and attribute values. Attribute values are always written in double quotes,
// so the single quote needs no escaping; the order matters ("&" first).

/** Escapes text or a double-quoted attribute value. Never fails. */
export function escapeHtml(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

const ENTITY: Readonly<Record<string, string>> = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };

/** Decodes the five entities that escaping produces (and "&#39;"); anything else stays as written. */
export function decodeEscaped(value: string): string {
  return value.replace(/&(?:amp|lt|gt|quot|#39);/g, (entity) => ENTITY[entity] ?? entity);
}
