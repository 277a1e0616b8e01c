#!/usr/bin/env bash
# Starts (or stops) the native proxies the Windows proxy tests go through: tinyproxy plain
# and with Basic authentication on 127.0.0.1, and a server for the PAC script naming the
# plain one.
#   proxy-fixture.sh start OUT_DIR
#   proxy-fixture.sh stop OUT_DIR
# OUT_DIR/proxy-ports.txt gets "proxy PORT", "proxy-basic PORT" and "pac PORT" lines; each
# proxy logs its requests to OUT_DIR/proxy-logs/NAME.log.
set -euo pipefail
out=$2
logs=$out/proxy-logs
if [ "$1" = "stop" ]; then
  [ -f "$out/proxy-pids.txt" ] && while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$out/proxy-pids.txt"
  rm -f "$out/proxy-pids.txt" "$out/proxy-ports.txt"
  exit 0
fi
rm -rf "$logs"
mkdir -p "$logs"
: >"$out/proxy-pids.txt"
: >"$out/proxy-ports.txt"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
listening() { python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null; }
wait_listening() {
  for _ in $(seq 200); do listening "$1" && return 0; sleep 0.025; done
  echo "proxy-fixture: nothing listens on $1" >&2
  return 1
}

start_tinyproxy() {  # NAME [BasicAuth user password]
  local name=$1 port
  port=$(free_port)
  {
    printf 'Port %s\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nLogLevel Info\nAllow 127.0.0.1\n' "$port"
    printf 'LogFile "%s"\nPidFile "%s"\n' "$logs/$name.log" "$logs/$name.pid"
    [ $# -gt 1 ] && printf 'BasicAuth %s %s\n' "$2" "$3"
  } >"$logs/$name.conf"
  tinyproxy -d -c "$logs/$name.conf" >"$logs/$name.out" 2>&1 </dev/null &
  echo $! >>"$out/proxy-pids.txt"
  wait_listening "$port"
  echo "$name $port" >>"$out/proxy-ports.txt"
}
start_tinyproxy proxy
start_tinyproxy proxy-basic anna secret

# The PAC script: the stand-in's host through the plain proxy, everything else direct.
proxy_port=$(awk '$1 == "proxy" {print $2}' "$out/proxy-ports.txt")
mkdir -p "$logs/pac"
cat >"$logs/pac/proxy.pac" <<PAC
function FindProxyForURL(url, host) {
  if (url.indexOf("/via-proxy/") >= 0) return "PROXY localhost:$proxy_port";
  return "DIRECT";
}
PAC
pac_port=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$logs/pac" "$pac_port" >"$logs/pac.out" 2>&1 </dev/null &
echo $! >>"$out/proxy-pids.txt"
wait_listening "$pac_port"
echo "pac $pac_port" >>"$out/proxy-ports.txt"
