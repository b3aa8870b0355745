#!/usr/bin/python3
"""Dictation benchmarks, each beside a baseline measured in the same run:
- real-time factor of transcription with a model of the base size and shape (random weights,
  quantised like the published one) on espeak-ng speech;
- a 60 MB model download over loopback (nginx) with SHA-256 while streaming, beside `curl -o` and
  `openssl dgst -sha256` on the same file.

Usage: run_bench.py RTF_BENCH DOWNLOAD_BENCH TOOLS_DIR VAD_MODEL [rtf|download]
"""
import hashlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

RTF_BENCH, DOWNLOAD_BENCH, TOOLS, VAD = sys.argv[1:5]
ONLY = sys.argv[5] if len(sys.argv) > 5 else None
ROUNDS = 5
SIZE = 60_000_000


def best_of(cmd, rounds=ROUNDS):
    best = None
    for _ in range(rounds):
        t0 = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        t = time.perf_counter() - t0
        best = t if best is None else min(best, t)
    return best


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rtf(tmp):
    model = os.path.join(tmp, "base-q5_1.bin")
    subprocess.run([sys.executable, os.path.join(TOOLS, "make_speech_model.py"), model, "--shape", "base",
                    "--type", "q5_1"], check=True)
    wav, raw = os.path.join(tmp, "s.wav"), os.path.join(tmp, "s.raw")
    subprocess.run(["espeak-ng", "-v", "fr", "-w", wav,
                    "Bonjour docteur, je vous adresse madame Durand pour un avis sur son traitement. Elle se plaint de douleurs au genou droit depuis trois semaines."], check=True)
    subprocess.run(["sox", wav, "-r", "16000", "-c", "1", "-e", "float", "-b", "32", "-t", "raw", raw], check=True)
    print("== transcription (base size and shape, random weights, %d bytes)" % os.path.getsize(model), flush=True)
    subprocess.run([RTF_BENCH, model, VAD, raw, "3"], check=True)


def download(tmp):
    www = os.path.join(tmp, "www", "models")
    os.makedirs(www)
    path = os.path.join(www, "bench.bin")
    with open(path, "wb") as f:
        f.write(os.urandom(SIZE))
    digest = hashlib.sha256(open(path, "rb").read()).hexdigest()
    port = free_port()
    conf = os.path.join(tmp, "nginx.conf")
    with open(conf, "w") as f:
        f.write("""daemon off; master_process off; worker_processes 1; pid %(t)s/nginx.pid;
error_log %(t)s/error.log; events {}
http { access_log off; sendfile on; tcp_nopush on;
  client_body_temp_path %(t)s/b; proxy_temp_path %(t)s/p; fastcgi_temp_path %(t)s/f;
  uwsgi_temp_path %(t)s/u; scgi_temp_path %(t)s/s;
  server { listen 127.0.0.1:%(p)d; root %(t)s/www; } }
""" % {"t": tmp, "p": port})
    nginx = subprocess.Popen([shutil.which("nginx") or "/usr/sbin/nginx", "-p", tmp, "-e", os.path.join(tmp, "error.log"), "-c", conf])
    url = "http://127.0.0.1:%d/models/bench.bin" % port
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
                break
            except OSError:
                time.sleep(0.05)
        out = os.path.join(tmp, "curl.bin")
        curl = best_of(["curl", "-s", "-o", out, url])
        dgst = best_of(["openssl", "dgst", "-sha256", path])
        got = subprocess.run([DOWNLOAD_BENCH, url, str(SIZE), digest, tmp, str(ROUNDS)], check=True,
                             capture_output=True, text=True)
        ours = float(got.stdout.strip())
    finally:
        nginx.terminate()
        nginx.wait()
    floor = max(curl, dgst)
    print("== model download, %d bytes over loopback, best of %d" % (SIZE, ROUNDS))
    print("curl -o:            %.3f s (%.0f MB/s)" % (curl, SIZE / curl / 1e6))
    print("openssl dgst:       %.3f s (%.0f MB/s)" % (dgst, SIZE / dgst / 1e6))
    print("download + SHA-256: %.3f s (%.0f MB/s)" % (ours, SIZE / ours / 1e6))
    print("ratio to the slower baseline: %.2f (target 1.2 or less -> %s)" % (ours / floor, "met" if ours / floor <= 1.2 else "NOT met"))


def main():
    tmp = tempfile.mkdtemp(prefix="bench-dictee-")
    try:
        if ONLY in (None, "rtf"):
            rtf(tmp)
        if ONLY in (None, "download"):
            download(tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
