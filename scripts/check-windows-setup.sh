#!/usr/bin/env bash
# The Windows setup program under wine, as an operator meets it: a silent install into a fresh
# wine prefix without the FTDI driver, then the simulated instrument as FTD2XX.DLL in the system
# directory, the installed program started on a virtual display and clicked through connect, next
# measurement and print; the next version installed over it while it runs, then closed; the new
# version started; a silent uninstall. Checked: lackprov.exe's icon, version information and
# manifest (read with pefile), the licences installed with it (every DLL and translation covered
# by a notice; Qt's exact source in lackprov-<version>-qt-source.tar beside the setup program, as
# Qt's notice says), the manual with its Start-menu entry and F1 in the program opening it,
# the signatures when a certificate is given, the setup's note on the missing driver, what the
# instrument received (its trace), the measurement the window shows, the protocol that reached a
# private CUPS queue, that the upgrade waits for the open program and then leaves exactly the new
# version's files and one uninstall entry, and that the uninstaller leaves nothing of the program
# behind but the operator's settings and documents.
#   scripts/check-windows-setup.sh [build-dir]        (default: build-windows)
# With LACKPROV_SIGN_PKCS12 and LACKPROV_SIGN_PASSWORD_FILE (see build-windows.sh) the setup
# program, the installed lackprov.exe and the uninstaller must be signed with that certificate.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

BUILD_DIR=${1:-build-windows}
SIM_BUILD_DIR=build-mingw
started=$(date +%s)

ensure_packages wine wine64 fonts-wine fonts-liberation libcups2 xvfb xauth x11-utils xdotool \
    imagemagick tesseract-ocr cups cups-client cups-bsd ghostscript poppler-utils cmake \
    ninja-build g++-mingw-w64-x86-64 python3-pefile osslsigncode openssl

cd "$ROOT"
work=$(mktemp -d)
chmod 755 "$work" # the scheduler's helpers run as another user and must reach the spool
display=:$((200 + RANDOM % 100))
cleanup() {
    [ -n "${WINEPREFIX:-}" ] && timeout 20 wineserver -k 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    [ -n "${cupsd:-}" ] && kill "$cupsd" 2>/dev/null && wait "$cupsd" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "check-windows-setup: $*" >&2
    echo "check-windows-setup: FAILED" >&2
    exit 1
}

