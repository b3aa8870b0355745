#!/usr/bin/python3
"""Writes the Silero voice-activity model of an ONNX file (its weights are plain initializers) in
the ggml file layout that whisper.cpp's VAD loader reads.

Usage: silero_onnx_to_ggml.py INPUT.onnx OUTPUT.bin
"""
import struct
import sys

import numpy as np
import onnx
from onnx import numpy_helper

MAGIC = 0x67676D6C  # "ggml"
VERSION = (6, 2, 0)
WINDOW = 512        # samples per examined window at 16 kHz
CONTEXT = 64        # samples carried over from the previous window
ENCODER = [(129, 128), (128, 64), (64, 64), (64, 128)]  # (in, out) channels, kernel 3
LSTM = 128

# ONNX initializer -> tensor name in the ggml file. Convolution weights are stored in half
# precision, everything else in single precision, as the loader expects.
TENSORS = [
    ("model.encoder.%d.reparam_conv.weight" % i, True) for i in range(4)
] + [
    ("model.encoder.%d.reparam_conv.bias" % i, False) for i in range(4)
] + [
    ("model.decoder.rnn.weight_ih", False),
    ("model.decoder.rnn.weight_hh", False),
    ("model.decoder.rnn.bias_ih", False),
    ("model.decoder.rnn.bias_hh", False),
    ("model.decoder.decoder.2.weight", True),
    ("model.decoder.decoder.2.bias", False),
    ("model.stft.forward_basis_buffer", True),
]


def write_tensor(out, name, array, half):
    if name == "model.stft.forward_basis_buffer":
        data = array  # keep (258, 1, 256): the loader wants three dimensions
    else:
        data = np.squeeze(array)
    dims = list(reversed(data.shape))  # ggml lists the fastest dimension first
    data = data.astype(np.float16 if half else np.float32)
    key = ("_" + name).encode()
    out.write(struct.pack("<iii", len(dims), len(key), 1 if half else 0))
    for d in dims:
        out.write(struct.pack("<i", d))
    out.write(key)
    out.write(np.ascontiguousarray(data).tobytes())


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    model = onnx.load(sys.argv[1])
    weights = {i.name: numpy_helper.to_array(i) for i in model.graph.initializer}
    missing = [n for n, _ in TENSORS if n not in weights]
    if missing:
        sys.exit("tenseurs absents du modèle ONNX : " + ", ".join(missing))
    with open(sys.argv[2], "wb") as out:
        kind = b"silero-16k"
        out.write(struct.pack("<Ii", MAGIC, len(kind)))
        out.write(kind)
        out.write(struct.pack("<iii", *VERSION))
        out.write(struct.pack("<ii", WINDOW, CONTEXT))
        out.write(struct.pack("<i", len(ENCODER)))
        for cin, cout in ENCODER:
            out.write(struct.pack("<iii", cin, cout, 3))
        out.write(struct.pack("<ii", LSTM, LSTM))  # LSTM input and hidden sizes
        out.write(struct.pack("<ii", LSTM, 1))     # final convolution in and out
        for name, half in TENSORS:
            write_tensor(out, name, weights[name], half)


if __name__ == "__main__":
    main()
