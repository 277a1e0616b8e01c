#!/usr/bin/env bash
# Signs a production installer with stock OpenSSL, no tool of this project:
#   tools/sign_installer/sign-with-openssl.sh IN OUT SIGNER.pem SIGNER.key [CHAIN.pem]
# OUT is IN's bytes, a detached DER CMS signature over them (SHA-256, the signer's
# certificate embedded, CHAIN's intermediates added, no signed attributes), the 12-byte
# descriptor and the marker "~Module signature appended~" and a line feed: the layout the
# launcher verifies (the one Linux uses for signed kernel modules).
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: $0 IN OUT SIGNER.pem SIGNER.key [CHAIN.pem]" >&2; exit 1; }
in=$1 out=$2 cert=$3 key=$4 chain=${5:-}

signature=$(mktemp)
trap 'rm -f "$signature" "$out.part"' EXIT
openssl cms -sign -binary -noattr -outform DER -md sha256 \
  -in "$in" -signer "$cert" -inkey "$key" ${chain:+-certfile "$chain"} -out "$signature"

length=$(stat -c %s "$signature")
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
{
  cat "$in" "$signature"
  # algorithm 0, hash 0, id type 2 (PKCS #7), signer length 0, key id length 0, 3 zero bytes
  printf '\0\0\2\0\0\0\0\0'
  be32 "$length"
  printf '~Module signature appended~\n'
} > "$out.part"
chmod --reference="$in" "$out.part"
mv "$out.part" "$out"
