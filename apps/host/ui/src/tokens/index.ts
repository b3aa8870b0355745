// Design tokens as data; the style sheet is generated from them (desktop-stylesheet/).
export * from './palette';
export * from './scales';
export { contrastRatio, luminance } from './contrast';
