#!/usr/bin/python3
"""Marks the package kind into a built quillane-desktop, as packaging does: overwrites the 16
bytes after the marker's prefix with the kind's name, padded with zero bytes.

Usage: mark-package-kind.py EXECUTABLE KIND   (KIND: deb, rpm, appimage, other, none)
"""
import sys

PREFIX = b"QUILLANE-PACKAGE-" + b"KIND:"  # split, so that this file never holds the marker itself
LENGTH = 16

path, kind = sys.argv[1], sys.argv[2]
if kind not in ("deb", "rpm", "appimage", "other", "none"):
    sys.exit("kind: deb, rpm, appimage, other or none")
with open(path, "rb") as f:
    data = bytearray(f.read())
at = data.find(PREFIX)
if at < 0 or data.find(PREFIX, at + 1) >= 0:
    sys.exit("the marker must appear exactly once in " + path)
start = at + len(PREFIX)
data[start:start + LENGTH] = kind.encode().ljust(LENGTH, b"\0")
with open(path, "r+b") as f:
    f.write(data)
