// A loopback tripwire for tests that must prove that nothing was fetched: an HTTP server and a
// TLS-port listener on 127.0.0.1 that record every connection and every request they see. The
// TLS listener completes no handshake (the engine would refuse a test certificate anyway): a
// connection there is the proof that an https reference was allowed to load.
import { once } from 'node:events';
import { createServer as createHttpServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';

// A transparent 1×1 GIF, so that an allowed image really loads.
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');

/**
 * Starts the tripwire. Answers {httpPort, tlsPort, url(scheme, path), hits, hitsFor(text),
 * reset(), close()}; `hits` lists {scheme, path, at} in arrival order (path "" for a TLS
 * connection, whose path stays encrypted).
 */
export async function startTripwire() {
  const hits = [];
  const sockets = new Set();
  const http = createHttpServer((req, res) => {
    hits.push({ scheme: 'http', path: req.url ?? '', at: Date.now() });
    res.writeHead(200, { 'content-type': 'image/gif', 'cache-control': 'no-store' });
    res.end(GIF);
  });
  http.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  const tls = createNetServer((socket) => {
    hits.push({ scheme: 'https', path: '', at: Date.now() });
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => {});
    socket.once('data', () => socket.destroy());
  });
  http.listen(0, '127.0.0.1');
  tls.listen(0, '127.0.0.1');
  await Promise.all([once(http, 'listening'), once(tls, 'listening')]);
  const httpPort = http.address().port;
  const tlsPort = tls.address().port;
  return {
    httpPort,
    tlsPort,
    hits,
    /** The address of a resource on the tripwire: "http" or "https", and a path with "/". */
    url(scheme, path) {
      return `${scheme}://127.0.0.1:${scheme === 'https' ? tlsPort : httpPort}${path}`;
    },
    /** The hits of one scheme (and, for http, whose path contains `text`). */
    hitsFor(scheme, text = '') {
      return hits.filter((h) => h.scheme === scheme && h.path.includes(text));
    },
    reset() {
      hits.length = 0;
    },
    async close() {
      for (const socket of sockets) socket.destroy();
      await Promise.all([new Promise((r) => http.close(r)), new Promise((r) => tls.close(r))]);
    },
  };
}
