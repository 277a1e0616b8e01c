#!/usr/bin/env bash
# Runs the Windows tests of a cross build under Wine:
#   tests/win32/run-tests.sh BUILD_DIR [JOBS]
# Wine gets a fresh prefix inside the build folder (never the user's own), its server and
# first boot are started here with their output thrown away (a wineserver started by ctest
# keeps ctest's pipes open and it never ends), and a private Xvfb serves the tests that
# make windows. ctest runs under a time limit, so a hung Wine cannot stall the whole run.
set -euo pipefail
build=$(cd "$1" && pwd)
jobs=${2:-2}
shift $(( $# < 2 ? $# : 2 ))  # the rest goes to ctest (e.g. -R NAME)

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts, and no debugger: a crashing test fails at once. No
# menu entries of installed shortcuts in the real user's desktop folders.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display itself and says which (-displayfd), so parallel runs never
# share one.
display_file="$build/xvfb-display"
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -noreset -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 200); do
  display=$(head -n1 "$display_file" 2>/dev/null || true)
  [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.05
done
[ -n "$display" ] || { echo "run-tests: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# boot_prefix: the prefix made and booted. The server that made the prefix cannot start the
# RPC service afterwards (out-of-process COM then never answers): a second server, over the
# finished prefix, can.
boot_prefix() {
  wineserver -p >/dev/null 2>&1 </dev/null
  timeout 300 wineboot -i >/dev/null 2>&1 </dev/null || return 1
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 </dev/null
  timeout 120 wineboot >/dev/null 2>&1 </dev/null
}
# A first boot on a loaded machine fails now and then; a second one on a fresh prefix is
# the same set-up, not a different test.
if ! boot_prefix; then
  echo "run-tests: wineboot failed once, booting a fresh prefix again" >&2
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  boot_prefix || { echo "run-tests: wineboot failed" >&2; exit 1; }
fi

cd "$build"
# A Wine run that fails is run once more: twice, on a two-core machine busy with another
# Wine suite, a wizard's installer download under Wine failed once and not again (the logs
# of such a run are printed with its failure).
timeout 1200 ctest --output-on-failure -j "$jobs" --timeout 120 --repeat until-pass:2 "$@"
