#!/usr/bin/env bash
# The Windows path, checked on Linux: cross-compiles the link, the run-time D2XX loader, the
# simulated instrument as FTD2XX.DLL and a plain test program with MinGW-w64, and runs the program
# under wine twice:
#   1. FTD2XX.DLL beside the program (and a decoy in the current directory): the one beside the
#      program is loaded and the connect round trip goes through its stdcall functions;
#   2. no FTD2XX.DLL beside the program, the decoy in the current directory and on PATH: nothing
#      is loaded and no device is seen.
#   scripts/check-windows.sh [build-dir]        (default: build-mingw)
set -euo pipefail
. "$(dirname "$0")/lib.sh"

BUILD_DIR=${1:-build-mingw}
started=$(date +%s)

ensure_packages cmake ninja-build g++-mingw-w64-x86-64 wine wine64

cd "$ROOT"
echo "== windows: cross build" >&2
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/packaging/mingw-w64-x86_64.cmake" -DLACKPROV_WITH_QT=OFF >&2
cmake --build "$BUILD_DIR" -j2 --target windows_loader sim_ftd2xx planted_ftd2xx >&2

program="$BUILD_DIR/bin/windows_loader.exe"
simulator="$BUILD_DIR/sim-lib/FTD2XX.DLL"
decoy="$BUILD_DIR/planted/FTD2XX.DLL"
for file in "$program" "$simulator" "$decoy"; do
    [ -f "$file" ] || { echo "not built: $file" >&2; exit 1; }
done

# The D2XX functions must leave the DLL under their plain names, as the vendor's do.
exports=$(x86_64-w64-mingw32-objdump -p "$simulator" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -o 'FT_[A-Za-z]*' | sort | tr '\n' ' ')
expected="FT_Close FT_GetStatus FT_ListDevices FT_OpenEx FT_Purge FT_Read FT_SetBaudRate \
FT_SetDataCharacteristics FT_SetFlowControl FT_SetTimeouts FT_Write "
if [ "$exports" != "$expected" ]; then
    echo "FTD2XX.DLL exports: $exports" >&2
    echo "expected:           $expected" >&2
    exit 1
fi

work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/with-driver" "$work/without-driver" "$work/current"
cp "$program" "$simulator" "$work/with-driver/"
cp "$program" "$work/without-driver/"
cp "$decoy" "$work/current/"

echo "== windows: wine prefix" >&2
wineboot --init >/dev/null 2>&1 || true
wineserver -w

status=0
echo "== windows: FTD2XX.DLL beside the program" >&2
(cd "$work/current" && wine "$work/with-driver/windows_loader.exe" own-directory) || status=1
echo "== windows: FTD2XX.DLL only in the current directory and on PATH" >&2
(cd "$work/current" && WINEPATH="$(winepath -w "$work/current")" \
    wine "$work/without-driver/windows_loader.exe" planted-only) || status=1

echo "windows check took $(($(date +%s) - started)) s" >&2
[ "$status" -eq 0 ] && echo "windows check passed" || echo "windows check FAILED"
exit "$status"
