// The strict sanitiser for user-authored rich text, shared by every area that shows or inserts it.
export { sanitiseRichText } from './sanitiser';
export { createBlockSanitiser, topLevelBlocks } from './block-sanitiser';
export { readColour, reduceStyle } from './sanitiser-style';
