// Reports the first paint after the page has loaded: two animation frames after "load", the
// first of which runs just before the first frame is painted. Injected by every program of the
// start-up benchmarks. A program that waits for a given screen prepends
// `var benchReadySelector = "…";`: the count then starts once that element is in the document.
(function () {
  if (window !== window.top) return;
  var ready = typeof benchReadySelector === 'string' ? benchReadySelector : '';
  function report() {
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        var handlers = window.webkit && window.webkit.messageHandlers;
        if (handlers && handlers.paint) handlers.paint.postMessage('');
        else window.__QUILLANE__.invoke('bench_first_paint', {});
      });
    });
  }
  addEventListener('load', function () {
    if (!ready || document.querySelector(ready)) return report();
    var watch = new MutationObserver(function () {
      if (!document.querySelector(ready)) return;
      watch.disconnect();
      report();
    });
    watch.observe(document, { childList: true, subtree: true });
  });
})();
