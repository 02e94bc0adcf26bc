#!/usr/bin/env bash
# Benchmarks, not tests: builds them in build-bench and prints one line per figure.
#   (a) start-up to the first painted window, against an empty Qt Widgets window
#   (b) peak resident memory at that moment, same pair
#   (c) each click handler's wall time over the pauses the instrument needs (real pauses)
#   (d) time to spool one protocol page to a private CUPS queue
#   (e) the same with the kept copy of each protocol (PDF and journal row), and without
#   (f) keeping one copy with a journal of 0, 10 000 and 100 000 rows
#   (g) Protokollarkiv on a journal of 100 000 rows: opening, and narrowing per typed character
#   (h) Alla mätvärden reading 8 measurements, over the pauses the instrument needs (real pauses)
# Nothing is asserted: the figures are for reading. Takes about a minute and a half after the build.
#   bench/run.sh [build-dir]        (default: build-bench)
set -euo pipefail
. "$(dirname "$0")/../scripts/lib.sh"

BUILD_DIR=${1:-build-bench}
ensure_packages "${BUILD_PACKAGES[@]}" cups cups-client cups-bsd printer-driver-cups-pdf

cd "$ROOT"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$BUILD_DIR" -j2 --target bench_window_lackprov bench_window_empty bench_startup \
    bench_handlers bench_spool bench_keep bench_lists >&2

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=offscreen
bin="$BUILD_DIR/bin"

started=$(date +%s)
"$bin/bench_startup" "$bin/bench_window_lackprov" "$bin/bench_window_empty" 9
"$bin/bench_handlers" 3
"$bin/bench_spool" 6
"$bin/bench_keep" 15
"$bin/bench_lists" 3
echo "benchmarks took $(($(date +%s) - started)) s (without the build)" >&2
