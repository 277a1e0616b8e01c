#!/usr/bin/env bash
# A signed Windows file (program or MSI package) as osslsigncode verifies it:
#   signature-check.sh FILE CA.pem
# the file verifies under the anchor; a copy with one byte of its signed content changed,
# and the file under another anchor, do not.
set -uo pipefail
file=$1
ca=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
verify() { osslsigncode verify -in "$1" -CAfile "$2" >"$work/out" 2>&1; }

verify "$file" "$ca" || { echo "signature-check: $file does not verify: $(cat "$work/out")" >&2; status=1; }
grep -q 'Message digest algorithm *: SHA256' "$work/out" || { echo "signature-check: not a SHA-256 signature" >&2; status=1; }

cp "$file" "$work/damaged"
# A byte of the first kilobytes after the headers: always inside the signed content.
offset=4096
byte=$(od -An -tu1 -j "$offset" -N1 "$work/damaged" | tr -d ' ')
printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$work/damaged" bs=1 seek="$offset" conv=notrunc 2>/dev/null
verify "$work/damaged" "$ca" && { echo "signature-check: the damaged copy verifies" >&2; status=1; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/other.key" -out "$work/other.pem" -subj "/CN=Other CA" \
  -days 1 >/dev/null 2>&1
verify "$file" "$work/other.pem" && { echo "signature-check: $file verifies under a foreign anchor" >&2; status=1; }
[ $status -eq 0 ] && echo "signature-check: $(basename "$file") verifies, and only whole and under its anchor"
exit $status
