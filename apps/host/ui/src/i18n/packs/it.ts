import type { Dictionary } from '../translate';

// Loaded on first use as its own asset. Texts not written yet fall back to English, then French.
export const it: Dictionary = {};
