// The render scheduler: at most one draw per animation frame, none while the document is hidden.

export interface RenderScheduler {
  /** Asks for a draw. */
  request(): void;
  /** Draws now when a draw is pending and the document is visible; cancels the frame. */
  flush(): void;
  /** Cancels any frame and stops watching visibility. */
  dispose(): void;
}

export interface SchedulerOptions {
  /** Draw at once on the first request of a quiet period, then at most once per frame. */
  readonly leading?: boolean;
}

/** Main thread only. Draw failures are swallowed so that one view cannot stop the frame loop. */
export function createRenderScheduler(draw: () => void, doc: Document, options: SchedulerOptions = {}): RenderScheduler {
  const view = doc.defaultView;
  const raf = view && typeof view.requestAnimationFrame === 'function' ? view.requestAnimationFrame.bind(view) : null;
  const caf = view && typeof view.cancelAnimationFrame === 'function' ? view.cancelAnimationFrame.bind(view) : null;
  let pending = false;
  let frame: number | null = null;
  let disposed = false;

  const run = (): void => {
    pending = false;
    try {
      draw();
    } catch {
      // Swallowed: a failing view keeps its previous content.
    }
  };
  const onFrame = (): void => {
    frame = null;
    if (pending && !doc.hidden) run();
  };
  const request = (): void => {
    if (disposed) return;
    pending = true;
    if (doc.hidden || frame !== null) return;
    if (!raf) {
      run();
      return;
    }
    if (options.leading) run();
    frame = raf(onFrame);
  };
  const onVisibility = (): void => {
    if (!doc.hidden && pending) request();
  };
  doc.addEventListener('visibilitychange', onVisibility);

  return {
    request,
    flush() {
      if (frame !== null && caf) caf(frame);
      frame = null;
      if (pending && !doc.hidden) run();
    },
    dispose() {
      disposed = true;
      if (frame !== null && caf) caf(frame);
      frame = null;
      doc.removeEventListener('visibilitychange', onVisibility);
    },
  };
}
