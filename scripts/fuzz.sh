#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 in build-fuzz and runs each one from its seed corpus.
#   scripts/fuzz.sh               bounded runs, as the test command does (a minute or two)
#   scripts/fuzz.sh --long [S]    each target for S seconds (default 600), keeping what it finds
#                                 in build-fuzz/corpus/<target>
# A finding stops the run with a non-zero exit; its input is left in build-fuzz/findings.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# Runs per target for the bounded run: where coverage stops growing on a 2-core machine.
declare -A RUNS=([fuzz_record]=60000 [fuzz_module1]=24000 [fuzz_handlers]=40000)
# Longest input per target: a whole reply buffer and more.
declare -A MAX_LEN=([fuzz_record]=400 [fuzz_module1]=2048 [fuzz_handlers]=2048)

long=0
seconds=600
case "${1:-}" in
    "") ;;
    --long) long=1; seconds=${2:-600} ;;
    *) echo "usage: $0 [--long [seconds]]" >&2; exit 2 ;;
esac

ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

cd "$ROOT"
dir=build-fuzz
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++-14 -DLACKPROV_FUZZ=ON >&2
fi
cmake --build "$dir" -j2 --target "${!RUNS[@]}" >&2

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$ROOT/fuzz/lsan.supp
export QT_QPA_PLATFORM=offscreen
mkdir -p "$dir/findings"
for target in fuzz_record fuzz_module1 fuzz_handlers; do
    echo "== $target" >&2
    seeds="$ROOT/fuzz/corpus/${target#fuzz_}"
    if [ "$long" -eq 1 ]; then
        work="$dir/corpus/$target"
        mkdir -p "$work"
        limit=(-max_total_time="$seconds")
    else
        work=$(mktemp -d)
        limit=(-runs="${RUNS[$target]}" -seed=1)
    fi
    log="$dir/findings/$target.log"
    if ! "$dir/bin/$target" "${limit[@]}" -max_len="${MAX_LEN[$target]}" -len_control=0 \
        -print_final_stats=1 -artifact_prefix="$dir/findings/$target-" "$work" "$seeds" >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "$target: FINDING (input saved under $dir/findings/)" >&2
        exit 1
    fi
    # The closing coverage line, runs and speed.
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 >&2
    grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" >&2
    [ "$long" -eq 1 ] || rm -rf "$work"
done
