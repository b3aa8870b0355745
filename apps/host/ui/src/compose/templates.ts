// Message templates: named bodies kept by the agent and inserted into a new message. Building one
// validates it; inserting and saving are pure functions of the composition.
import { escapeWithBreaks } from './convert';
import type { ComposeFields } from './fields';
import { sanitiseRichText } from './sanitise';

export interface MessageTemplate {
  readonly id: string;
  readonly name: string;
  readonly subject: string;
  readonly bodyText: string;
  readonly bodyHtml: string;
}

export class InvalidMessageTemplateError extends Error {
  override readonly name = 'InvalidMessageTemplateError';
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

/** A frozen template from a record; a blank id, name or text fails with its French text. */
export function messageTemplate(record: unknown): MessageTemplate {
  const r = typeof record === 'object' && record !== null ? (record as Record<string, unknown>) : {};
  const id = str(r['id']);
  const name = str(r['name']);
  const bodyText = str(r['bodyText']);
  if (id.trim() === '') throw new InvalidMessageTemplateError('Identifiant de modèle requis.');
  if (name.trim() === '') throw new InvalidMessageTemplateError('Nom du modèle requis.');
  if (bodyText.trim() === '') throw new InvalidMessageTemplateError('Corps du modèle requis.');
  const html = typeof r['bodyHtml'] === 'string' ? sanitiseRichText(r['bodyHtml']).html : escapeWithBreaks(bodyText);
  return Object.freeze({ id, name, subject: str(r['subject']), bodyText, bodyHtml: html });
}

/** The templates of an answer that build, sorted by name in the interface language. */
export function templateList(answer: readonly unknown[], locale: string): MessageTemplate[] {
  const out: MessageTemplate[] = [];
  for (const r of answer) {
    try {
      out.push(messageTemplate(r));
    } catch {
      // A record that does not build is not offered.
    }
  }
  const collator = new Intl.Collator(locale, { sensitivity: 'base' });
  return out.sort((a, b) => collator.compare(a.name, b.name));
}

/** The template placed before the body; the subject is taken only when the composition has none. */
export function insertTemplate(fields: ComposeFields, template: MessageTemplate): ComposeFields {
  const gap = fields.bodyText !== '' && !/^\s/.test(fields.bodyText) ? '\n\n' : '';
  return {
    ...fields,
    subject: fields.subject.trim() !== '' ? fields.subject : template.subject,
    bodyText: `${template.bodyText}${gap}${fields.bodyText}`,
    bodyHtml: `${template.bodyHtml}${fields.bodyHtml}`,
  };
}

/** The body of a template saved from a composition: without the signature block at its end. */
export function templateBody(bodyText: string, signaturePlain: string | null): string {
  let body = bodyText.trimEnd();
  const block = signaturePlain?.trim();
  if (block && body.endsWith(block)) body = body.slice(0, body.length - block.length);
  return body.trim();
}

/** Same names, compared case-insensitively in the interface language. */
export function sameName(a: string, b: string, locale: string): boolean {
  return a.toLocaleLowerCase(locale) === b.toLocaleLowerCase(locale);
}
