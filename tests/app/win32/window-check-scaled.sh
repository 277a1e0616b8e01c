#!/usr/bin/env bash
# The Windows build's window on high-density screens under Wine, seen from the X server:
#   window-check-scaled.sh PROBE.exe WINDOW_CHECK
# The test prefix's screen density (LogPixels, what the control panel's scale writes and
# Wine reads for every new program) at 144 and 192 dots per inch: the window opens at 150
# and 200 %, shaped by the scaled outline, with the face and buttons of that scale. Then,
# at 96, a window told it moved to a 192 dpi monitor (WM_DPICHANGED) lays itself out again
# at 200 %. The density is set back to 96 at the end, for the tests that follow.
set -uo pipefail
probe=$1
check=$2
key='HKCU\Control Panel\Desktop'
set_dpi() { wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 </dev/null; }
trap 'set_dpi 96' EXIT

run() {  # DPI PERCENT [MOVED_TO_DPI]
  set_dpi "$1"
  timeout 90 wine "$probe" 60000 ${3:-} >/dev/null 2>&1 </dev/null &
  local pid=$!
  echo "LogPixels $1${3:+, then moved to a $3 dpi monitor}:"
  "$check" pellanor-skin-probe 30000 "$2"
  local rc=$?
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # The next window must not be mistaken for this one.
  for _ in $(seq 100); do xdotool search --onlyvisible --name '^pellanor-skin-probe$' >/dev/null 2>&1 || break; sleep 0.1; done
  return $rc
}

failed=0
run 144 150 || failed=1
run 192 200 || failed=1
run 96 200 192 || failed=1
exit $failed
