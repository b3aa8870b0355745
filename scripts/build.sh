#!/usr/bin/env bash
# Everything needed before running or testing: Debian packages, npm packages, configure, build.
# Usage: scripts/build.sh [--tests]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh "${1:-}"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
BUILD_DIR=${QUILLANE_BUILD_DIR:-build}
generator=()
command -v ninja >/dev/null 2>&1 && [ ! -f "$BUILD_DIR/Makefile" ] && generator=(-G Ninja)
cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo}
cmake --build "$BUILD_DIR" -j"$(nproc)"
