#!/usr/bin/env bash
# The Windows setup program, built on Linux: Qt for Windows (scripts/windows-qt.sh, cached),
# lackprov.exe cross-compiled against it, deployed into one folder with the DLLs and plugins it
# loads, and packed by NSIS into a setup program. Prints the setup program's path on stdout.
#   scripts/build-windows.sh [build-dir]        (default: build-windows)
# For the setup check's upgrade test only: LACKPROV_NEXT_PATCH_VERSION=ON builds the next patch
# version, and LACKPROV_LEAVE_OUT=<deployed file> leaves that file out of the setup program.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

BUILD_DIR=${1:-build-windows}
ensure_packages cmake ninja-build g++-mingw-w64-x86-64-posix qt6-translations-l10n nsis \
    librsvg2-bin icoutils

cd "$ROOT"
qt=$("$ROOT/scripts/windows-qt.sh")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

echo "== windows setup: cross build against $qt" >&2
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/packaging/windows/mingw-w64-x86_64-qt.cmake" \
    -DLACKPROV_WINDOWS_QT="$qt" -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" \
    -DLACKPROV_WITH_SERIALPORT=OFF -DLACKPROV_WITH_TESTS=OFF \
    -DLACKPROV_NEXT_PATCH_VERSION="${LACKPROV_NEXT_PATCH_VERSION:-OFF}" >&2
cmake --build "$BUILD_DIR" -j"$(nproc)" --target lackprov >&2

dist="$ROOT/$BUILD_DIR/dist"
rm -rf "$dist"
mkdir -p "$dist"
cp "$BUILD_DIR/bin/lackprov.exe" "$dist/"

# The plugins the program loads: the platform and the style. (Qt 6 prints on Windows from
# Qt6PrintSupport.dll itself; there is no print support plugin any more.)
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
    [ -f "$qt/plugins/$plugin" ] || { echo "not in the Qt build: $plugin" >&2; exit 1; }
    mkdir -p "$dist/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$dist/$plugin"
done

# The DLLs a PE file imports, by name.
imports() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
}
# Where a DLL that Windows does not bring comes from: the Qt build or the compiler's run time.
find_dll() {
    local candidate
    for candidate in "$qt/bin/$1" "$(x86_64-w64-mingw32-g++-posix -print-file-name="$1")" \
        "/usr/x86_64-w64-mingw32/lib/$1"; do
        [ -f "$candidate" ] && { echo "$candidate"; return 0; }
    done
    return 1
}
# Everything the program and the plugins import, followed to the end; system DLLs stay out.
pending=("$dist/lackprov.exe" "$dist"/*/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        [ -f "$dist/$dll" ] && continue
        if source=$(find_dll "$dll"); then
            cp "$source" "$dist/$dll"
            pending+=("$dist/$dll")
        fi
    done < <(imports "$file")
done

# The run time and the Qt DLLs carry symbols for debugging that an operator's PC does not need.
find "$dist" -iname '*.dll' -o -iname '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded

# Qt's own Swedish texts (dialog buttons, print dialog), from the host Qt of the same version.
mkdir -p "$dist/translations"
for catalogue in qt_sv.qm qtbase_sv.qm; do
    [ -f "/usr/share/qt6/translations/$catalogue" ] &&
        cp "/usr/share/qt6/translations/$catalogue" "$dist/translations/"
done
# Qt's paths start at the program's folder, wherever it is installed.
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$dist/qt.conf"

# The program's own icon (drawn by the project's CMake) for the Start-menu entry and the uninstall
# entry.
cp "$BUILD_DIR/windows/lackprov.ico" "$dist/"

if [ -n "${LACKPROV_LEAVE_OUT:-}" ]; then
    rm "$dist/$LACKPROV_LEAVE_OUT"
    folder=$(dirname "$dist/$LACKPROV_LEAVE_OUT")
    [ "$folder" = "$dist/." ] || rmdir --ignore-fail-on-non-empty "$folder"
fi

# The D2XX library comes with FTDI's driver package, matching the installed driver.
if find "$dist" -iname 'ftd2xx*' | grep -q .; then
    echo "windows setup: an FTD2XX library got into the deployed folder" >&2
    exit 1
fi

# The uninstaller removes exactly the deployed files, deepest first.
files="$ROOT/$BUILD_DIR/uninstall-files.nsh"
(cd "$dist" && {
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|RMDir "$INSTDIR\\&"|'
}) >"$files"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
setup="$ROOT/$BUILD_DIR/lackprov-setup-$version.exe"
echo "== windows setup: makensis" >&2
makensis -V2 -INPUTCHARSET UTF8 -DNSH="$ROOT/$BUILD_DIR/windows/lackprov.nsh" -DDIST="$dist" \
    -DFILES="$files" -DOUTFILE="$setup" packaging/windows/lackprov.nsi >&2
echo "windows setup: $(du -h "$setup" | cut -f1) $setup" >&2
echo "$setup"
