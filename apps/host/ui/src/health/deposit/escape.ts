// Escaping of values written into XML and HL7 v2 fields.

/** XML text and attribute escaping: & < > " and '. */
export function escapeXml(value: string): string {
  return value
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&apos;')
    // Characters that XML 1.0 cannot carry at all are dropped rather than breaking the document.
    .replace(/[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]/g, '');
}

/** HL7 v2 escaping: \ | ^ & ~ (backslashes first). */
export function escapeHl7(value: string): string {
  return value
    .replace(/\\/g, '\\E\\')
    .replace(/\|/g, '\\F\\')
    .replace(/\^/g, '\\S\\')
    .replace(/&/g, '\\T\\')
    .replace(/~/g, '\\R\\')
    // A line break would end the segment.
    .replace(/[\r\n]/g, ' ');
}
