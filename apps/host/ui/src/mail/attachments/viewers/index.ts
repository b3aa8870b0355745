// The document viewers of the attachment preview, each loaded on demand from its own chunk of the
// shell's assets. Present only where the page can run them (a worker, canvases, decompression).
import type { AttachmentViewer } from '../controller';

export function pageAttachmentViewer(doc: Document): AttachmentViewer | undefined {
  const view = doc.defaultView as (Window & typeof globalThis) | null;
  if (!view || typeof view.Worker !== 'function' || typeof view.HTMLCanvasElement !== 'function' || typeof view.DecompressionStream !== 'function') return undefined;
  return {
    pdfPages: async (bytes, signal) => (await import('./pdf')).pdfPages(bytes, doc, signal),
    docxHtml: async (bytes) => (await import('./docx')).docxHtml(bytes, doc),
    xlsxSheets: async (bytes) => (await import('./xlsx')).xlsxSheets(bytes),
  };
}
