#!/usr/bin/env bash
# make_windows_package.sh STAGE VERSION OUT.msi: the MSI package of the staging folder STAGE
# (its pellanor-launcher.wxs and the files it names) at VERSION, unsigned. A launcher.ini
# already in the program folder is never overwritten (the component's NeverOverwrite bit,
# 128, which wixl cannot write itself).
set -euo pipefail
stage=$1
version=$2
out=$3
rm -f "$out.part"
(cd "$stage" && wixl -a x64 -D Version="$version" -o "$out.part" pellanor-launcher.wxs)
msibuild "$out.part" -q "UPDATE Component SET Attributes = 128 WHERE Component = 'LauncherIni'"
mv "$out.part" "$out"
