#!/usr/bin/env bash
# Signs one Windows file in place (Authenticode, SHA-256) with osslsigncode, with the certificate
# given by path: LACKPROV_SIGN_PKCS12, a PKCS#12 file, and LACKPROV_SIGN_PASSWORD_FILE, a file that
# holds its password. osslsigncode reads the password from that file itself, so it is on no
# command line and in no log. With LACKPROV_SIGN_TIMESTAMP_URL, an RFC 3161 time-stamp server adds
# its time stamp, and the signature stays valid after the certificate expires.
# build-windows.sh signs lackprov.exe with it; makensis runs it on the uninstaller and the setup.
# The signature's description (what Windows' prompt names) is LACKPROV_SIGN_DESCRIPTION: makensis
# passes its commands through the locale's character set, which may not hold the product's name.
#   scripts/sign-windows.sh FILE
set -euo pipefail

file=$1
for given in LACKPROV_SIGN_PKCS12 LACKPROV_SIGN_PASSWORD_FILE; do
    [ -f "${!given:-}" ] || { echo "sign-windows: $given names no file" >&2; exit 1; }
done
timestamp=()
[ -n "${LACKPROV_SIGN_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$LACKPROV_SIGN_TIMESTAMP_URL")

signed="$file.signed"
rm -f "$signed"
osslsigncode sign -pkcs12 "$LACKPROV_SIGN_PKCS12" -readpass "$LACKPROV_SIGN_PASSWORD_FILE" \
    -h sha256 -n "${LACKPROV_SIGN_DESCRIPTION:-lackprov}" "${timestamp[@]}" \
    -in "$file" -out "$signed" >/dev/null ||
    { rm -f "$signed"; echo "sign-windows: $file could not be signed" >&2; exit 1; }
mv -f "$signed" "$file"
echo "signed: $file" >&2
