#!/usr/bin/env bash
# Qt's own notices for the licences folder of the Windows setup program, taken from the same
# Debian source package of qt6-base that scripts/windows-qt.sh builds: every qt_attribution.json,
# the licence files they name, and Qt's LICENSES folder. Kept beside the Qt build, in
#   ${LACKPROV_CACHE:-/var/cache/lackprov}/qt6-notices/<Debian version of qt6-base>
# and fetched only when missing. Prints that folder on stdout.
#   scripts/windows-qt-notices.sh
set -euo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/windows-qt-lib.sh"

CACHE=${LACKPROV_CACHE:-/var/cache/lackprov}/qt6-notices

ensure_packages qt6-base-dev dpkg-dev xz-utils python3

debian_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
NOTICES="$CACHE/$debian_version"

fetch() {
    mkdir -p "$CACHE"
    exec 9>"$CACHE/.lock"
    flock 9
    [ -f "$NOTICES/LICENSES/LGPL-3.0-only.txt" ] && return 0
    local work
    work=$(mktemp -d "$CACHE/work.XXXXXX")
    echo "== windows qt notices: qt6-base $debian_version" >&2
    fetch_qt_source "$debian_version" "$work/download" "$work/source"
    /usr/bin/python3 "$ROOT/scripts/windows-licences.py" collect "$work/source" "$work/notices"
    rm -rf "$NOTICES"
    mv "$work/notices" "$NOTICES"
    rm -rf "$work"
}

[ -f "$NOTICES/LICENSES/LGPL-3.0-only.txt" ] || fetch
echo "$NOTICES"
