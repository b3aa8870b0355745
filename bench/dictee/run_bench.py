#!/usr/bin/python3
"""Dictation benchmarks, each beside a baseline measured in the same run:
- real-time factor of transcription with a model of the base size and shape (random weights,
  quantised like the published one) on espeak-ng speech;
- a 60 MB model download over loopback (nginx) with SHA-256 while streaming and the final fsync,
  beside `curl -o` and `openssl dgst -sha256` on the same file (and, for what the disk adds,
  `curl -o` followed by `sync` of its file). The fsync makes the download as slow as the disk at
  best; runs that left dirty pages or deleted copies behind would charge their writeback to the
  next one, so every run starts from a synced, clean state.

Usage: run_bench.py RTF_BENCH DOWNLOAD_BENCH TOOLS_DIR VAD_MODEL [rtf|download]
"""
import hashlib
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

RTF_BENCH, DOWNLOAD_BENCH, TOOLS, VAD = sys.argv[1:5]
ONLY = sys.argv[5] if len(sys.argv) > 5 else None
ROUNDS = 5
DOWNLOAD_ROUNDS = 9
SIZE = 60_000_000


def timed(*cmds, output=None):
    """Wall time of the commands run one after the other, from a quiet start: the copy left by the
    previous round is deleted and every dirty page (the served file, earlier copies) written back
    first, so that no run pays for another's deletion or writeback."""
    if output and os.path.exists(output):
        os.remove(output)
    os.sync()
    t0 = time.perf_counter()
    for cmd in cmds:
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - t0


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# A short dictated sentence and a longer passage: the final text always encodes a full 30 s
# window, so its cost is nearly fixed and the real-time factor falls as the utterance grows.
UTTERANCES = [
    "Bonjour docteur, je vous adresse madame Durand pour un avis sur son traitement. Elle se plaint de douleurs au genou droit depuis trois semaines.",
    "Bonjour docteur, je vous adresse madame Durand pour un avis sur son traitement. Elle se plaint de douleurs au genou droit depuis trois semaines."
    " La radiographie ne montre pas de fracture. Je lui ai prescrit du paracétamol et du repos, et je vous remercie de bien vouloir la recevoir rapidement.",
]


def rtf(tmp):
    model = os.path.join(tmp, "base-q5_1.bin")
    subprocess.run([sys.executable, os.path.join(TOOLS, "make_speech_model.py"), model, "--shape", "base",
                    "--type", "q5_1"], check=True)
    for i, text in enumerate(UTTERANCES):
        wav, raw = os.path.join(tmp, "s%d.wav" % i), os.path.join(tmp, "s%d.raw" % i)
        subprocess.run(["espeak-ng", "-v", "fr", "-w", wav, text], check=True)
        subprocess.run(["sox", wav, "-r", "16000", "-c", "1", "-e", "float", "-b", "32", "-t", "raw", raw], check=True)
        print("== transcription (base size and shape, random weights, %d bytes), best of %d, load average %s"
              % (os.path.getsize(model), ROUNDS, load_average()), flush=True)
        subprocess.run([RTF_BENCH, model, VAD, raw, str(ROUNDS)], check=True)


def download(tmp):
    www = os.path.join(tmp, "www", "models")
    os.makedirs(www)
    path = os.path.join(www, "bench.bin")
    with open(path, "wb") as f:
        f.write(os.urandom(SIZE))
        os.fsync(f.fileno())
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
        partial = os.path.join(tmp, "bench.bin.partiel")  # where model_download_bench writes
        runs = {
            "curl": lambda: timed(["curl", "-s", "-o", out, url], output=out),
            "dgst": lambda: timed(["openssl", "dgst", "-sha256", path]),
            # The same download made durable, as the installation's flush does: what the disk adds.
            "curl+sync": lambda: timed(["curl", "-s", "-o", out, url], ["sync", out], output=out),
            # One download into the model directory, timed from outside like the others.
            "ours": lambda: timed([DOWNLOAD_BENCH, url, str(SIZE), digest, tmp, "1"], output=partial),
        }
        # Rounds interleaved, so that a change of load on this shared machine reaches all alike;
        # each round's ratio compares runs made seconds apart, and the median of those ratios is
        # the figure (the best of each alone may come from different moments). SHA-256, the
        # floor, runs at 140 to 270 MB/s depending on the virtual processor that a run lands on,
        # so single rounds swing either way.
        rounds = []
        for _ in range(DOWNLOAD_ROUNDS):
            rounds.append({name: run() for name, run in runs.items()})
    finally:
        nginx.terminate()
        nginx.wait()
    best = {name: min(r[name] for r in rounds) for name in runs}
    ratio = statistics.median(r["ours"] / max(r["curl"], r["dgst"]) for r in rounds)
    durable = statistics.median(r["ours"] / max(r["curl+sync"], r["dgst"]) for r in rounds)
    print("== model download, %d bytes over loopback, %d interleaved rounds, load average %s"
          % (SIZE, DOWNLOAD_ROUNDS, load_average()))
    for name, label in (("curl", "curl -o"), ("dgst", "openssl dgst -sha256"), ("curl+sync", "curl -o, then sync"),
                        ("ours", "download + SHA-256 + fsync")):
        print("%-27s best %.3f s (%.0f MB/s), median %.3f s"
              % (label + ":", best[name], SIZE / best[name] / 1e6, statistics.median(r[name] for r in rounds)))
    print("ratio to the slower of curl -o and openssl dgst (median of rounds): %.2f (target 1.2 or less -> %s)"
          % (ratio, "met" if ratio <= 1.2 else "NOT met"))
    print("ratio to the slower of curl -o then sync and openssl dgst (median of rounds): %.2f" % durable)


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
