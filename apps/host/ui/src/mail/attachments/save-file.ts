// Saving a file the page made or fetched: through the shell's native save dialog when the page
// runs in the shell, else (or when the shell fails) as a browser download of an object URL.
// Main thread only; the returned promise never rejects.
import { pageBridge } from '../../start/bridge';

/** A file to save. */
export interface SavedFile {
  filename: string;
  mimeType: string;
  data: Uint8Array;
}

/** The shell's command call with a raw body; undefined outside the shell. */
export type RawInvoke = (command: string, body: Uint8Array, options: { headers: Record<string, string> }) => Promise<unknown>;

/**
 * "saved" by the shell, "cancelled" in its dialog (nothing more happens), "downloaded" as a
 * browser download (outside the shell, or after the shell failed), "failed" when neither could.
 */
export type SaveOutcome = 'saved' | 'cancelled' | 'downloaded' | 'failed';

export interface FileSaverDeps {
  doc: Document;
  invoke?: RawInvoke | undefined;
  /** Called when the shell's save failed and the download takes over (its text). */
  onShellFailure?: (error: unknown) => void;
}

const RELEASE_MS = 60_000;

/** Starts a download of the bytes under the name; false when the document cannot. */
export function browserDownload(doc: Document, file: SavedFile): boolean {
  const view = doc.defaultView;
  if (!view?.URL?.createObjectURL || !doc.body) return false;
  const url = view.URL.createObjectURL(new Blob([file.data as BlobPart], { type: 'application/octet-stream' }));
  const link = doc.createElement('a');
  link.href = url;
  link.download = file.filename;
  link.hidden = true;
  doc.body.append(link);
  link.click();
  link.remove();
  view.setTimeout(() => view.URL.revokeObjectURL(url), RELEASE_MS);
  return true;
}

// A name received from elsewhere may hold half of a surrogate pair, which the URI encoding refuses.
const wellFormed = (name: string): string => name.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');

/** The page's one way of saving a file (`saveAttachment`). */
export function createFileSaver(deps: FileSaverDeps): (file: SavedFile) => Promise<SaveOutcome> {
  const download = (file: SavedFile): SaveOutcome => (browserDownload(deps.doc, file) ? 'downloaded' : 'failed');
  return async (file) => {
    if (!deps.invoke) return download(file);
    let answer: unknown;
    try {
      answer = await deps.invoke('save_file_as', file.data, { headers: { 'x-filename': encodeURIComponent(wellFormed(file.filename)) } });
    } catch (error) {
      deps.onShellFailure?.(error);
      return download(file);
    }
    // A cancelled dialog is the user's answer: no second offer.
    return answer === true ? 'saved' : 'cancelled';
  };
}

/** The saver of a document in the page: through the shell's bridge when it has one. */
export function pageFileSaver(doc: Document): (file: SavedFile) => Promise<SaveOutcome> {
  const bridge = pageBridge(doc.defaultView ?? {});
  return createFileSaver({ doc, invoke: bridge ? (bridge.invoke as unknown as RawInvoke) : undefined });
}
