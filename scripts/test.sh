#!/usr/bin/env bash
# Installs what the tests need, checks formatting, builds and runs the whole test suite.
# Extra arguments go to ctest, e.g.  scripts/test.sh -R window
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" clang-format xvfb xauth x11-utils openbox \
    cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils clang-14 libclang-rt-14-dev \
    libreoffice-calc-nogui python3-fusepy fuse3

cd "$ROOT"
echo "== clang-format" >&2
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror

echo "== build" >&2
build_preset default

echo "== tests" >&2
ctest --preset default "$@"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer: any report fails
# the test that made it (LeakSanitizer included; it reports nothing for Qt here, so nothing is
# suppressed).
echo "== sanitizer build and tests" >&2
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
build_preset asan
ctest --preset asan "$@"
unset ASAN_OPTIONS UBSAN_OPTIONS

# Each fuzz target for its bounded number of runs (clang-14, libFuzzer).
echo "== fuzzing" >&2
"$ROOT/scripts/fuzz.sh"
