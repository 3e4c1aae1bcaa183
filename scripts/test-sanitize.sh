#!/usr/bin/env bash
# Builds the engine and catalogue tests with AddressSanitizer + UndefinedBehaviorSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
export VELMARO_BUILD_DIR="${VELMARO_BUILD_DIR:-build-asan}"
export VELMARO_BUILD_TYPE=Debug
export VELMARO_CMAKE_ARGS="-DVELMARO_SANITIZE=ON -DVELMARO_BUILD_BENCH=OFF"
targets=(engine_tests catalogue_tests)
scripts/build.sh --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
    "$VELMARO_BUILD_DIR/tests/$t"
done
