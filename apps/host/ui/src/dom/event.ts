import type { EventRef } from '../core/contract';
import { wrapElement } from './element';

/** Wraps a live event. Never fails. */
export function wrapEvent(event: Event): EventRef {
  const e = event as Partial<MouseEvent & KeyboardEvent>;
  const target = event.target instanceof Element ? wrapElement(event.target) : null;
  const ref: { -readonly [K in keyof EventRef]: EventRef[K] } = {
    target,
    shiftKey: e.shiftKey === true,
    ctrlKey: e.ctrlKey === true,
    metaKey: e.metaKey === true,
    preventDefault: () => event.preventDefault(),
  };
  if (typeof e.clientX === 'number') ref.clientX = e.clientX;
  if (typeof e.clientY === 'number') ref.clientY = e.clientY;
  if (typeof e.key === 'string') ref.key = e.key;
  return ref;
}

/** The event of a synthetic handler call: no target, and preventDefault does nothing. */
export function syntheticEvent(): EventRef {
  return { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };
}
