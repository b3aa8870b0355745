#!/usr/bin/env bash
# The native code (shell modules, framework layer, veilbox, the dictation engine's own code) built
# with AddressSanitizer and UndefinedBehaviorSanitizer in a build directory of its own, then its
# GoogleTest suites and the fuzz targets (each for a bounded time). Any report fails the run.
# Usage: scripts/test-sanitizers.sh [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --tests
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
DIR=${QUILLANE_SANITIZE_BUILD_DIR:-build-sanitize}
generator=()
command -v ninja >/dev/null 2>&1 && [ ! -f "$DIR/Makefile" ] && generator=(-G Ninja)
cmake -S . -B "$DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLANE_SANITIZE=ON
cmake --build "$DIR" -j"$(nproc)"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$DIR" -L 'gtest|fuzz' --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))" --timeout 900 "$@"
