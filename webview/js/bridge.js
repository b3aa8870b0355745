// The page bridge: injected by the shell at document start, in the top frame only.
// The shell replaces the secret token below with this run's secret (a JSON string); messages
// without it are refused, so that sub-frames, which never see this script, cannot call commands.
(function () {
  'use strict';
  const SECRET = "@QUILLANE_SECRET@";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quillane;
  if (!channel || window !== window.top) return;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;

  // One round trip: the shell answers with the JSON text {"ok": value} or {"err": text}.
  function send(message) {
    message.secret = SECRET;
    return post(stringify(message)).then(function (answer) {
      const a = parse(answer);
      if (Object.prototype.hasOwnProperty.call(a, 'err')) throw a.err;
      return a.ok;
    });
  }

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function asBytes(value) {
    if (value instanceof Uint8Array) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    if (Array.isArray(value)) return Uint8Array.from(value);
    return null;
  }

  function invoke(cmd, args, options) {
    try {
      const bytes = asBytes(args);
      if (bytes) {
        const headers = {};
        const given = options && options.headers;
        if (given) {
          const entries = typeof Headers !== 'undefined' && given instanceof Headers
            ? Array.from(given.entries())
            : Object.entries(given);
          for (const [k, v] of entries) headers[String(k).toLowerCase()] = String(v);
        }
        return send({ kind: 'invoke', cmd: String(cmd), body: toBase64(bytes), headers: headers });
      }
      return send({ kind: 'invoke', cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e));
    }
  }

  // Listeners live in the page; the shell sends every event and the page picks by name.
  const listeners = new Map();
  let nextId = 1;
  function listen(event, handler) {
    const id = nextId++;
    listeners.set(id, { event: String(event), handler: handler });
    return Promise.resolve(function unlisten() { listeners.delete(id); });
  }
  function dispatch(message) {
    for (const [id, l] of Array.from(listeners)) {
      if (l.event !== message.event) continue;
      try {
        l.handler({ event: message.event, id: id, payload: message.payload });
      } catch (e) {
        setTimeout(function () { throw e; });
      }
    }
  }

  function op(target, name) {
    return function () {
      return send({ kind: target, op: name, args: Array.prototype.slice.call(arguments) });
    };
  }
  const windowOps = {};
  for (const name of ['minimize', 'toggleMaximize', 'close', 'startDragging', 'setSize', 'setPosition',
    'setBackgroundColor', 'setBadgeCount', 'setOverlayIcon', 'innerSize', 'outerSize',
    'innerPosition', 'outerPosition', 'scaleFactor', 'isMaximized', 'isMinimized', 'isFullscreen',
    'isVisible', 'isFocused']) {
    windowOps[name] = op('window', name);
  }
  const webviewOps = { setBackgroundColor: op('webview', 'setBackgroundColor') };

  const bridge = Object.freeze({
    invoke: invoke,
    listen: listen,
    window: Object.freeze(windowOps),
    webview: Object.freeze(webviewOps),
  });
  const fixed = { writable: false, enumerable: false, configurable: false };
  Object.defineProperty(window, '__QUILLANE_IPC__', Object.assign({ value: Object.freeze({ dispatch: dispatch }) }, fixed));
  Object.defineProperty(window, '__QUILLANE__', Object.assign({ value: bridge }, fixed));
})();
