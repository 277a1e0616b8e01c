#!/usr/bin/env bash
# The build's own signed launcher checked by itself, as a shop checks what it ships:
#   launcher-self-check.sh LAUNCHER.exe SIGNING_PKI PUBLISHER
# pellanor-launcher.exe --verify-installer pellanor-launcher.exe accepts it under the signing
# PKI's anchor and publisher, and refuses it under a foreign anchor and under another
# publisher. Run by run-tests.sh (Wine's prefix and server).
set -uo pipefail
launcher=$1 pki=$2 publisher=$3
: "${WINEPREFIX:?run by run-tests.sh}"
program=$(mktemp -d "$(dirname "$launcher")/self-check.XXXXXX")
trap 'rm -rf "$program"' EXIT
cp "$launcher" "$program/pellanor-launcher.exe"
cp "$pki/ca.pem" "$program/ca.pem"
cp "$pki/other-ca.pem" "$program/foreign.pem"
failed=0
# ANCHORS PUBLISHER EXIT-CODE TEXT...: the verdict under those settings.
check() {
  local anchors=$1 name=$2 expected=$3 out rc
  shift 3
  printf '[Service]\r\nPublisher=%s\r\nTrustAnchors=%s\r\n' "$name" "$anchors" >"$program/launcher.ini"
  out=$(cd "$program" && wine pellanor-launcher.exe --verify-installer pellanor-launcher.exe 2>&1)
  rc=$?
  [ "$rc" = "$expected" ] || { echo "$anchors, \"$name\": exit code $rc, not $expected"$'\n'"$out" >&2; failed=1; }
  for text in "$@"; do
    grep -qF -- "$text" <<<"$out" || { echo "$anchors, \"$name\": no \"$text\" in"$'\n'"$out" >&2; failed=1; }
  done
}
check ca.pem "$publisher" 0 "Publisher: $publisher" "SHA-256 image digest" "would run this installer"
check foreign.pem "$publisher" 1 "Verdict: unknown CA" "would refuse this installer"
check ca.pem "Someone Else" 1 "Verdict: wrong publisher"
[ $failed -eq 0 ] && echo "launcher-self-check: the signed launcher passes its own check under its anchor only"
exit $failed
