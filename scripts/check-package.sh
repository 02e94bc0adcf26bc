#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, unpacks it into a throw-away root and starts
# the program from there on a virtual X display until its window shows.
#   scripts/check-package.sh [build-dir]        (default: build-pkg)
set -euo pipefail
. "$(dirname "$0")/lib.sh"

BUILD_DIR=${1:-build-pkg}
WINDOW_NAME="Läckage"

ensure_packages "${BUILD_PACKAGES[@]}" dpkg-dev lintian desktop-file-utils xvfb xauth xdotool \
    x11-utils

cd "$ROOT"
echo "== package: build" >&2
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$BUILD_DIR" -j2 --target lackprov lackprov_package_docs lackprov_manual >&2
rm -f "$BUILD_DIR"/lackprov_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >&2)
debs=("$BUILD_DIR"/lackprov_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "no package was made" >&2; exit 1; }
echo "package: $deb" >&2
dpkg-deb --info "$deb" >&2

echo "== package: lintian" >&2
lintian --fail-on error --display-info "$deb"

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== package: contents" >&2
root="$work/root"
dpkg-deb -x "$deb" "$root"
for path in usr/bin/lackprov \
    usr/share/applications/se.lackprov.Lackprov.desktop \
    usr/share/icons/hicolor/scalable/apps/se.lackprov.Lackprov.svg \
    usr/share/doc/lackprov/copyright \
    usr/share/doc/lackprov/changelog.Debian.gz \
    usr/share/man/man1/lackprov.1.gz \
    usr/share/lackprov/bruksanvisning/bruksanvisning.html; do
    [ -e "$root/$path" ] || { echo "missing from the package: /$path" >&2; exit 1; }
done
for rule in packaging/udev/*.rules; do
    [ -e "$rule" ] || continue
    [ -e "$root/usr/lib/udev/rules.d/$(basename "$rule")" ] ||
        { echo "missing from the package: udev rule $(basename "$rule")" >&2; exit 1; }
done
# The manual's pictures come with it: every one the page shows is in the package.
manual="$root/usr/share/lackprov/bruksanvisning"
for picture in $(grep -o '<img[^>]* src="[^"]*"' "$manual/bruksanvisning.html" | sed 's/.* src="//; s/"$//'); do
    [ -s "$manual/$picture" ] ||
        { echo "missing from the package: the manual's picture $picture" >&2; exit 1; }
done
desktop-file-validate "$root/usr/share/applications/se.lackprov.Lackprov.desktop"
# Every dependency shlibdeps found must be installable here.
apt-get install --simulate --no-install-recommends "./$deb" >/dev/null
# The program's own terms, word for word those of LICENSE (Qt and the rest come from Debian, each
# package with its own copyright file).
sed -n '/^License: proprietary$/,/^$/{/^License:/d; s/^ //; s/^\.$//; p}' \
    "$root/usr/share/doc/lackprov/copyright" | diff - LICENSE >&2 ||
    { echo "the package's copyright file does not carry LICENSE word for word" >&2; exit 1; }

echo "== package: the installed program opens its window" >&2
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/home"
HOME="$work/home" XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=xcb \
    "$root/usr/bin/lackprov" >"$work/app.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; echo "the program ended" >&2; exit 1; }
    window=$(xdotool search --onlyvisible --name "$WINDOW_NAME" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    cat "$work/app.log" >&2
    echo "no window named '$WINDOW_NAME' appeared" >&2
    exit 1
fi
title=$(xdotool getwindowname "$window")
geometry=$(xwininfo -id "$window" | awk '/Width:|Height:/ {printf "%s ", $2}')
echo "window shown: \"$title\" (${geometry% })" >&2
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "package check passed: $(basename "$deb")"
