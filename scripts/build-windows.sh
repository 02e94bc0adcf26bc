#!/usr/bin/env bash
# The Windows setup program, built on Linux: Qt for Windows (scripts/windows-qt.sh, cached),
# lackprov.exe cross-compiled against it, deployed into one folder with the DLLs and plugins it
# loads, the licences of all of it and the operator's manual, and packed by NSIS into a setup
# program; beside it, Qt's exact source with the scripts that built it
# (lackprov-<version>-qt-source.tar), which each release publishes with the setup program, as the
# licence folder says. Prints the setup program's path on stdout.
#   scripts/build-windows.sh [build-dir]        (default: build-windows)
# Signing: with LACKPROV_SIGN_PKCS12 (a PKCS#12 file) and LACKPROV_SIGN_PASSWORD_FILE (a file that
# holds its password), lackprov.exe, the uninstaller and the setup program are signed
# (scripts/sign-windows.sh; LACKPROV_SIGN_TIMESTAMP_URL adds a time stamp from that server).
# For the setup check's upgrade test only: LACKPROV_NEXT_PATCH_VERSION=ON builds the next patch
# version, and LACKPROV_LEAVE_OUT=<deployed file> leaves that file out of the setup program.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/windows-qt-lib.sh"

BUILD_DIR=${1:-build-windows}
ensure_packages cmake ninja-build g++-mingw-w64-x86-64-posix qt6-translations-l10n nsis \
    librsvg2-bin icoutils python3 python3-markdown

cd "$ROOT"
qt=$("$ROOT/scripts/windows-qt.sh")
qt_notices=$("$ROOT/scripts/windows-qt-notices.sh")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

echo "== windows setup: cross build against $qt" >&2
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/packaging/windows/mingw-w64-x86_64-qt.cmake" \
    -DLACKPROV_WINDOWS_QT="$qt" -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" \
    -DLACKPROV_WITH_SERIALPORT=OFF -DLACKPROV_WITH_TESTS=OFF \
    -DLACKPROV_NEXT_PATCH_VERSION="${LACKPROV_NEXT_PATCH_VERSION:-OFF}" >&2
# The program and its manual (written with python3 alone, so the cross build makes it too); a
# setup program without the manual would leave F1 and the Start menu with nothing to open.
cmake --build "$BUILD_DIR" -j"$(nproc)" --target lackprov lackprov_manual >&2
[ -f "$BUILD_DIR/manual/bruksanvisning.html" ] ||
    { echo "the build made no manual: $BUILD_DIR/manual/bruksanvisning.html" >&2; exit 1; }

dist="$ROOT/$BUILD_DIR/dist"
rm -rf "$dist"
mkdir -p "$dist"
cp "$BUILD_DIR/bin/lackprov.exe" "$dist/"
# Where each file copied into the folder came from, for its licence.
deployed_from="$ROOT/$BUILD_DIR/deployed-from.txt"
: >"$deployed_from"

# The plugins the program loads: the platform and the style. (Qt 6 prints on Windows from
# Qt6PrintSupport.dll itself; there is no print support plugin any more.)
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
    [ -f "$qt/plugins/$plugin" ] || { echo "not in the Qt build: $plugin" >&2; exit 1; }
    mkdir -p "$dist/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$dist/$plugin"
    printf '%s\t%s\n' "$plugin" "$qt/plugins/$plugin" >>"$deployed_from"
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
            printf '%s\t%s\n' "$dll" "$source" >>"$deployed_from"
            pending+=("$dist/$dll")
        fi
    done < <(imports "$file")
done

# The run time and the Qt DLLs carry symbols for debugging that an operator's PC does not need.
find "$dist" -iname '*.dll' -o -iname '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded

nsis_signing=()
if [ -n "${LACKPROV_SIGN_PKCS12:-}" ]; then
    ensure_packages osslsigncode
    LACKPROV_SIGN_DESCRIPTION=$(sed -n 's/^!define PRODUCT "\(.*\)"$/\1/p' \
        "$BUILD_DIR/windows/lackprov.nsh")
    export LACKPROV_SIGN_DESCRIPTION
    "$ROOT/scripts/sign-windows.sh" "$dist/lackprov.exe"
    nsis_signing=(-DSIGN="$ROOT/scripts/sign-windows.sh")
else
    echo "windows setup: no certificate (LACKPROV_SIGN_PKCS12), so lackprov.exe, the" \
        "uninstaller and the setup program are unsigned" >&2
fi

