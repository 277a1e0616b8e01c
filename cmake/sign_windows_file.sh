#!/usr/bin/env bash
# sign_windows_file.sh FILE DESCRIPTION [osslsigncode's options for the signer...]
# Signs a Windows program or MSI package in place with Authenticode (SHA-256), through a
# file beside it renamed over it: an interrupted signing never leaves half a file.
set -euo pipefail
file=$1
description=$2
shift 2
rm -f "$file.signed"
osslsigncode sign -h sha256 -n "$description" "$@" -in "$file" -out "$file.signed" >/dev/null
mv "$file.signed" "$file"
