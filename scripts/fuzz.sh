#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a given time.
#   scripts/fuzz.sh [SECONDS] [JOBS] [TARGET...]
# SECONDS per target (default 30), JOBS targets at once (default 2), all targets when none named.
# Seeds come from tests/fuzz/corpus/<target>; what a run learns goes to $build/corpus/<target>,
# crashes to $build/crashes/<target>/, a log per target to $build/logs/. Exits 1 when any target
# crashed, leaked, timed out on one input or ran out of memory.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
jobs="${2:-2}"
shift $(( $# > 2 ? 2 : $# ))
build="${VELMARO_FUZZ_BUILD_DIR:-build-fuzz}"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELMARO_FUZZ=ON -DVELMARO_BUILD_BENCH=OFF \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
fi
cmake --build "$build" --target velmaro_fuzz -j"${VELMARO_FUZZ_BUILD_JOBS:-$(nproc)}" >/dev/null

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for t in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$t")"); done
fi
mkdir -p "$build/logs"

run_one() {
    local t="$1" max_len=4096
    local corpus="$build/corpus/$t" crashes="$build/crashes/$t"
    mkdir -p "$corpus" "$crashes"
    if [[ "$t" == workbook_fuzz ]]; then
        max_len=65536
        # The whole built template, as the "raw file" mode (first byte even) sees it.
        { printf '\0'; cat "$build/program/Modelli/Excel/Velmaro.xlsx"; } >"$corpus/template"
    fi
    ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/fuzz/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$crashes/" \
        "$corpus" "tests/fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1
}

failed=0
pids=()
names=()
for t in "${targets[@]}"; do
    while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n || true; done
    run_one "$t" &
    pids+=($!)
    names+=("$t")
done
for i in "${!pids[@]}"; do
    t="${names[$i]}"
    if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' || true)
    printf '%-20s %-7s %12s runs  (%s)\n' "$t" "$status" "${runs:-?}" "$build/logs/$t.log"
done
exit "$failed"
