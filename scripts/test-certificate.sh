#!/usr/bin/env bash
# A throwaway self-signed code-signing certificate, for checking the signed Windows build:
#   DIR/signing.p12        the certificate and its key (PKCS#12)
#   DIR/signing.password   its password, random, without a line end (mode 600)
# Nothing is printed of the password; the key exists only inside the PKCS#12 file.
#   scripts/test-certificate.sh DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"

dir=$1
ensure_packages openssl
mkdir -p "$dir"
umask 077
openssl rand -hex 24 | tr -d '\n' >"$dir/signing.password"
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -keyout "$dir/signing.key" \
    -out "$dir/signing.pem" -subj "/CN=lackprov test signing/O=lackprov CI" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    2>/dev/null
openssl pkcs12 -export -inkey "$dir/signing.key" -in "$dir/signing.pem" \
    -out "$dir/signing.p12" -passout "file:$dir/signing.password"
rm -f "$dir/signing.key" "$dir/signing.pem"
