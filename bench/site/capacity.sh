#!/usr/bin/env bash
# Sets the batch on every core beside what the machine gives at the same time: the `--jobs` case
# of site_bench on all cores, one thread alone on one core, then one single-thread run pinned to
# each core, all at once. On a shared or virtual host the last differs from cores × one thread.
# Usage: bench/site/capacity.sh [BUILD_DIR]   (default: build)
set -euo pipefail
bench="${1:-build}/bench/site_bench"
cores=$(nproc)
rate() { # prints the median items per second of the benchmarks matching $2, run as "$1"
    $1 "$bench" --benchmark_filter="$2" --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true 2>&1 |
        grep median | grep -o 'items_per_second=[0-9.]*[kMG]' | sed 's/items_per_second=//'
}
all=$(rate "" 'csv_10x_jobs_all')
one=$(rate "taskset -c 0" 'csv_10x$')
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
for ((c = 0; c < cores; ++c)); do
    rate "taskset -c $c" 'csv_10x$' > "$folder/$c" &
done
wait
python3 - "$all" "$one" "$cores" "$folder" <<'PY'
import pathlib, sys
scale = {"k": 1e3, "M": 1e6, "G": 1e9}
def value(text): return float(text[:-1]) * scale[text[-1]]
every, one, cores = value(sys.argv[1]), value(sys.argv[2]), int(sys.argv[3])
together = sum(value(p.read_text().strip()) for p in pathlib.Path(sys.argv[4]).iterdir())
print(f"--jobs {cores}: {every / 1e6:.2f} M/s; one thread: {one / 1e3:.0f} k/s; "
      f"{cores} one-thread runs at once: {together / 1e6:.2f} M/s ({together / (cores * one):.2f} x)")
print(f"--jobs {cores} against {cores} x one thread: {every / (cores * one):.3f}; "
      f"against the runs at once: {every / together:.3f}")
PY
