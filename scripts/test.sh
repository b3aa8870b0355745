#!/usr/bin/env bash
# Builds everything (with all its set-up) and runs every test. Tests start the services they need
# themselves (Xvfb, D-Bus sessions, gnome-keyring, PulseAudio, softhsm2, loopback servers).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --tests
BUILD_DIR=${QUILLANE_BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))" --timeout 900 "$@"
