#!/usr/bin/python3
"""Update package verification and download, each beside its baseline in the same run:
verification of a 100 MiB "ED"-signed package beside b2sum and minisign -Vm on the same file, and
the facility's download with verification from the loopback HTTPS server beside curl alone.

Usage: run_bench.py UPDATER_BENCH UPDATE_SERVER SECRET_KEY PUBLIC_KEY [MIB]
"""
import base64
import json
import os
import subprocess
import sys
import tempfile
import time

BENCH, SERVER, KEY, PUB = sys.argv[1:5]
MIB = int(sys.argv[5]) if len(sys.argv) > 5 else 100
ROUNDS = 5


def best(cmd):
    times = []
    for _ in range(ROUNDS):
        t0 = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - t0)
    return min(times)


with tempfile.TemporaryDirectory() as d:
    package = os.path.join(d, "paquet.AppImage")
    with open(package, "wb") as f:
        f.write(os.urandom(MIB << 20))
    subprocess.run(["minisign", "-S", "-s", KEY, "-m", package, "-x", package + ".minisig", "-t", "version:9.9.9"],
                   check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    sig_b64 = os.path.join(d, "sig.b64")
    pub_b64 = os.path.join(d, "pub.b64")
    with open(sig_b64, "w") as f:
        f.write(base64.b64encode(open(package + ".minisig", "rb").read()).decode())
    with open(pub_b64, "w") as f:
        f.write(base64.b64encode(open(PUB, "rb").read()).decode())
    best(["cat", package])  # warm the page cache

    b2 = best(["b2sum", package])
    ms = best(["minisign", "-Vm", package, "-x", package + ".minisig", "-p", PUB])
    ours = float(subprocess.check_output([BENCH, "verify", package, sig_b64, pub_b64, "9.9.9", str(ROUNDS)]).split()[0])

    def ssl(*args):
        subprocess.run(["openssl", *args], cwd=d, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    ssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=bench",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    ssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(d, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\n")
    ssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
        "-out", "server.pem", "-extfile", "server.ext")
    with open(os.path.join(d, "routes.json"), "w") as f:
        json.dump({"/p": {"file": package}}, f)
    server = subprocess.Popen(["/usr/bin/python3", SERVER, os.path.join(d, "routes.json"), os.path.join(d, "log"),
                               os.path.join(d, "server.pem"), os.path.join(d, "server.key")], stdout=subprocess.PIPE)
    try:
        url = "https://127.0.0.1:%s/p" % server.stdout.readline().decode().strip()
        ca = os.path.join(d, "ca.pem")
        curl = best(["curl", "-s", "--cacert", ca, "-o", "/dev/null", url])
        out = subprocess.check_output([BENCH, "download", url, sig_b64, pub_b64, ca, "9.9.9", str(ROUNDS)]).split()
        dl, growth, size = float(out[0]), int(out[1]), int(out[2])
    finally:
        server.kill()

    load = os.getloadavg()
    print("update package of %d MiB, best of %d, load average %.2f %.2f %.2f" % (MIB, ROUNDS, *load))
    print("  verification: b2sum %.0f ms, minisign -Vm %.0f ms, facility %.0f ms (%.2f x b2sum)"
          % (b2 * 1e3, ms * 1e3, ours * 1e3, ours / b2))
    print("  download: curl alone %.0f ms, facility with verification %.0f ms (%.2f x curl)"
          % (curl * 1e3, dl * 1e3, dl / curl))
    print("  peak memory growth of the download: %.1f MiB (%.2f x the package)" % (growth / 2**20, growth / size))
