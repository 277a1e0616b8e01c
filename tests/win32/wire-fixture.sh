#!/usr/bin/env bash
# Starts (or stops) the native servers the Windows transport tests talk to: a Wine process
# can start a Linux program but never learns how it ended, so CTest starts them here.
#   wire-fixture.sh start HOST_BUILD SCRIPT_DIR OUT_DIR   one responder per script, and the stand-in
#   wire-fixture.sh stop OUT_DIR
# OUT_DIR/wire-ports.txt gets one "name port" line per server ("standin" for the stand-in).
set -euo pipefail
if [ "$1" = "stop" ]; then
  out=$2
  [ -f "$out/wire-pids.txt" ] && while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$out/wire-pids.txt"
  rm -f "$out/wire-pids.txt" "$out/wire-ports.txt"
  exit 0
fi
host=$2 scripts=$3 out=$4
mkdir -p "$out/wire-logs"
: >"$out/wire-pids.txt"
: >"$out/wire-ports.txt"

# Waits for "PORT n" then "READY" in a server's output file; prints n.
wait_port() {
  local file=$1 port=""
  for _ in $(seq 400); do
    port=$(sed -n 's/^PORT \([0-9]*\).*/\1/p' "$file" | head -1)
    if [ -n "$port" ] && grep -q '^READY' "$file"; then echo "$port"; return 0; fi
    sleep 0.025
  done
  echo "wire-fixture: no READY in $file" >&2
  return 1
}

for script in "$scripts"/*.txt; do
  name=$(basename "$script" .txt)
  "$host/tools/responder/pellanor-responder" --script "$script" --log "$out/wire-logs/$name.log" \
    >"$out/wire-logs/$name.out" 2>&1 </dev/null &
  echo $! >>"$out/wire-pids.txt"
  echo "$name $(wait_port "$out/wire-logs/$name.out")" >>"$out/wire-ports.txt"
done
"$host/tools/standin/pellanor-standin" >"$out/wire-logs/standin.out" 2>&1 </dev/null &
echo $! >>"$out/wire-pids.txt"
echo "standin $(wait_port "$out/wire-logs/standin.out")" >>"$out/wire-ports.txt"
