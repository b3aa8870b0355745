// The photo picker: one image file, cropped to its centred square, scaled to at most 256 pixels
// per side on a white ground and encoded as JPEG by the engine's canvas. Main thread only.
import { pageFilePicker } from '../settings/area';
import { PHOTO_ACCEPT } from './contacts-controller';

export const PHOTO_SIDE_MAX = 256;
export const PHOTO_QUALITY = 0.85;

/** Null when the choice was cancelled; empty bytes when the file is not a decodable image. */
export function pagePhotoPicker(doc: Document): () => Promise<Uint8Array | null> {
  const pick = pageFilePicker(doc);
  return async () => {
    const file = await pick(PHOTO_ACCEPT);
    if (!file) return null;
    return cropPhoto(doc, file).catch(() => new Uint8Array());
  };
}

export async function cropPhoto(doc: Document, file: Blob): Promise<Uint8Array> {
  const view = doc.defaultView;
  if (!view) return new Uint8Array();
  const image = await view.createImageBitmap(file);
  const side = Math.min(image.width, image.height);
  const out = Math.min(side, PHOTO_SIDE_MAX);
  if (!side) return new Uint8Array();
  const canvas = doc.createElement('canvas');
  canvas.width = out;
  canvas.height = out;
  const g = canvas.getContext('2d');
  if (!g) return new Uint8Array();
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, out, out);
  g.imageSmoothingQuality = 'high';
  g.drawImage(image, (image.width - side) / 2, (image.height - side) / 2, side, side, 0, 0, out, out);
  image.close();
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', PHOTO_QUALITY));
  return blob ? new Uint8Array(await blob.arrayBuffer()) : new Uint8Array();
}
