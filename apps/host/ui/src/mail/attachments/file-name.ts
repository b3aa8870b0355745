/**
 * A file name made from free text (a subject, a contact's name): characters that file systems or
 * dialogs refuse become spaces, runs of blanks one space, at most 80 characters, no leading or
 * trailing dot or blank; `fallback` when nothing is left. `extension` is added as given (".eml").
 */
export function fileNameFromText(text: string, fallback: string, extension: string): string {
  const cleaned = text
    .replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  // Cut between characters: half of a surrogate pair is no name a dialog or file system takes.
  const cut = Array.from(cleaned).slice(0, 80).join('')
    .replace(/^[.\s]+|[.\s]+$/g, '');
  return `${cut === '' ? fallback : cut}${extension}`;
}
