// The morph: applies new markup to the live document in place.
export { morphChildren, morphInnerHtml, keyOf } from './morph';
export { morphControl, noteSecretRead } from './quirks';
export { morphChangedRows } from './range';
export { morphRange } from './morph';
export { morphMarkup } from './markup';
