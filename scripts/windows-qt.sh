#!/usr/bin/env bash
# Qt for Windows, cross-built with MinGW-w64 from Debian's own qt6-base source package (the same
# version as the host Qt, whose tools it uses), with only the modules the program needs.
# Prints the installed prefix on stdout. The build lives outside the clone, in
#   ${LACKPROV_CACHE:-/var/cache/lackprov}/qt6-mingw/<qt version>-<hash of the options>
# and is made only when missing: it is built and installed in a work directory and renamed into
# place at the very end, so an interrupted build never counts as present.
#   scripts/windows-qt.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/windows-qt-lib.sh"

CACHE=${LACKPROV_CACHE:-/var/cache/lackprov}/qt6-mingw
TOOLCHAIN="$ROOT/packaging/windows/mingw-w64-x86_64-qt.cmake"

ensure_packages cmake ninja-build qt6-base-dev g++-mingw-w64-x86-64-posix \
    gcc-mingw-w64-x86-64-posix dpkg-dev xz-utils

debian_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_version=${debian_version%%+*}
qt_version=${qt_version%%-*}

windows_qt_options

options_hash=$({
    echo "$debian_version"
    printf '%s\n' "${QT_OPTIONS[@]}"
    cat "$TOOLCHAIN"
    x86_64-w64-mingw32-g++-posix -dumpfullversion
} | sha256sum | cut -c1-12)
PREFIX="$CACHE/$qt_version-$options_hash"

# Configures and builds Qt in a work directory kept per version and options, so that a build that
# was cut off resumes there; installs into a staging directory and renames it into place last.
build_qt() {
    mkdir -p "$CACHE"
    # One build at a time; a second caller waits and then finds the finished prefix.
    exec 9>"$CACHE/.lock"
    flock 9
    [ -f "$PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ] && return 0

    local work="$CACHE/work-$qt_version-$options_hash"
    local started
    started=$(date +%s)
    mkdir -p "$work"
    if [ ! -f "$work/source/CMakeLists.txt" ]; then
        echo "== windows qt: source of qt6-base $debian_version" >&2
        rm -rf "$work/download" "$work/source"
        fetch_qt_source "$debian_version" "$work/download" "$work/source"
    fi

    if [ ! -f "$work/build/build.ninja" ]; then
        echo "== windows qt: configure $qt_version ($options_hash)" >&2
        cmake -S "$work/source" -B "$work/build" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
            "${QT_OPTIONS[@]}" >"$work/configure.log" 2>&1 ||
            { tail -n 60 "$work/configure.log" >&2; rm -rf "$work/build"; exit 1; }
        grep -E 'Qt (Widgets|PrintSupport|Testlib|Network|Sql|DBus) \.|Dynamic OpenGL|Styles \.' \
            "$work/configure.log" >&2 || true
    fi

    echo "== windows qt: build (about 20 minutes on two cores; resumes where it stopped)" >&2
    cmake --build "$work/build" --parallel "$(nproc)" >&2
    rm -rf "$work/install"
    DESTDIR="$work/install" cmake --install "$work/build" >&2

    mv "$work/install$PREFIX" "$PREFIX"
    rm -rf "$work"
    echo "windows qt: built in $(($(date +%s) - started)) s" >&2
}

# Everything runs from functions read in full before the first step, so that a long build is not
# thrown off by an edit of this file while it runs.
main() {
    [ -f "$PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ] || build_qt
    echo "$PREFIX"
}

main "$@"; exit
