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

CACHE=${LACKPROV_CACHE:-/var/cache/lackprov}/qt6-mingw
TOOLCHAIN="$ROOT/packaging/windows/mingw-w64-x86_64-qt.cmake"

ensure_packages cmake ninja-build qt6-base-dev g++-mingw-w64-x86-64-posix \
    gcc-mingw-w64-x86-64-posix dpkg-dev xz-utils

debian_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_version=${debian_version%%+*}
qt_version=${qt_version%%-*}

QT_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    # Modules: Core, Gui, Widgets and PrintSupport, nothing that talks to the network,
    # a database or the session bus.
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF -DFEATURE_icu=OFF
    # Only what the deployed program loads: no Qt Test, no image format plugins, no Vulkan;
    # Windows draws text with its own font engines, not FreeType. (Direct2D stays: without it
    # Qt leaves out the DirectWrite font engine that printing on Windows links against.)
    -DFEATURE_testlib=OFF -DFEATURE_vulkan=OFF -DFEATURE_freetype=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
    # The Windows platform plugin does not compile without OpenGL; "dynamic" loads it at run
    # time, so no OpenGL DLL has to be deployed.
    -DINPUT_opengl=dynamic
    # Debian's source leaves out the tablet header the Windows platform plugin includes.
    -DFEATURE_tabletevent=OFF
    # The MinGW system root has none of these: Qt's bundled copies go into the DLLs.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF
)

options_hash=$({
    echo "$debian_version"
    printf '%s\n' "${QT_OPTIONS[@]}"
    cat "$TOOLCHAIN"
    x86_64-w64-mingw32-g++-posix -dumpfullversion
} | sha256sum | cut -c1-12)
PREFIX="$CACHE/$qt_version-$options_hash"

# A deb-src entry for every Debian source the machine already uses, so apt-get source finds
# exactly the host's version.
add_source_entries() {
    local list=/etc/apt/sources.list.d/lackprov-deb-src.sources
    [ -f "$list" ] && return 0
    local entries=""
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        [ "$file" = "$list" ] && continue
        grep -qi 'debian' "$file" || continue
        entries+=$(sed -n '/^Types:/!p; /^Types:.*\bdeb\b/s/.*/Types: deb-src/p' "$file")$'\n\n'
    done
    if [ -f /etc/apt/sources.list ]; then
        # deb [options] URI suite components...
        local one_line='s/^deb \(\[[^]]*\] \)\?\([^ ]*debian[^ ]*\) \([^ ]*\) \(.*\)$/'
        one_line+='Types: deb-src\nURIs: \2\nSuites: \3\nComponents: \4\n/p'
        entries+=$(sed -n "$one_line" /etc/apt/sources.list)$'\n'
    fi
    printf '%s' "$entries" >"$list"
    env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
}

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
        if ! apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $debian_version"; then
            [ "$(id -u)" -eq 0 ] || { echo "windows qt: run as root (deb-src entry)" >&2; exit 1; }
            add_source_entries
        fi
        rm -rf "$work/download" "$work/source"
        mkdir -p "$work/download"
        (cd "$work/download" && apt-get source -q --download-only "qt6-base=$debian_version" >&2 &&
            dpkg-source -x ./*.dsc "$work/source" >&2)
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
