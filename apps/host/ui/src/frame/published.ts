// A value the frame publishes to other areas: read it, and hear each new one.
import type { ModelStore } from '../core/store';

export type Published<T> = Pick<ModelStore<T>, 'get' | 'subscribe'>;
