#!/usr/bin/env bash
# The Windows build's window under Wine, seen from the X server as the Linux build's is:
#   window-check.sh PROBE.exe WINDOW_CHECK
# Starts the probe under Wine (the wineserver is already running: see run-tests.sh) and
# lets the native checker compare its shape and face with the skin.
set -uo pipefail
probe=$1
check=$2
timeout 90 wine "$probe" 60000 >/dev/null 2>&1 </dev/null &
pid=$!
"$check" pellanor-skin-probe 30000
rc=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $rc