# Qt's own Swedish texts (dialog buttons, print dialog), from the host Qt of the same version.
mkdir -p "$dist/translations"
for catalogue in qt_sv.qm qtbase_sv.qm; do
    if [ -f "/usr/share/qt6/translations/$catalogue" ]; then
        cp "/usr/share/qt6/translations/$catalogue" "$dist/translations/"
        printf '%s\t%s\n' "translations/$catalogue" "/usr/share/qt6/translations/$catalogue" \
            >>"$deployed_from"
    fi
done
# Qt's paths start at the program's folder, wherever it is installed.
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$dist/qt.conf"

# The program's own icon (drawn by the project's CMake) for the Start-menu entry and the uninstall
# entry.
cp "$BUILD_DIR/windows/lackprov.ico" "$dist/"
# The manual with its pictures and the pages that open it at a chapter (F1 in each window).
cp -r "$BUILD_DIR/manual" "$dist/bruksanvisning"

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

# How the Qt in use was built, for its notice: the options scripts/windows-qt.sh gave it (its
# folder's name is a hash of them, so these are the ones).
qt_build_info() {
    local debian_version QT_OPTIONS compiler
    debian_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
    windows_qt_options
    compiler=$(dpkg-query -W -f='${Package} ${Version}' g++-mingw-w64-x86-64-posix)
    echo "Debian source package: qt6-base $debian_version"
    echo "Built for Windows (x86_64) on Debian 12 with MinGW-w64's GCC, POSIX threads"
    echo "($compiler), and Debian's qt6-base-dev of the same version for Qt's tools:"
    echo "  cmake -S <the unpacked source> -B build -G Ninja \\"
    echo "      -DCMAKE_TOOLCHAIN_FILE=mingw-w64-x86_64-qt.cmake -DCMAKE_INSTALL_PREFIX=<folder> \\"
    printf '      %s \\\n' "${QT_OPTIONS[@]}" | sed '$ s/ \\$//'
    echo "  cmake --build build"
    echo "  cmake --install build"
    echo "The toolchain file mingw-w64-x86_64-qt.cmake:"
    sed 's/^/  /' "$ROOT/packaging/windows/mingw-w64-x86_64-qt.cmake"
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")

# Qt's exact source and how it was built, as one file that each release publishes beside its setup
# program (Debian's archive drops superseded versions, so it is kept here, with the release).
qt_source_archive="lackprov-$version-qt-source.tar"
qt_source_files() {
    local debian_version work
    debian_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
    work=$(mktemp -d)
    mkdir -p "$work/qt6-base" "$work/bygge"
    if ! apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $debian_version"; then
        add_source_entries
    fi
    (cd "$work/qt6-base" && apt-get source -q --download-only "qt6-base=$debian_version" >&2)
    cp "$ROOT/scripts/windows-qt.sh" "$ROOT/scripts/windows-qt-lib.sh" "$ROOT/scripts/lib.sh" \
        "$ROOT/packaging/windows/mingw-w64-x86_64-qt.cmake" "$work/bygge/"
    qt_build_info >"$work/bygge/qt-build.txt"
    tar -cf "$ROOT/$BUILD_DIR/$qt_source_archive.part" -C "$work" qt6-base bygge
    mv "$ROOT/$BUILD_DIR/$qt_source_archive.part" "$ROOT/$BUILD_DIR/$qt_source_archive"
    rm -rf "$work"
}

echo "== windows setup: licences" >&2
{
    qt_build_info
    echo "Source archive: $qt_source_archive"
} >"$BUILD_DIR/qt-build.txt"
[ -f "$BUILD_DIR/$qt_source_archive" ] || qt_source_files
/usr/bin/python3 "$ROOT/scripts/windows-licences.py" write "$dist" "$deployed_from" "$qt" \
    "$qt_notices" "$BUILD_DIR/qt-build.txt" "$ROOT/LICENSE"
if ! coverage=$(/usr/bin/python3 "$ROOT/scripts/windows-licences.py" check "$dist"); then
    echo "$coverage" >&2
    exit 1
fi

# The uninstaller removes exactly the deployed files, deepest first.
files="$ROOT/$BUILD_DIR/uninstall-files.nsh"
(cd "$dist" && {
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|RMDir "$INSTDIR\\&"|'
}) >"$files"

setup="$ROOT/$BUILD_DIR/lackprov-setup-$version.exe"
echo "== windows setup: makensis" >&2
makensis -V2 -INPUTCHARSET UTF8 -DNSH="$ROOT/$BUILD_DIR/windows/lackprov.nsh" -DDIST="$dist" \
    -DFILES="$files" -DOUTFILE="$setup" "${nsis_signing[@]}" packaging/windows/lackprov.nsi >&2
echo "windows setup: $(du -h "$setup" | cut -f1) $setup" >&2
echo "$setup"
