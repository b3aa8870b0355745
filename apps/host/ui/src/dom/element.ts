import type { ElementRef } from '../core/contract';
import { noteSecretRead } from '../morph';

// The element wrapper: the only view of an element that controllers get.

/** Wraps a live element. Main thread (the page's only thread). Never fails. */
export function wrapElement(element: Element): ElementRef {
  return {
    getAttribute: (name) => element.getAttribute(name),
    closest(selector) {
      let found: Element | null = null;
      try {
        found = element.closest(selector);
      } catch {
        found = null; // a malformed selector finds nothing
      }
      return found ? wrapElement(found) : null;
    },
    getFormFieldValue: (name) => formFieldValue(element, name),
    toggleAttribute: (name, force) => element.toggleAttribute(name, force),
  };
}

/** A field's value from the element's form (the element itself when it is a form). */
export function formFieldValue(element: Element, name: string): string | boolean | undefined {
  const form = element.tagName === 'FORM' ? (element as HTMLFormElement) : element.closest('form');
  if (!form) return undefined;
  const field = form.elements.namedItem(name);
  if (field) {
    if (field instanceof HTMLInputElement) {
      // A secret read is spent: its field empties at the next drawing.
      noteSecretRead(field);
      return field.type === 'checkbox' ? field.checked : field.value;
    }
    if (field instanceof HTMLSelectElement || field instanceof HTMLTextAreaElement) return field.value;
    // A radio group (or several fields with one name) answers its value.
    if ('value' in field && typeof (field as RadioNodeList).value === 'string') {
      const first = (field as RadioNodeList)[0];
      if (first instanceof HTMLInputElement && first.type === 'checkbox') return first.checked;
      return (field as RadioNodeList).value;
    }
  }
  for (const editable of form.querySelectorAll('[contenteditable="true"][data-name]')) {
    if (editable.getAttribute('data-name') === name) return editable.innerHTML;
  }
  return undefined;
}

/** An element for synthetic handler calls: attributes from a fixed table, one field value. */
export function syntheticElement(attributes: Readonly<Record<string, string>>, fieldValue?: string | boolean): ElementRef {
  return {
    getAttribute: (name) => (Object.prototype.hasOwnProperty.call(attributes, name) ? (attributes[name] ?? null) : null),
    closest: () => null,
    getFormFieldValue: () => fieldValue,
    toggleAttribute: () => false,
  };
}
