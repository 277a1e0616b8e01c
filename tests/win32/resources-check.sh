#!/usr/bin/env bash
# The resources of pellanor-launcher.exe as Windows reads them, read back from the file:
#   resources-check.sh LAUNCHER.exe VERSION COMPANY
# the application manifest (its settings, and no UTF-8 code page while the program still
# makes narrow calls), every icon size from 16 to 256 under IDR_MAINFRAME, and the version
# information naming the company, the copyright and the one project version.
set -uo pipefail
exe=$1
version=$2
company=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "resources-check: $*" >&2
  status=1
}

manifest=$(wrestool -x --raw -t 24 -n 1 "$exe")
for setting in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>' \
    '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
    '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' \
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
    '<supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>' \
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
  grep -qF -- "$setting" <<<"$manifest" || fail "the manifest lacks $setting"
done
grep -q activeCodePage <<<"$manifest" && fail "the manifest asks for a code page"
grep -q "version=\"$version\"" <<<"$manifest" || fail "the manifest does not carry version $version"

wrestool -x -t 14 -n 128 "$exe" >"$work/icon.ico" || fail "no icon group IDR_MAINFRAME (128)"
sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | tr '\n' ' ')
[ "$sizes" = "16 20 24 32 40 48 64 128 256 " ] || fail "the icon has the sizes $sizes"

info=$(wrestool -x --raw -t 16 "$exe" | iconv -f UTF-16LE -t UTF-8 -c | tr -s '\000-\037' '\n')
expect_value() {
  grep -A1 -x -- "$1" <<<"$info" | tail -n1 | grep -qx -- "$2" || fail "the version information's $1 is not \"$2\""
}
expect_value CompanyName "$company"
expect_value LegalCopyright "© [0-9]\{4\} $company"
expect_value ProductVersion "$version"
expect_value FileVersion "$version"
[ $status -eq 0 ] && echo "resources-check: manifest, icon sizes $sizes and version $version"
exit $status
