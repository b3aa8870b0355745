#!/usr/bin/python3
"""The engine program against real parts: its modes and output lines, dictation over a sample file
made by espeak-ng and sox, and live dictation from a PulseAudio server started for each test.

Usage: engine_test.py Modes|FileDictation|Microphone (the engines come from the environment:
DICTEE_ESSAI, the test resource tree, and DICTEE_RELEASE, the release engine).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ESSAI = os.environ["DICTEE_ESSAI"]
ENGINE = os.path.join(ESSAI, "resources/agent/bin/quillane-dictee")
RELEASE = os.environ["DICTEE_RELEASE"]
MODELS = os.path.join(ESSAI, "modeles")
RATE = 16000
SILENCE_100MS = b"\0" * 6400


def speech(tmp, sentence):
    """16 kHz mono float samples of a French sentence spoken by espeak-ng."""
    wav, raw = os.path.join(tmp, "s.wav"), os.path.join(tmp, "s.raw")
    subprocess.run(["espeak-ng", "-v", "fr", "-w", wav, sentence], check=True)
    subprocess.run(["sox", wav, "-r", "16000", "-c", "1", "-e", "float", "-b", "32", "-t", "raw", raw], check=True)
    with open(raw, "rb") as f:
        return f.read()


def silence(seconds):
    return b"\0" * (int(seconds * RATE) * 4)


class EngineCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dictee-")
        self.models = os.path.join(self.tmp, "modeles")
        shutil.copytree(MODELS, self.models)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def env(self, **extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "QUILLANE_DICTEE_MODELES": self.models}
        env.update(extra)
        return {k: v for k, v in env.items() if v is not None}

    def run_engine(self, args, engine=ENGINE, stdin=b"", **env):
        p = subprocess.run([engine] + args, input=stdin, capture_output=True, env=self.env(**env), timeout=300)
        self.assertEqual(p.stderr, b"", "the engine writes nothing to standard error")
        return p.returncode, p.stdout.decode().splitlines()

    def results(self, lines):
        return [json.loads(l) for l in lines if l.startswith('{"texte"')]


class Modes(EngineCase):
    def test_verifier(self):
        self.assertEqual(self.run_engine(["--verifier", "ignored"]), (0, ['{"etat":"pret"}']))
        speech_model = os.path.join(self.models, "ggml-base-q5_1.bin")
        with open(speech_model, "rb") as f:
            good = f.read()
        for bad in (good[:-1], good[:100] + bytes([good[100] ^ 1]) + good[101:]):
            with open(speech_model, "wb") as f:
                f.write(bad)
            self.assertEqual(self.run_engine(["--verifier"]), (1, ['{"erreur":"modele"}']))
        os.remove(speech_model)
        self.assertEqual(self.run_engine(["--verifier"]), (1, ['{"erreur":"modele"}']))

    def test_catalogue(self):
        rc, lines = self.run_engine(["--modeles"], engine=RELEASE, QUILLANE_DICTEE_MODELES="/nulle/part")
        self.assertEqual(rc, 0)
        self.assertEqual(len(lines), 1)
        cat = json.loads(lines[0])
        self.assertEqual(cat["dossier"], "/nulle/part")
        self.assertEqual([(m["fichier"], m["octets"]) for m in cat["modeles"]],
                         [("ggml-silero-v6.2.0.bin", 885098), ("ggml-base-q5_1.bin", 59707625)])
        for m in cat["modeles"]:
            self.assertRegex(m["sha256"], "^[0-9a-f]{64}$")
        self.assertTrue(lines[0].startswith('{"dossier":"/nulle/part","modeles":[{"fichier":"ggml-silero-v6.2.0.bin","sha256":"'))
        self.assertTrue(lines[0].endswith(',"octets":59707625}]}'))

    def test_catalogue_directory(self):
        cases = [
            ({"QUILLANE_DICTEE_MODELES": '/a"b\x01c'}, '"dossier":"/a\\"b\\u0001c"'),
            ({"QUILLANE_DICTEE_MODELES": "", "XDG_DATA_HOME": "/x", "HOME": "/h"}, '"/x/eu.quillane.desktop/dictee"'),
            ({"QUILLANE_DICTEE_MODELES": None, "HOME": "/h"}, '"/h/.local/share/eu.quillane.desktop/dictee"'),
        ]
        for env, want in cases:
            rc, lines = self.run_engine(["--modeles"], **env)
            self.assertEqual(rc, 0)
            self.assertIn(want, lines[0])
        self.assertEqual(self.run_engine(["--modeles"], QUILLANE_DICTEE_MODELES=None, HOME=""), (1, ['{"erreur":"modele"}']))
        self.assertEqual(self.run_engine(["--verifier"], QUILLANE_DICTEE_MODELES=None), (1, ['{"erreur":"modele"}']))

    def test_start_up_failures(self):
        samples = os.path.join(self.tmp, "vide.raw")
        open(samples, "wb").close()
        for tag in ("xx", "-fr", "fren-FR", "--fichier"):
            self.assertEqual(self.run_engine([tag, "--fichier", samples]), (1, ['{"erreur":"langue"}']), tag)
        self.assertEqual(self.run_engine(["fr", "--fichier", os.path.join(self.tmp, "absent.raw")]),
                         (1, ['{"erreur":"micro"}']))
        # A language check comes before the models; the models before the input.
        os.remove(os.path.join(self.models, "ggml-silero-v6.2.0.bin"))
        self.assertEqual(self.run_engine(["fr", "--fichier", samples]), (1, ['{"erreur":"modele"}']))
        self.assertEqual(self.run_engine(["zz", "--fichier", samples]), (1, ['{"erreur":"langue"}']))


class FileDictation(EngineCase):
    def test_two_utterances_give_two_final_texts(self):
        first = speech(self.tmp, "Bonjour, je dicte une lettre au docteur Martin.")
        second = speech(self.tmp, "Merci de votre attention.")
        path = os.path.join(self.tmp, "parole.raw")
        with open(path, "wb") as f:
            f.write(silence(1.0) + first + silence(1.5) + second + silence(1.5))
        rc, lines = self.run_engine(["Fr-be", "--fichier", path])
        self.assertEqual(rc, 0)
        self.assertEqual(lines[0], '{"etat":"ecoute"}')
        results = self.results(lines[1:])
        self.assertEqual(len(results) + 1, len(lines), "every other line is a result line")
        finals = [r for r in results if r["final"]]
        self.assertEqual(len(finals), 2, lines)
        self.assertTrue(all(r["texte"] for r in finals))

    def test_silence_and_short_files_print_no_text(self):
        for name, data in (("silence.raw", silence(3.0)), ("court.raw", b"\x01" * 8001)):
            path = os.path.join(self.tmp, name)
            with open(path, "wb") as f:
                f.write(data)
            self.assertEqual(self.run_engine(["fr", "--fichier", path]), (0, ['{"etat":"ecoute"}']), name)


class PulseServer:
    """A user PulseAudio server on a temporary socket whose default source is a pipe we feed."""

    def __init__(self, tmp):
        self.dir = os.path.join(tmp, "pulse")
        os.makedirs(self.dir)
        self.socket = os.path.join(self.dir, "native")
        self.fifo = os.path.join(self.dir, "micro.fifo")
        script = os.path.join(self.dir, "default.pa")
        with open(script, "w") as f:
            f.write("load-module module-native-protocol-unix socket=%s auth-anonymous=1\n" % self.socket)
            f.write("load-module module-pipe-source source_name=micro file=%s format=float32le rate=16000 channels=1\n"
                    % self.fifo)
            f.write("set-default-source micro\n")
        env = dict(os.environ, HOME=self.dir, XDG_RUNTIME_DIR=self.dir, XDG_CONFIG_HOME=self.dir)
        self.proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "-F", script], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while not (os.path.exists(self.socket) and os.path.exists(self.fifo)):
            if self.proc.poll() is not None or time.time() > deadline:
                raise RuntimeError("PulseAudio did not start")
            time.sleep(0.05)
        self.stop_feeding = threading.Event()
        self.sent = threading.Event()
        self.feeder = None

    def feed(self, audio):
        """Writes the audio, then silence at about real time until told to stop."""
        def run():
            with open(self.fifo, "wb", buffering=0) as f:
                for i in range(0, len(audio), 6400):
                    f.write(audio[i:i + 6400])
                self.sent.set()
                while not self.stop_feeding.is_set():
                    f.write(SILENCE_100MS)
                    time.sleep(0.1)
        self.feeder = threading.Thread(target=run, daemon=True)
        self.feeder.start()

    def close(self):
        self.stop_feeding.set()
        self.proc.terminate()
        self.proc.wait(timeout=30)


class Microphone(EngineCase):
    def setUp(self):
        super().setUp()
        self.pulse = PulseServer(self.tmp)

    def tearDown(self):
        self.pulse.close()
        super().tearDown()

    def start(self, tag="fr-FR"):
        env = self.env(PULSE_SERVER="unix:" + self.pulse.socket, HOME=self.tmp, XDG_RUNTIME_DIR=self.tmp)
        return subprocess.Popen([ENGINE, tag], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env)

    def read_line(self, proc):
        line = proc.stdout.readline().decode()
        self.assertTrue(line.endswith("\n"), "a whole line, then the end of output")
        return line[:-1]

    def test_live_dictation_segments_and_stops(self):
        audio = (silence(0.5) + speech(self.tmp, "Le patient est arrivé ce matin.") + silence(1.5)
                 + speech(self.tmp, "Il repart demain.") + silence(1.5))
        proc = self.start()
        self.assertEqual(self.read_line(proc), '{"etat":"ecoute"}')
        self.pulse.feed(audio)  # the source drops what it receives before anyone records
        finals = []
        while len(finals) < 2:  # both utterances close on their trailing silence, before any stop
            r = json.loads(self.read_line(proc))
            self.assertEqual(list(r), ["texte", "final"])
            if r["final"]:
                finals.append(r["texte"])
        proc.stdin.write(b"stop\n")
        proc.stdin.flush()
        out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err, b"")
        self.assertTrue(all(finals))
        for line in out.decode().splitlines():  # what followed the stop: at most result lines
            self.assertTrue(line.startswith('{"texte"'), line)

    def test_end_of_input_stops_like_stop(self):
        proc = self.start("en")
        self.assertEqual(self.read_line(proc), '{"etat":"ecoute"}')
        self.pulse.feed(silence(0.5))
        proc.stdin.write(b"Stop\nstop \n")
        proc.stdin.close()
        self.assertEqual(proc.wait(timeout=60), 0)
        self.assertEqual(proc.stdout.read(), b"")

    def test_no_server_is_micro(self):
        for args in (["fr-FR"], ["fr-FR", "--fichier"]):
            env = self.env(PULSE_SERVER="unix:" + os.path.join(self.tmp, "personne"), HOME=self.tmp)
            p = subprocess.run([ENGINE] + args, input=b"", capture_output=True, env=env, timeout=60)
            self.assertEqual((p.returncode, p.stdout), (1, b'{"erreur":"micro"}\n'), args)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
