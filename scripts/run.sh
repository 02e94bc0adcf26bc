#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
#   scripts/run.sh             the program, on the instrument attached by USB
#   scripts/run.sh --simulate  the program against a simulated instrument (no hardware needed)
set -euo pipefail
. "$(dirname "$0")/lib.sh"

simulate=0
for arg in "$@"; do
    case "$arg" in
        --simulate) simulate=1 ;;
        *) echo "usage: $0 [--simulate]" >&2; exit 2 ;;
    esac
done

ensure_packages "${BUILD_PACKAGES[@]}"
build_preset default

if [ "$simulate" -eq 1 ]; then
    # The program loads the D2XX library through the system loader; point the loader at the
    # simulator built as that library.
    export LD_LIBRARY_PATH="$ROOT/build/sim-lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    ensure_packages xvfb xauth
    echo "No display found: starting on a virtual X display (Xvfb)." >&2
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/build/bin/lackprov"
fi
exec "$ROOT/build/bin/lackprov"
