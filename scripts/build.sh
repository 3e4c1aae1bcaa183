#!/usr/bin/env bash
# Configures and builds the project into build/ (program folder: build/program).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VELMARO_BUILD_DIR:-build}"
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VELMARO_BUILD_TYPE:-RelWithDebInfo}" ${VELMARO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" "$@"
