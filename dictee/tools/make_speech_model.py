#!/usr/bin/python3
"""Writes a speech model in whisper.cpp's ggml file layout with random weights: the layout, the
shapes and the compute cost are those of a real model of the same dimensions, the words are not.

Usage: make_speech_model.py OUTPUT.bin [--shape tiny-test|base] [--type f16|q5_1] [--seed N]
"""
import argparse
import struct

import numpy as np

MAGIC = 0x67676D6C
SHAPES = {
    # A very small multilingual model for the tests (loading and recognition really run).
    "tiny-test": dict(n_audio_ctx=1500, state=64, heads=2, audio_layers=1, n_text_ctx=32, text_layers=1),
    # The dimensions of the published base model.
    "base": dict(n_audio_ctx=1500, state=512, heads=8, audio_layers=6, n_text_ctx=448, text_layers=6),
}
N_VOCAB = 51865   # multilingual vocabulary size
N_WORDS = 50257   # plain text tokens written into the file; the loader names the special ones
N_MELS = 80
N_FFT = 201
FTYPES = {"f16": 1, "q5_1": 9}
GGML_F32, GGML_F16, GGML_Q5_1 = 0, 1, 7


class Writer:
    def __init__(self, out, rng, wtype):
        self.out, self.rng, self.wtype = out, rng, wtype

    def _header(self, name, dims, ttype):
        key = name.encode()
        self.out.write(struct.pack("<iii", len(dims), len(key), ttype))
        for d in dims:
            self.out.write(struct.pack("<i", d))
        self.out.write(key)

    def f32(self, name, dims, fill=None):
        n = int(np.prod(dims))
        data = np.full(n, fill, np.float32) if fill is not None else self.rng.normal(0, 0.02, n).astype(np.float32)
        self._header(name, dims, GGML_F32)
        self.out.write(data.tobytes())

    def f16(self, name, dims):
        n = int(np.prod(dims))
        self._header(name, dims, GGML_F16)
        self.out.write(self.rng.normal(0, 0.02, n).astype(np.float16).tobytes())

    def weight(self, name, dims):
        """A matrix in the model's weight type (dims: fastest first)."""
        if self.wtype == "f16":
            return self.f16(name, dims)
        n = int(np.prod(dims))
        assert dims[0] % 32 == 0
        blocks = n // 32
        # Q5_1 block: half delta, half minimum, 32 high bits, 16 bytes of low nibbles.
        block = np.dtype([("d", "<f2"), ("m", "<f2"), ("qh", "<u4"), ("qs", "u1", 16)])
        data = np.zeros(blocks, block)
        data["d"] = np.float16(0.002)
        data["m"] = np.float16(-0.032)
        data["qh"] = self.rng.integers(0, 2**32, blocks, dtype=np.uint64).astype(np.uint32)
        data["qs"] = self.rng.integers(0, 256, (blocks, 16), dtype=np.uint8)
        self._header(name, dims, GGML_Q5_1)
        self.out.write(data.tobytes())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("output")
    ap.add_argument("--shape", default="tiny-test", choices=SHAPES)
    ap.add_argument("--type", default="f16", choices=FTYPES)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    s = SHAPES[args.shape]
    rng = np.random.default_rng(args.seed)
    st, ctx_a, ctx_t = s["state"], s["n_audio_ctx"], s["n_text_ctx"]
    with open(args.output, "wb") as out:
        out.write(struct.pack("<I", MAGIC))
        out.write(struct.pack("<11i", N_VOCAB, ctx_a, st, s["heads"], s["audio_layers"], ctx_t, st, s["heads"],
                              s["text_layers"], N_MELS, FTYPES[args.type] + 2000))
        out.write(struct.pack("<ii", N_MELS, N_FFT))
        out.write(np.abs(rng.normal(0, 0.01, N_MELS * N_FFT)).astype(np.float32).tobytes())
        out.write(struct.pack("<i", N_WORDS))
        for i in range(N_WORDS):
            # Every single byte first (the decoder looks some of them up), then made-up words.
            word = bytes([i]) if i < 256 else (" w%d" % i).encode()
            out.write(struct.pack("<I", len(word)))
            out.write(word)
        w = Writer(out, rng, args.type)
        w.f32("encoder.positional_embedding", [st, ctx_a])
        w.f16("encoder.conv1.weight", [3, N_MELS, st])
        w.f32("encoder.conv1.bias", [1, st], 0.0)
        w.f16("encoder.conv2.weight", [3, st, st])
        w.f32("encoder.conv2.bias", [1, st], 0.0)
        w.f32("encoder.ln_post.weight", [st], 1.0)
        w.f32("encoder.ln_post.bias", [st], 0.0)
        for side, layers in (("encoder", s["audio_layers"]), ("decoder", s["text_layers"])):
            if side == "decoder":
                w.f32("decoder.positional_embedding", [st, ctx_t])
                w.weight("decoder.token_embedding.weight", [st, N_VOCAB])
                w.f32("decoder.ln.weight", [st], 1.0)
                w.f32("decoder.ln.bias", [st], 0.0)
            for i in range(layers):
                attns = ["attn"] + (["cross_attn"] if side == "decoder" else [])
                p = "%s.blocks.%d." % (side, i)
                w.f32(p + "mlp_ln.weight", [st], 1.0)
                w.f32(p + "mlp_ln.bias", [st], 0.0)
                w.weight(p + "mlp.0.weight", [st, 4 * st])
                w.f32(p + "mlp.0.bias", [4 * st], 0.0)
                w.weight(p + "mlp.2.weight", [4 * st, st])
                w.f32(p + "mlp.2.bias", [st], 0.0)
                for a in attns:
                    w.f32(p + a + "_ln.weight", [st], 1.0)
                    w.f32(p + a + "_ln.bias", [st], 0.0)
                    w.weight(p + a + ".query.weight", [st, st])
                    w.f32(p + a + ".query.bias", [st], 0.0)
                    w.weight(p + a + ".key.weight", [st, st])
                    w.weight(p + a + ".value.weight", [st, st])
                    w.f32(p + a + ".value.bias", [st], 0.0)
                    w.weight(p + a + ".out.weight", [st, st])
                    w.f32(p + a + ".out.bias", [st], 0.0)


if __name__ == "__main__":
    main()
