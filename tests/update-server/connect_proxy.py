#!/usr/bin/python3
"""A loopback HTTP proxy that only tunnels (CONNECT), to 127.0.0.1 only. Logs each CONNECT target
on a line of LOG and prints its port once it listens.

Usage: connect_proxy.py LOG
"""
import select
import socket
import socketserver
import sys

LOG = sys.argv[1]


class Tunnel(socketserver.StreamRequestHandler):
    def handle(self):
        line = self.rfile.readline().decode("latin-1").strip()
        while self.rfile.readline() not in (b"\r\n", b"\n", b""):
            pass
        parts = line.split()
        if len(parts) != 3 or parts[0] != "CONNECT":
            self.wfile.write(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host, _, port = parts[1].rpartition(":")
        with open(LOG, "a") as log:
            log.write(parts[1] + "\n")
        if host != "127.0.0.1":
            self.wfile.write(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return
        upstream = socket.create_connection((host, int(port)))
        # What a real proxy sends: a head of its own, with a header, before the tunnel's bytes.
        self.wfile.write(b"HTTP/1.1 200 Connection established\r\nProxy-Agent: essai\r\n\r\n")
        self.wfile.flush()
        sockets = [self.connection, upstream]
        while True:
            ready, _, _ = select.select(sockets, [], [], 60)
            if not ready:
                break
            for s in ready:
                data = s.recv(65536)
                if not data:
                    upstream.close()
                    return
                (upstream if s is self.connection else self.connection).sendall(data)


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Tunnel)
    print(server.server_address[1], flush=True)
    server.serve_forever()
