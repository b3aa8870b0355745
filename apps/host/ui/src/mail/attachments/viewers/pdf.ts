// The PDF viewer, a chunk of its own loaded on demand: pdf.js with its worker, its character maps,
// standard fonts and image decoders from the shell's own assets, no eval and no XFA. The first 30
// pages are drawn at 1.5 and kept as PNG images; the document is destroyed afterwards.
import { getDocument, GlobalWorkerOptions } from 'pdfjs-dist';
import { fittedScale } from './page-scale';

export const PDF_PAGE_LIMIT = 30;

/** Where the shell serves pdf.js's files, relative to the page. */
export const PDF_ASSETS = '/dist/pdfjs/';

export async function pdfPages(bytes: Uint8Array, doc: Document, signal?: AbortSignal): Promise<{ pages: string[]; truncated: boolean }> {
  const base = new URL(PDF_ASSETS, doc.baseURI);
  GlobalWorkerOptions.workerSrc = new URL('/dist/pdf.worker.mjs', doc.baseURI).href;
  const task = getDocument({
    // pdf.js hands its input over to the worker: a copy of our own.
    data: bytes.slice(),
    isEvalSupported: false,
    enableXfa: false,
    cMapUrl: new URL('cmaps/', base).href,
    cMapPacked: true,
    standardFontDataUrl: new URL('standard_fonts/', base).href,
    wasmUrl: new URL('wasm/', base).href,
    iccUrl: new URL('iccs/', base).href,
  });
  try {
    const pdf = await task.promise;
    const pages: string[] = [];
    const count = Math.min(pdf.numPages, PDF_PAGE_LIMIT);
    for (let n = 1; n <= count && !signal?.aborted; n++) {
      const page = await pdf.getPage(n);
      const unit = page.getViewport({ scale: 1 });
      const viewport = page.getViewport({ scale: fittedScale(unit.width, unit.height) });
      const canvas = doc.createElement('canvas');
      canvas.width = Math.max(1, Math.floor(viewport.width));
      canvas.height = Math.max(1, Math.floor(viewport.height));
      const context = canvas.getContext('2d');
      if (!context) throw new Error('canvas indisponible');
      await page.render({ canvas, canvasContext: context, viewport }).promise;
      pages.push(canvas.toDataURL('image/png'));
      page.cleanup();
      // Frees the canvas's memory at once rather than at the next collection.
      canvas.width = 0;
      canvas.height = 0;
    }
    return { pages, truncated: pdf.numPages > PDF_PAGE_LIMIT };
  } finally {
    await task.destroy();
  }
}
