#!/usr/bin/env bash
# Builds quillane-desktop (with all its set-up) and runs it. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec "${QUILLANE_BUILD_DIR:-build}/quillane-desktop" "$@"
