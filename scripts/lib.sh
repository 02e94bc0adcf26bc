# Shared by run.sh and test.sh: installing Debian packages that are missing, and building.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# python3-markdown makes the operator's manual (docs/bruksanvisning.md) into HTML.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libgl-dev
    qt6-translations-l10n fonts-liberation fonts-dejavu-core python3-markdown)

# Installs the named Debian packages that are not installed yet; quiet and quick when none is.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}

# Configures (once) and builds the given preset.
build_preset() {
    local preset=$1
    cd "$ROOT"
    local dir=build
    [ "$preset" = default ] || dir="build-$preset"
    if [ ! -f "$dir/build.ninja" ]; then
        cmake --preset "$preset" >&2
    fi
    cmake --build --preset "$preset" >&2
}
