// The signature editor field: a label, the signature toolbar, an editable area and the two hidden
// inputs of its form that the area keeps up to date (its HTML, and its text with at most one
// empty line in a row and no trailing blanks). The view is pure; the behaviour listens on a root.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import { textModel } from '../editor/behaviours';
import { editorSuffix, toolbarView } from '../editor/toolbar-view';
import { sanitiseRichText } from '../sanitise';

export interface SignatureFieldOptions {
  label: string;
  text: string;
  html?: string | undefined;
  /** Who the field edits (an account or "shared"), which keeps the editor ids apart. */
  owner: string;
}

/** The text the hidden input receives from the area's text. */
export const signatureFieldText = (text: string): string => text.replace(/\n{3,}/g, '\n\n').trimEnd();

export function signatureFieldView(texts: Texts, o: SignatureFieldOptions): SafeHtml {
  const suffix = editorSuffix(o.owner, 'signature');
  const markup: SafeHtml = o.html ? sanitiseRichText(o.html) : joinHtml(o.text.split(/\r\n|\r|\n/).map((line) => html`${line}`), '<br>');
  const labelId = `ql-signature-label${suffix}`;
  return html`<div class="ql-signature-field" data-role="signature-field"><span class="ql-signature-label" id="${labelId}">${o.label}</span>${toolbarView(texts, 'signature', suffix)}<div class="ql-signature-editor" contenteditable="true" role="textbox" aria-multiline="true" aria-labelledby="${labelId}" data-role="signature-editor" data-html-field="signatureHtml" data-text-field="signature">${markup}</div><input type="hidden" name="signatureHtml" value="${o.html ? markup.html : ''}"><input type="hidden" name="signature" value="${o.text}"></div>`;
}

/** Copies every edit of a signature area into its form's hidden inputs. */
export function installSignatureFields(root: Element): () => void {
  const onInput = (event: Event): void => {
    const area = event.target instanceof Element ? event.target.closest('[data-role="signature-editor"]') : null;
    const form = area?.closest('form');
    if (!area || !form) return;
    const set = (attribute: string, value: string): void => {
      const name = area.getAttribute(attribute);
      const input = name ? form.elements.namedItem(name) : null;
      if (input instanceof HTMLInputElement) input.value = value;
    };
    set('data-html-field', area.innerHTML);
    set('data-text-field', signatureFieldText(textModel(area).text));
  };
  root.addEventListener('input', onInput);
  return () => root.removeEventListener('input', onInput);
}
