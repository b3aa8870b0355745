#!/usr/bin/python3
"""A loopback HTTP server for the model download tests. It serves the files of one directory under
/<behaviour>/models/<file>, each behaviour a way of answering (right or wrong), logs every request
with its Range header, and prints its port once it listens. Given a certificate chain and its key,
it speaks HTTPS.

Usage: model_server.py DIRECTORY LOG [CERTIFICATE KEY]
"""
import http.server
import os
import re
import socketserver
import ssl
import sys

ROOT, LOG = sys.argv[1], sys.argv[2]
TLS = sys.argv[3:5]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, headers, body=b"", close=False):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        rng = self.headers.get("Range")
        with open(LOG, "a") as log:
            log.write("%s %s %s\n" % (self.path, rng or "-", self.headers.get("User-Agent") or "-"))
        m = re.fullmatch(r"/([a-z0-9-]+)/models/([A-Za-z0-9._-]+)", self.path)
        path = m and os.path.join(ROOT, m.group(2))
        if not m or not os.path.isfile(path):
            return self.send(404, [("Content-Length", "0")])
        mode, name = m.group(1), m.group(2)
        with open(path, "rb") as f:
            data = f.read()
        n = len(data)
        start = int(re.fullmatch(r"bytes=(\d+)-", rng).group(1)) if rng else None

        if mode == "redirection":
            return self.send(301, [("Location", "/ok/models/" + name), ("Content-Length", "0")])
        if mode == "partiel-sans-demande":
            return self.send(206, [("Content-Range", "bytes 0-%d/%d" % (n - 1, n)), ("Content-Length", str(n))], data)
        if mode == "altere" and "base" in name:
            data = data[:10] + bytes([data[10] ^ 0xFF]) + data[11:]
        if start is not None and start < n:
            part = data[start:]
            cr = {"ok": "bytes %d-%d/%d" % (start, n - 1, n), "altere": "bytes %d-%d/%d" % (start, n - 1, n),
                  "debut-faux": "bytes %d-%d/%d" % (start + 1, n - 1, n), "etoile": "bytes */%d" % n,
                  "majuscule": "Bytes %d-%d/%d" % (start, n - 1, n), "plus": "bytes +%d-+%d/+%d" % (start, n - 1, n)}
            if mode == "refus":
                return self.send(416, [("Content-Range", "bytes */%d" % n), ("Content-Length", "0")])
            if mode in cr:
                return self.send(206, [("Content-Range", cr[mode]), ("Content-Length", str(len(part)))], part)
            if mode == "sans-plage":
                return self.send(206, [("Content-Length", str(len(part)))], part)
        if mode == "longueur":
            return self.send(200, [("Content-Length", str(n - 1))], data[:-1])
        if mode == "long":
            return self.send(200, [], data + b"en trop", close=True)
        if mode == "court":
            return self.send(200, [], data[: n // 2], close=True)
        if mode == "coupe":
            self.send(200, [("Content-Length", str(n))], data[: n // 2], close=True)
            return
        if mode == "morceaux":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, n, 100000):
                piece = data[i:i + 100000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send(200, [("Content-Length", str(n))], data)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Handler)
    if TLS:
        # A client that refuses the certificate only ends its own connection (the failed
        # handshake is an OSError, which the server drops).
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(TLS[0], TLS[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()
