// The scale a PDF page is drawn at: 1.5, or less when the canvas would be too large to draw.
export const PDF_SCALE = 1.5;
// A page drawn larger than this would not fit a canvas everywhere: it is drawn smaller.
const MAX_CANVAS_SIDE = 8192;
const MAX_CANVAS_PIXELS = 16_777_216;

/** The scale for a page of this size at scale 1 (in points). */
export function fittedScale(width: number, height: number): number {
  if (!(width > 0 && height > 0)) return PDF_SCALE;
  const atScale = width * PDF_SCALE * height * PDF_SCALE;
  return Math.min(
    PDF_SCALE,
    MAX_CANVAS_SIDE / width,
    MAX_CANVAS_SIDE / height,
    atScale > MAX_CANVAS_PIXELS ? PDF_SCALE * Math.sqrt(MAX_CANVAS_PIXELS / atScale) : PDF_SCALE,
  );
}
