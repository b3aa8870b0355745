// The frame guard: injected into every frame. In a sub-frame it fixes the bridge's two global
// names and `chrome` to undefined, not writable and not configurable, so that nothing can attach
// them there. The top frame is left alone.
(function () {
  'use strict';
  if (window === window.top) return;
  for (const name of ['__QUILLANE__', '__QUILLANE_IPC__', 'chrome']) {
    try {
      Object.defineProperty(window, name, { value: undefined });
    } catch (e) {
      // Already fixed by an earlier copy of this script.
    }
  }
})();
