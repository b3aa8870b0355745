// Reports the first paint after the page has loaded: two animation frames after "load", the
// first of which runs just before the first frame is painted. Injected by both programs.
(function () {
  if (window !== window.top) return;
  addEventListener('load', function () {
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        if (window.__QUILLANE__) window.__QUILLANE__.invoke('bench_first_paint', {});
        else window.webkit.messageHandlers.paint.postMessage('');
      });
    });
  });
})();