# Every version number comes from the project's version; the upgrade installs the next patch.
version=$(sed -n 's/^set(LACKPROV_VERSION \([0-9]*\.[0-9]*\.[0-9]*\))$/\1/p' CMakeLists.txt)
next_version=${version%.*}.$((${version##*.} + 1))
# The deployed files of a version, as the setup program installs them.
files_of() {
    (cd "$1" && find . -type f | sed 's|^\./||' | sort)
}

# The next version, built like this one, with one deployed file fewer (the style plugin, and so
# its folder), kept aside; then this version, which leaves the build as it was.
left_out=styles/qwindowsvistastyle.dll
next_setup=$(LACKPROV_NEXT_PATCH_VERSION=ON LACKPROV_LEAVE_OUT=$left_out \
    "$ROOT/scripts/build-windows.sh" "$BUILD_DIR")
mv "$next_setup" "$work/"
next_setup=$work/$(basename "$next_setup")
files_of "$BUILD_DIR/dist" >"$work/next-files"
setup=$("$ROOT/scripts/build-windows.sh" "$BUILD_DIR")
files_of "$BUILD_DIR/dist" >"$work/files"
grep -qx "$left_out" "$work/files" || fail "this version does not ship $left_out"
[ "$(basename "$setup")" = "lackprov-setup-$version.exe" ] || fail "the setup program is $setup"
[ "$(basename "$next_setup")" = "lackprov-setup-$next_version.exe" ] ||
    fail "the next version's setup program is $next_setup"
echo "== windows setup check: resources of the setup programs" >&2
/usr/bin/python3 scripts/check-exe-resources.py setup "$setup" "$version" >&2 ||
    fail "the setup program's version information"
/usr/bin/python3 scripts/check-exe-resources.py setup "$next_setup" "$next_version" >&2 ||
    fail "the next setup program's version information"

echo "== windows setup check: simulated instrument" >&2
if [ ! -f "$SIM_BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$SIM_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/packaging/mingw-w64-x86_64.cmake" -DLACKPROV_WITH_QT=OFF >&2
fi
cmake --build "$SIM_BUILD_DIR" --target sim_ftd2xx >&2
simulator="$SIM_BUILD_DIR/sim-lib/FTD2XX.DLL"


# A private print server with one raw queue as the default; it keeps every job's document.
start_cups() {
    local dir=$work/cups
    mkdir -p "$dir"/{conf,spool/tmp,state,cache,log}
    cat >"$dir/conf/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobFiles Yes
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    cat >"$dir/conf/cups-files.conf" <<EOF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
StateDir $dir/state
CacheDir $dir/cache
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice Yes
EOF
    export CUPS_SERVER=$dir/cups.sock
    /usr/sbin/cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
        >"$dir/log/cupsd.out" 2>&1 &
    cupsd=$!
    for _ in $(seq 100); do
        [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ] && break
        sleep 0.1
    done
    lpadmin -p Protokoll -E -v file:///dev/null -m raw
    lpadmin -d Protokoll
}

start_display() {
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    export DISPLAY=$display
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "the virtual display did not start"
}

# Waits (bounded) until the trace holds at least n lines matching the pattern.
wait_in_trace() {
    local pattern=$1 count=${2:-1}
    for _ in $(seq 200); do
        [ "$(grep -c -- "$pattern" "$trace" 2>/dev/null || true)" -ge "$count" ] && return 0
        sleep 0.1
    done
    cat "$trace" >&2 2>/dev/null || true
    fail "the instrument never saw $count of: $pattern"
}

# Clicks the middle of a control, given by its place and size in the form (pixels).
click() {
    xdotool mousemove $((X + $1 + $3 / 2)) $((Y + $2 + $4 / 2)) click 1
}

# The form's area of the screen.
screenshot() {
    import -window root -crop "674x566+$X+$Y" +repage "$1"
}

# A digest of the pixels where the form shows the measurement.
region_pixels() {
    convert "$1" -crop 470x160+0+110 +repage rgb:- | md5sum
}

# The text of one line edit of the form (x y width height) by OCR: inside its frame, on a white
# margin, enlarged, and with only the characters the fields hold. Spaces are dropped, and a unit
# ending in "/s" is taken as l/s, as the OCR may lose the thin slash or the l next to it.
field_text() {
    convert "$1" -crop "$(($4 - 6))x$(($5 - 6))+$(($2 + 3))+$(($3 + 3))" +repage -colorspace Gray \
        -bordercolor white -border 10 -resize 400% "$work/field.png"
    tesseract "$work/field.png" - --psm 7 -c tessedit_char_whitelist='0123456789.-:lms/ ' \
        2>/dev/null | tr -d ' \n' | sed 's#[l/]\+s$#l/s#'
}

start_cups
start_display
mkdir -p "$work/home"
export HOME=$work/home
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# A UTF-8 locale, or wine cannot name the install folder; decimals with a point.
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="

echo "== windows setup check: wine prefix and silent install" >&2
timeout 180 wineboot --init >/dev/null 2>&1 || true
timeout 60 wineserver -w
timeout 300 wine "$setup" /S >"$work/install.log" 2>&1 || fail "the setup program failed"
timeout 60 wineserver -w

installed="$WINEPREFIX/drive_c/Program Files/Läckageprovning"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Läckageprovning.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\se.lackprov.Lackprov'
installed_version() {
    wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' |
        sed -n 's/.*DisplayVersion *REG_SZ *//p'
}
# The setup program's log, UTF-16 with a byte order mark.
setup_log() {
    iconv -f UTF-16 -t UTF-8 "$installed/install.log" | tr -d '\r'
}
for file in lackprov.exe uninstall.exe Qt6Core.dll platforms/qwindows.dll lackprov.ico; do
    [ -f "$installed/$file" ] || fail "not installed: $file"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
if find "$installed" -iname 'ftd2xx*' | grep -q .; then
    fail "the setup program installed an FTD2XX library"
fi
wine reg query "$uninstall_key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
    fail "no uninstaller registered under $uninstall_key"
[ "$(installed_version)" = "$version" ] || fail "registered as version '$(installed_version)'"

echo "== windows setup check: licences" >&2
licences="$installed/licenser"
qt_source=$(dpkg-query -W -f='qt6-base=${source:Version}' qt6-base-dev)
# The texts, each where it belongs: the LGPL and the GPL it builds on, Qt's notice with its exact
# source, the third-party code compiled into Qt, the run time's notices, the program's own terms.
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$licences/LGPL-3.0.txt" || fail "no LGPL in licenser"
grep -q '^ *GNU GENERAL PUBLIC LICENSE' "$licences/GPL-3.0.txt" || fail "no GPL in licenser"
grep -q "apt-get source $qt_source" "$licences/Qt.txt" || fail "Qt's notice does not name $qt_source"
# The exact source of the Qt DLLs, published beside the setup program, named by Qt's notice.
qt_archive="lackprov-$version-qt-source.tar"
grep -q "The file $qt_archive holds the exact source" "$licences/Qt.txt" ||
    fail "Qt's notice does not name $qt_archive"
# Listed whole first: grep -q leaving a pipe early would fail the listing under pipefail.
qt_archive_list=$(tar -tf "$BUILD_DIR/$qt_archive") || fail "$qt_archive cannot be read"
grep -q '^qt6-base/.*\.dsc$' <<<"$qt_archive_list" ||
    fail "$qt_archive beside the setup program holds no source package"
grep -qx 'bygge/qt-build.txt' <<<"$qt_archive_list" ||
    fail "$qt_archive does not say how Qt was built"
# Qt's Swedish translations, shipped, are covered by their own package's notice.
grep -q 'translations\\qt_sv.qm -> qt6-translations-l10n.txt' "$licences/"*.txt ||
    fail "no notice covers translations\\qt_sv.qm"
grep -q -- '-DFEATURE_testlib=OFF' "$licences/Qt.txt" || fail "Qt's notice lacks its build options"
for component in zlib pcre2 harfbuzz-ng libpng unicode-character-database; do
    grep -q "($component) ==" "$licences/Qt-tredjepartskod.txt" ||
        fail "no notice of $component in Qt-tredjepartskod.txt"
done
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$licences/gcc-mingw-w64-x86-64-posix-runtime.txt" ||
    fail "no notice of the GCC run time"
grep -q 'winpthreads' "$licences/mingw-w64-x86-64-dev.txt" || fail "no notice of winpthreads"
diff <(tr -d '\r' <"$licences/lackprov.txt") LICENSE >&2 || fail "lackprov.txt is not LICENSE"
if grep -rEil '(deb|ftp|snapshot|security)\.debian\.org|ftp\.[a-z]+\.debian\.org' "$licences"; then
    fail "a notice names a host of Debian's package archive"
fi
# Every installed DLL covered; and the check must see a notice that goes missing, and a DLL that
# no notice names.
/usr/bin/python3 scripts/windows-licences.py check "$installed" >&2 ||
    fail "an installed DLL is not covered by a notice"
cp -al "$installed" "$work/broken"
rm "$work/broken/licenser/Qt.txt"
cp "$work/broken/Qt6Core.dll" "$work/broken/stray.dll"
/usr/bin/python3 scripts/windows-licences.py check "$work/broken" >"$work/broken.txt" &&
    fail "the licence check passes without Qt.txt and with a stray DLL"
grep -q '^not covered: Qt6Core.dll: its notice Qt.txt is missing$' "$work/broken.txt" ||
    fail "the licence check does not name the missing Qt.txt"
grep -q '^not covered: stray.dll: no notice covers it$' "$work/broken.txt" ||
    fail "the licence check does not name a DLL without notice"
rm -rf "$work/broken"

# The manual, always, with its Start-menu entry and the page F1 in the main window opens.
manual_entry="$(dirname "$shortcut")/Läckageprovning – bruksanvisning.lnk"
[ -f "$installed/bruksanvisning/bruksanvisning.html" ] || fail "the manual is not installed"
[ -f "$installed/bruksanvisning/kapitel/huvudfonstret.html" ] ||
    fail "the manual's page for the main window's chapter is not installed"
[ -f "$manual_entry" ] || fail "no Start-menu entry for the manual"

if [ -n "${LACKPROV_SIGN_PKCS12:-}" ]; then
    echo "== windows setup check: signatures" >&2
    # The certificate, out of the PKCS#12 file; its password is read from its file.
    openssl pkcs12 -in "$LACKPROV_SIGN_PKCS12" -passin "file:$LACKPROV_SIGN_PASSWORD_FILE" \
        -nokeys -clcerts -out "$work/signing.pem" 2>/dev/null || fail "the certificate cannot be read"
    serial=$(openssl x509 -in "$work/signing.pem" -noout -serial | sed 's/^serial=//')
    # Trusting that one certificate, the file's signature verifies (its digest is the file's own)
    # and its signer is that certificate.
    signed_by_certificate() {
        osslsigncode verify -in "$1" -CAfile "$work/signing.pem" >"$work/verify.txt" 2>&1 &&
            grep -q '^Signature verification: ok' "$work/verify.txt" &&
            grep -qi "Serial : $serial\$" "$work/verify.txt"
    }
    for file in "$setup" "$installed/lackprov.exe" "$installed/uninstall.exe"; do
        signed_by_certificate "$file" || { cat "$work/verify.txt" >&2; fail "not signed: $file"; }
        echo "signed by the given certificate: $(basename "$file")" >&2
    done
    # One byte changed (its bits inverted), and it no longer verifies.
    cp "$installed/lackprov.exe" "$work/changed.exe"
    /usr/bin/python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(4096); b = f.read(1)
f.seek(4096); f.write(bytes([b[0] ^ 0xFF]))' "$work/changed.exe"
    signed_by_certificate "$work/changed.exe" && fail "a changed lackprov.exe still verifies"
fi

echo "== windows setup check: lackprov.exe's resources" >&2
/usr/bin/python3 scripts/check-exe-resources.py program "$installed/lackprov.exe" "$version" >&2 ||
    fail "lackprov.exe's resources"

echo "== windows setup check: the missing driver" >&2
setup_log | sed 's/^/install.log: /' >&2
grep -q 'USB-drivrutin saknas.*FTD2XX\.DLL' <<<"$(setup_log)" ||
    fail "the setup's log does not name the missing driver"

cp "$simulator" "$WINEPREFIX/drive_c/windows/system32/FTD2XX.DLL"
trace=$work/trace
LACKPROV_SIM_TRACE=$(winepath -w "$trace" | tr -d '\r')
export LACKPROV_SIM_TRACE

# Starts the installed program and waits for its window; sets program, X and Y.
start_program() {
    (cd "$installed" && exec wine ./lackprov.exe) >>"$work/program.log" 2>&1 &
    program=$!
    local window
    window=$(timeout 90 xdotool search --sync --onlyvisible --name "Läckage & provtryckningsaggregat" |
        head -n 1) || fail "the installed program did not show its window"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y of the window's client area
}

# Avsluta, and the program must end.
exit_program() {
    click 8 496 65 25 # Avsluta
    for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$program" 2>/dev/null && fail "the program did not end after Avsluta"
    wait "$program" || true
}

# The files a setup program must leave installed: a version's deployed files, its uninstaller and
# its log.
installed_files() {
    { cat "$1"; printf '%s\n' uninstall.exe install.log; } | sort
}

echo "== windows setup check: the installed program" >&2
start_program
click 528 200 129 25 # Anslut instrument
wait_in_trace 'FT_Read(32) -> 0'
sleep 1
screenshot "$work/connected.png"
click 304 296 160 25 # Nästa mätning
wait_in_trace 'FT_Read(32) -> 0' 2
sleep 1
screenshot "$work/next.png"
# Kept for a look when the check fails on another machine.
cp "$work/connected.png" "$ROOT/$BUILD_DIR/wine-measurement-1.png"
cp "$work/next.png" "$ROOT/$BUILD_DIR/wine-measurement-2.png"

echo "== windows setup check: the measurement on the screen" >&2
[ "$(convert "$work/next.png" -format '%k' info:)" -ge 10 ] || fail "the window is blank"
# The measurement's number, time, sizes and flows must change from the first to the second.
[ "$(region_pixels "$work/connected.png")" != "$(region_pixels "$work/next.png")" ] ||
    fail "the window still shows the first measurement"
# Each field of measurement 2 (place and size in the form, then the text it must show).
while read -r x y w h expected; do
    shown=$(field_text "$work/next.png" "$x" "$y" "$w" "$h")
    echo "window shows: $shown" >&2
    [ "$shown" = "$expected" ] || fail "the window shows '$shown' where '$expected' belongs"
done <<'FIELDS'
104 120 32 28 2
208 176 80 28 200mm
328 176 80 28 150mm
24 232 80 28 11.0m
144 232 80 28 7.70m2
264 232 80 28 2.1l/s
384 232 80 28 3.85l/s
FIELDS
shown=$(field_text "$work/next.png" 240 120 193 28)
echo "window shows: $shown" >&2
grep -qx '20[0-9][0-9]-[01][0-9]-[0-3][0-9]13:40' <<<"$shown" ||
    fail "the window shows '$shown' as the time of measurement 2"

echo "== windows setup check: printing" >&2
click 528 296 129 25 # Skriv ut
document=
for _ in $(seq 600); do
    document=$(find "$work/cups/spool" -maxdepth 1 -name 'd*-001' | head -n 1)
    [ -n "$document" ] && [ -z "$(lpstat -o 2>/dev/null)" ] && break
    sleep 0.1
done
[ -n "$document" ] || fail "no print job reached CUPS"
cp "$document" "$ROOT/$BUILD_DIR/wine-protocol.ps"
file -b "$document" | grep -q PostScript || fail "the job is no PostScript: $(file -b "$document")"
ps2pdf "$document" "$work/protocol.pdf"
pages=$(pdfinfo "$work/protocol.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 1 ] || fail "the protocol has $pages pages"
# Wine's PostScript driver draws the letters as outlines, so the page holds no text to extract:
# it is read back by OCR. Letters with dots are left to the pattern, as are the OCR's l, I and 1
# in front of "/s".
pdftoppm -r 300 -gray -png -singlefile "$work/protocol.pdf" "$work/protocol"
tesseract "$work/protocol.png" - --psm 4 2>/dev/null | tr -d ' ' | sed 's#[Il1|]/s$#l/s#' \
    >"$work/protocol.txt"
sed 's/^/printed: /' "$work/protocol.txt" | grep -v ': $' >&2
while read -r line; do
    grep -qE -- "$line" "$work/protocol.txt" || fail "the printed protocol has no line like $line"
done <<PROTOCOL
^Protokollf.+ckagem.+tning$
^Utskriftsdatum$(date +%Y-%m-%d)$
^Fastighetsbeteckning:$
^Tidpunktf.+tning:20[0-9]{2}-[01][0-9]-[0-3][0-9]13:40$
^SidaAochB:200mm150mm$
^Skorstensl.+ngd:11\.0m$
^Skorstensarea:7\.70m2$
^L.+ckfl.+de:2\.1l/s$
^Fl.+desgr.+ns:3\.85l/s$
^Signatur:
PROTOCOL

# The first kept copy of a protocol is announced once, and the operator closes the note.
timeout 30 xdotool search --sync --onlyvisible --name '^Skriv ut$' >/dev/null ||
    fail "no note on the kept copy after the first print"
xdotool key Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Skriv ut$' >/dev/null || break
    sleep 0.1
done
echo "== windows setup check: F1 opens the manual" >&2
# The prefix's browser is replaced by a command that writes down what it was asked to open.
opened=$work/opened.txt
wine reg add 'HKCR\.html' /ve /d lackprov.check.html /f >/dev/null 2>&1
wine reg add 'HKCR\lackprov.check.html\shell\open\command' /ve \
    /d "cmd.exe /c echo %1> \"$(winepath -w "$opened" | tr -d '\r')\"" /f >/dev/null 2>&1
main_window=$(xdotool search --onlyvisible --name "Läckage & provtryckningsaggregat" | head -n 1)
xdotool windowactivate --sync "$main_window" 2>/dev/null || true
xdotool key F1
for _ in $(seq 100); do [ -s "$opened" ] && break; sleep 0.1; done
[ -s "$opened" ] || fail "F1 opened nothing"
opened_page=$(tr -d '\r"' <"$opened" | sed 's/ *$//')
echo "F1 opened: $opened_page" >&2
# cmd writes in the console's code page: the ä is matched as any bytes.
LC_ALL=C grep -aqix 'C:\\Program Files\\L.*ckageprovning\\bruksanvisning\\kapitel\\huvudfonstret\.html' \
    <<<"$opened_page" ||
    fail "F1 opened '$opened_page', not the installed manual's page for the main window"
grep -q 'bruksanvisning.html#huvudfonstret' "$installed/bruksanvisning/kapitel/huvudfonstret.html" ||
    fail "the page F1 opens does not lead to the main window's chapter"
grep -q 'id="huvudfonstret"' "$installed/bruksanvisning/bruksanvisning.html" ||
    fail "the installed manual has no chapter huvudfonstret"

# The operator's data, which no setup or uninstall may touch: the settings the program wrote and
# the kept copy with its journal.
documents="$WINEPREFIX/drive_c/users/$(id -un)/Documents/Läckageprovning"
kept=$(find "$documents" -name '*.pdf' | head -n 1)
# Each PC writes a journal of its own, named by the PC.
journal=$(find "$documents" -maxdepth 1 -name 'protokoll *.csv' | head -n 1)
[ -f "$journal" ] || fail "no journal of kept copies in $documents"
[ -n "$kept" ] || fail "no kept PDF copy in $documents"
operator_data_kept() {
    wine reg query 'HKCU\Software\lackprov\lackprov\archive' /v firstCopyNoted 2>/dev/null |
        grep -q firstCopyNoted && [ -f "$kept" ] && [ -f "$journal" ]
}
operator_data_kept || fail "the program's settings are not in HKCU\Software\lackprov"
# One row for the one protocol, with the time of the measurement printed and the copy's name.
journal_rows() {
    tail -n +2 "$journal" | grep -c . || true
}
[ "$(journal_rows)" = 1 ] || fail "$(journal_rows) rows in the journal after one print"
grep -qF "$(basename "$kept")" "$journal" && grep -q "13:40;" "$journal" ||
    fail "the journal's row does not name the measurement and $(basename "$kept")"
kept_pdfs() {
    find "$documents" -name '*.pdf' | wc -l
}
machine_keeps_copies() {
    wine reg query 'HKLM\Software\lackprov\lackprov\archive' /v keepCopies 2>/dev/null |
        tr -d '\r' | sed -n 's/.*keepCopies *REG_SZ *//p'
}
[ -z "$(machine_keeps_copies)" ] || fail "copies were chosen, yet the machine's default is set"

echo "== windows setup check: the next version, installed while the program is open" >&2
before=$(md5sum "$installed/lackprov.exe")
waited=$(date +%s)
code=0
timeout 120 wine "$next_setup" /S >"$work/upgrade-refused.log" 2>&1 || code=$?
echo "the setup program ended after $(($(date +%s) - waited)) s with exit code $code" >&2
[ "$code" = 32 ] || fail "the setup program ended with $code while the program was open, not 32"
kill -0 "$program" 2>/dev/null || fail "the open program ended during the refused upgrade"
[ "$(files_of "$installed")" = "$(installed_files "$work/files")" ] ||
    fail "the refused upgrade changed the installed files"
[ "$(md5sum "$installed/lackprov.exe")" = "$before" ] || fail "the refused upgrade changed lackprov.exe"
[ "$(installed_version)" = "$version" ] || fail "the refused upgrade registered $(installed_version)"

echo "== windows setup check: the next version, installed once the program is closed" >&2
# This time without copies of printed protocols.
timeout 120 wine "$next_setup" /S /KOPIOR=0 >"$work/upgrade.log" 2>&1 &
upgrade=$!
sleep 3
kill -0 "$upgrade" 2>/dev/null || fail "the setup program did not wait for the open program"
exit_program
wait "$upgrade" || fail "the upgrade failed with exit code $?"
timeout 60 wineserver -w
if [ "$(files_of "$installed")" != "$(installed_files "$work/next-files")" ]; then
    diff <(installed_files "$work/next-files") <(files_of "$installed") >&2 || true
    fail "the installed files are not exactly the next version's (< expected, > installed)"
fi
[ -e "$installed/$(dirname "$left_out")" ] && fail "the upgrade left $(dirname "$left_out") behind"
[ "$(installed_version)" = "$next_version" ] || fail "registered as version '$(installed_version)'"
# reg prints in the console's code page: the ä is matched as any bytes.
entries=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | LC_ALL=C grep -ac 'DisplayName *REG_SZ *L.*ckageprovning$' || true)
[ "$entries" = 1 ] || fail "$entries uninstall entries for the program"
[ -f "$shortcut" ] || fail "no Start-menu entry after the upgrade"
setup_log | sed 's/^/install.log: /' >&2
grep -qx "Läckageprovning $version ersattes." <<<"$(setup_log)" ||
    fail "the setup's log does not say that $version was replaced"
grep -q 'USB-drivrutin' <<<"$(setup_log)" && fail "the setup's log misses a driver that is there"
/usr/bin/python3 scripts/check-exe-resources.py program "$installed/lackprov.exe" "$next_version" \
    >&2 || fail "the next version's lackprov.exe"
operator_data_kept || fail "the upgrade touched the operator's settings or documents"
[ "$(machine_keeps_copies)" = false ] ||
    fail "copies turned off, yet the machine's default says '$(machine_keeps_copies)'"

echo "== windows setup check: what the instrument received" >&2
# The instrument's own time stamps and the PC's clock vary; everything else is exact.
got=$(tr -d '\r' <"$trace" |
    sed 's/"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]\\r\\n"/"<date line>"/;
         s/^\(FT_Read(32) -> 0 "\)[0-9]\{6\}/\1<date>/')
expected='FT_ListDevices(LIST_NUMBER_ONLY) -> 0 count=1
FT_ListDevices(0, LIST_BY_INDEX|OPEN_BY_DESCRIPTION) -> 0 "FT232R USB UART"
FT_OpenEx("FT232R USB UART", OPEN_BY_DESCRIPTION) -> 0
FT_SetBaudRate(9600) -> 0
FT_SetDataCharacteristics(8, 0, 0) -> 0
FT_SetFlowControl(0, 0, 0) -> 0
FT_SetTimeouts(5000, 0) -> 0
FT_Purge(RX) -> 0
FT_Write("X", 1) -> 0
FT_GetStatus() -> 0 rx=6
FT_Read(6) -> 0 "#C06\r\n"
FT_Purge(RX) -> 0
FT_Write("1", 1) -> 0
FT_Write("<date line>", 18) -> 0
FT_GetStatus() -> 0 rx=32
FT_Read(32) -> 0 "<date>0915960000550191000900C9\r\n"
FT_Purge(RX) -> 0
FT_Write("2", 1) -> 0
FT_Write("<date line>", 18) -> 0
FT_GetStatus() -> 0 rx=32
FT_Read(32) -> 0 "<date>134000C8966E030200150181\r\n"
FT_Write("Q", 1) -> 0
FT_Close() -> 0'
if [ "$got" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$got") >&2 || true
    fail "the instrument's trace differs (< expected, > received)"
fi

echo "== windows setup check: the next version talks to the instrument" >&2
trace=$work/trace-next
LACKPROV_SIM_TRACE=$(winepath -w "$trace" | tr -d '\r')
start_program
click 528 200 129 25 # Anslut instrument
wait_in_trace 'FT_Read(32) -> 0'
# Installed without copies: the page is printed, nothing more is kept.
click 528 296 129 25 # Skriv ut
for _ in $(seq 600); do
    [ "$(find "$work/cups/spool" -maxdepth 1 -name 'd*-001' | wc -l)" -ge 2 ] &&
        [ -z "$(lpstat -o 2>/dev/null)" ] && break
    sleep 0.1
done
[ "$(find "$work/cups/spool" -maxdepth 1 -name 'd*-001' | wc -l)" -ge 2 ] ||
    fail "the next version's print job never reached CUPS"
sleep 1
[ "$(kept_pdfs)" = 1 ] || fail "copies turned off, yet $(kept_pdfs) PDF copies are kept"
[ "$(journal_rows)" = 1 ] || fail "copies turned off, yet the journal has $(journal_rows) rows"
exit_program

echo "== windows setup check: silent uninstall" >&2
timeout 120 wine "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 ||
    fail "the uninstaller failed"
timeout 60 wineserver -w
[ -e "$installed" ] && fail "left behind: $(find "$installed" | head -n 5 | tr '\n' ' ')"
[ -e "$shortcut" ] && fail "the Start-menu entry is left behind"
[ -e "$manual_entry" ] && fail "the manual's Start-menu entry is left behind"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller is still registered"
operator_data_kept || fail "the uninstaller touched the operator's settings or documents"
[ -z "$(machine_keeps_copies)" ] || fail "the uninstaller left the machine's default behind"

echo "windows setup check took $(($(date +%s) - started)) s" >&2
echo "windows setup check passed ($(du -h "$setup" | cut -f1) setup program)"
