#!/usr/bin/env bash
# pellanor-launcher.exe --verify-installer under Wine, as a shop checks its installer before
# shipping it: the verdict printed and the exit code, for programs of the signature table.
#   verify-installer.sh WINDOWS_BUILD
# Run by run-tests.sh (Wine's prefix and server); after the signed_files fixture.
set -uo pipefail
win=$(cd "$1" && pwd)
: "${WINEPREFIX:?run by run-tests.sh}"
program=$(mktemp -d "$win/verify.XXXXXX")
trap 'rm -rf "$program"' EXIT
cp "$win/pellanor-launcher.exe" "$win/signed/ca.pem" "$program/"
printf '[Service]\r\nPublisher=Pellanor Installer\r\nTrustAnchors=ca.pem\r\n' >"$program/launcher.ini"
failed=0
# FILE EXIT-CODE TEXT...: each text must be in the report. The file is checked under its own
# name, or under $as when set.
check() {
  local file=$1 expected=$2 out rc name=${as:-$1}
  shift 2
  cp "$win/signed/$file" "$program/$name"
  out=$(cd "$program" && wine pellanor-launcher.exe --verify-installer "$name" 2>&1)
  rc=$?
  [ "$rc" = "$expected" ] || { echo "$file: exit code $rc, not $expected"$'\n'"$out" >&2; failed=1; }
  for text in "$@"; do
    grep -qF -- "$text" <<<"$out" || { echo "$file: no \"$text\" in"$'\n'"$out" >&2; failed=1; }
  done
}
check valid 0 "Publisher: Pellanor Installer" "CN = Pellanor Test CA" "chain: CN=Pellanor Installer < CN=Pellanor Test CA" \
  "SHA-256 image digest" "would run this installer"
check chained 0 "< CN=Pellanor Test Intermediate CA <"
check changed-section 1 "Verdict: bad signature: image digest" "would refuse this installer"
check wrong-name 1 "Verdict: wrong publisher" "Someone Else"
check expired 1 "Verdict: expired certificate"
check unsigned 1 "Verdict: no trailer: no certificate table"
# Names outside the ANSI code page reach the check whole (the command line read wide).
as="程序 Σοφία Łukasz's.exe" check valid 0 "would run this installer"
as="程序 Σοφία Łukasz's.exe" check wrong-name 1 "Verdict: wrong publisher"
exit $failed
