// The steps of a send as marks of the page's performance timeline, the latest of each name only:
// the benchmark of "Envoyer" reads them to tell the form read, the checks and the redraw apart.
export type SendStep = 'compose.send.start' | 'compose.send.read' | 'compose.send.checked' | 'compose.form.drawn';

export function markSendStep(step: SendStep): void {
  try {
    performance.clearMarks(step);
    performance.mark(step);
  } catch {
    // A page without the timeline measures nothing.
  }
}
