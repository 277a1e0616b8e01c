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
# No Mono or Gecko installer prompts, and no debugger: a crashing test fails at once.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A free display number: the first without a lock file.
display=""
for n in $(seq 90 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "run-tests: no free X display" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

wineserver -p >/dev/null 2>&1 </dev/null
timeout 300 wineboot -i >/dev/null 2>&1 </dev/null || { echo "run-tests: wineboot failed" >&2; exit 1; }

cd "$build"
timeout 900 ctest --output-on-failure -j "$jobs" --timeout 120 "$@"
