#!/usr/bin/python3
"""A loopback HTTPS server for the update tests. Its answers come from a routes file (JSON), read
again at every request so that a test can change them while the server runs:

  {"/desktop/latest.json": {"status": 200, "body": "...", "headers": [["K", "V"]]},
   "/p/app.AppImage": {"file": "/tmp/.../package", "stall_after": 10, "delay": 0.5}}

A path without a route answers 404. "stall_after" sends that many bytes of the body and then
nothing more (the connection stays open). "hold" names a file: the answer waits until it exists
(at most two minutes), so a test can let it go once the program is ready for it. Every request is logged as one JSON line with its path
and headers. Prints its port once it listens.

Usage: update_server.py ROUTES LOG CERTIFICATE KEY
"""
import http.server
import json
import socketserver
import ssl
import sys
import os
import time

ROUTES, LOG, CERT, KEY = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(LOG, "a") as log:
            log.write(json.dumps({"path": self.path, "headers": [[k, v] for k, v in self.headers.items()]}) + "\n")
        try:
            with open(ROUTES) as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        rule = routes.get(self.path)
        if rule is None:
            return self.answer(404, [], b"")
        if rule.get("hold"):
            end = time.monotonic() + 120
            while not os.path.exists(rule["hold"]) and time.monotonic() < end:
                time.sleep(0.05)
        if rule.get("delay"):
            time.sleep(rule["delay"])
        if "file" in rule:
            with open(rule["file"], "rb") as f:
                body = f.read()
        else:
            body = rule.get("body", "").encode()
        status = rule.get("status", 200)
        headers = rule.get("headers", [])
        headers = list(headers.items()) if isinstance(headers, dict) else [tuple(h) for h in headers]
        if "stall_after" in rule:
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: rule["stall_after"]])
            self.wfile.flush()
            time.sleep(3600)
            return
        self.answer(status, headers, body)

    def answer(self, status, headers, body):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if status != 204 and status != 304:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            if status != 204:
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()
