# Shared by windows-qt.sh, windows-qt-notices.sh and build-windows.sh: how Qt for Windows is
# configured, and Debian's qt6-base source it is built from.
# shellcheck shell=bash

# The options Qt for Windows is configured with, into QT_OPTIONS.
windows_qt_options() {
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
}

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

# Debian's qt6-base source of the given version, downloaded into one new folder and unpacked into
# another (exactly the host's version: the deb-src entries are added when apt does not know it).
fetch_qt_source() {
    local version=$1 download dest
    download=$(realpath -m "$2")
    dest=$(realpath -m "$3")
    if ! apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $version"; then
        [ "$(id -u)" -eq 0 ] || { echo "qt6-base source: run as root (deb-src entry)" >&2; exit 1; }
        add_source_entries
    fi
    mkdir -p "$download"
    (cd "$download" && apt-get source -q --download-only "qt6-base=$version" >&2 &&
        dpkg-source -x ./*.dsc "$dest" >&2)
}
