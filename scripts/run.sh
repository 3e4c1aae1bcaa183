#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds, makes the database and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
program="${VELMARO_BUILD_DIR:-build}/program"
data="${VELMARO_DATA:-../shared/data}"
if [ ! -s "$program/Database.mdb" ]; then
    "$program/velmaro-db" build --data "$data" --out "$program/Database.mdb"
fi
if [ -x "$program/Velmaro.exe" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; }; then
    exec "$program/Velmaro.exe"
fi
# Without a display (or before the window exists) the command-line tool shows the main job.
exec "$program/velmaro-cli" --comune "L'Aquila (AQ)" --vn 50 --cu II
