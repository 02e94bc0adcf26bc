#!/usr/bin/env bash
# Installs what the tests need, checks formatting, builds and runs the whole test suite.
# Extra arguments go to ctest, e.g.  scripts/test.sh -R window
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" clang-format xvfb xauth \
    cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils

cd "$ROOT"
echo "== clang-format" >&2
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror

echo "== build" >&2
build_preset default

echo "== tests" >&2
ctest --preset default "$@"
