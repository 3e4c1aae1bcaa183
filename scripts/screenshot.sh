#!/usr/bin/env bash
# Renders the main window with a municipality chosen into docs/screenshot.png (or the file named
# as the first argument). Runs the real program's start-up on a copy of the program folder, on
# Qt's offscreen platform, or under Xvfb with --xvfb. VELMARO_SCREENSHOT_SITE picks the
# municipality (default "L'Aquila (AQ)"); VELMARO_SCREENSHOT_SCREEN gives the offscreen screen as
# WIDTHxHEIGHT@RATIO in device-independent pixels (default 1920x1200@1; a 1920 x 1080 laptop at
# 150 % is 1280x720@1.5); VELMARO_SKIP_BUILD=1 uses the build as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
use_xvfb=0
if [ "${1:-}" = "--xvfb" ]; then
    use_xvfb=1
    shift
fi
out="${1:-docs/screenshot.png}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
build="${VELMARO_BUILD_DIR:-build}"
data="${VELMARO_DATA:-../shared/data}"
if [ "${VELMARO_SKIP_BUILD:-0}" != "1" ]; then
    scripts/build.sh --target velmaro_screenshot velmaro-db velmaro_pictures
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/program" "$tmp/work" "$(dirname "$out")"
cp -r "$build/program/." "$tmp/program/"
rm -f "$tmp/program/Uso.dat" "$tmp/program/newversion.exe" "$tmp/program/Settings.ini"
if [ ! -s "$tmp/program/Database.mdb" ]; then
    "$build/program/velmaro-db" build --data "$data" --out "$tmp/program/Database.mdb"
fi
cp "$build/tests/velmaro_screenshot" "$tmp/program/"
printf '[paths]\nwork=%s\n' "$tmp/work" >"$tmp/program/Settings.ini"
export VELMARO_SCREENSHOT_OUT="$out"
if [ "$use_xvfb" = "1" ]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x900x24 -dpi 96" "$tmp/program/velmaro_screenshot"
else
    screen="${VELMARO_SCREENSHOT_SCREEN:-1920x1200@1}"
    size="${screen%@*}"
    ratio="${screen#*@}"
    printf '{"screens": [{"name": "shot", "x": 0, "y": 0, "width": %s, "height": %s, "dpr": %s}]}\n' \
        "${size%x*}" "${size#*x}" "$ratio" >"$tmp/screen.json"
    QT_QPA_PLATFORM="offscreen:configfile=$tmp/screen.json" "$tmp/program/velmaro_screenshot"
fi
echo "screenshot: $out"
