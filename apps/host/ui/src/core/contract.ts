// What a controller sees of the document: two small wrappers, described here as plain interfaces
// so that controllers and models depend on this layer only (the dom layer implements them).

/** An element as a controller may see it. */
export interface ElementRef {
  getAttribute(name: string): string | null;
  /** The nearest ancestor-or-self matching the selector, or null. */
  closest(selector: string): ElementRef | null;
  /** A form field's value (checkbox: its checked flag), or undefined when there is none. */
  getFormFieldValue(name: string): string | boolean | undefined;
  toggleAttribute(name: string, force?: boolean): boolean;
}

/** An event as a controller may see it. Optional members are present only when meaningful. */
export interface EventRef {
  readonly target: ElementRef | null;
  readonly shiftKey: boolean;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly clientX?: number;
  readonly clientY?: number;
  readonly key?: string;
  preventDefault(): void;
}

/** A click or submit handler; it may return a promise, whose failure the controller turns into state. */
export type ActionHandler = (element: ElementRef, event: EventRef) => void | Promise<void>;

/** Table from `data-action` or `data-form` name to handler. */
export type ActionTable = Readonly<Record<string, ActionHandler>>;

/** The unit every feature area provides to the frame. */
export interface Controller<M> {
  getModel(): M;
  /** Called after every model change; returns the function that removes the listener. */
  subscribe(listener: (model: M) => void): () => void;
  readonly actions: ActionTable;
  /** (Re)loads the area's data; safe to call again. */
  load(): Promise<void>;
}
