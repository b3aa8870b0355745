// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { fileNameFromText } from './file-name';
import { createFileSaver, type RawInvoke } from './save-file';

const file = { filename: 'compte rendu é/1.pdf', mimeType: 'application/pdf', data: Uint8Array.of(1, 2, 3) };

// Records the links the page clicks instead of letting the document navigate.
function watchDownloads(): Array<{ href: string; download: string }> {
  const clicked: Array<{ href: string; download: string }> = [];
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push({ href: this.href, download: this.download });
  });
  return clicked;
}

describe('saving a file', () => {
  it.each<[string, RawInvoke | undefined, string, number]>([
    ['the shell saved it', async () => true, 'saved', 0],
    ['the dialog was cancelled', async () => false, 'cancelled', 0],
    ['the shell failed', async () => Promise.reject('écriture impossible : Permission non accordée'), 'downloaded', 1],
    ['outside the shell', undefined, 'downloaded', 1],
  ])('when %s', async (_, invoke, outcome, downloads) => {
    vi.useFakeTimers();
    const clicked = watchDownloads();
    const calls: unknown[] = [];
    const recorded: RawInvoke | undefined = invoke && ((command, body, options) => (calls.push([command, body, options]), invoke(command, body, options)));
    const failures: unknown[] = [];
    const save = createFileSaver({ doc: document, invoke: recorded, onShellFailure: (e) => failures.push(e) });
    expect(await save(file)).toBe(outcome);
    if (invoke) expect(calls).toEqual([['save_file_as', file.data, { headers: { 'x-filename': 'compte%20rendu%20%C3%A9%2F1.pdf' } }]]);
    expect(failures.length).toBe(outcome === 'downloaded' && invoke ? 1 : 0);
    expect(clicked.length).toBe(downloads);
    if (downloads) {
      expect(clicked[0]!.download).toBe(file.filename);
      expect(clicked[0]!.href).toMatch(/^blob:/);
      // The link is gone at once; the object URL lives 60 s.
      expect(document.querySelector('a[download]')).toBeNull();
      const revoke = vi.spyOn(URL, 'revokeObjectURL');
      vi.advanceTimersByTime(59_999);
      expect(revoke).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(revoke).toHaveBeenCalledWith(clicked[0]!.href);
    }
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('hands the dialog a name cut between characters, even one received with half a surrogate pair', async () => {
    // 79 letters then an emoji: a cut at 80 code units would keep half of it.
    const subject = `${'a'.repeat(79)}\u{1F4CE} suite`;
    const name = fileNameFromText(subject, 'message', '.eml');
    expect(name).toBe(`${'a'.repeat(79)}\u{1F4CE}.eml`);
    const headers: string[] = [];
    const save = createFileSaver({ doc: document, invoke: async (_c, _b, o) => (headers.push(o.headers['x-filename']!), true) });
    expect(await save({ ...file, filename: name })).toBe('saved');
    expect(await save({ ...file, filename: 'scan\uD83D.pdf' })).toBe('saved');
    expect(headers).toEqual([`${'a'.repeat(79)}%F0%9F%93%8E.eml`, 'scan%EF%BF%BD.pdf']);
  });
});
