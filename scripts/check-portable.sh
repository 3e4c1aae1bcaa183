#!/usr/bin/env bash
# Keeps the code portable: every production source compiled with MinGW-w64 (syntax only).
# Uses the compile commands of the build folder (configured by scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build="${VELMARO_BUILD_DIR:-build}"
if [ ! -f "$build/compile_commands.json" ]; then
    scripts/build.sh
fi
/usr/bin/python3 scripts/check-portable.py "$build" "$@"
