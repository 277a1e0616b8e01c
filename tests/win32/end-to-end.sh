#!/usr/bin/env bash
# The Windows wizard under Wine, as a customer takes it, against the native stand-in
# service and the signed Windows demo installer:
#   end-to-end.sh run   WINDOWS_BUILD HOST_BUILD
#     types the demo account, waits for the installer to play its messages to the end,
#     presses End, and checks the exit code, the installer's report (its command line,
#     "-path" in the Windows form), that a listener heard "PellanorReaderQuit", and that the
#     run's temporary folder went with the wizard.
#   end-to-end.sh unicode WINDOWS_BUILD HOST_BUILD
#     the same run, a table of rows: profile folders and program folders named in Greek,
#     Polish and Chinese with a blank and an apostrophe, under the ANSI code pages 1252 and
#     1250 (the user Łukasz): the installer's report, End, nothing left behind.
#   end-to-end.sh pages WINDOWS_BUILD HOST_BUILD
#     drives the Windows and the Linux wizard the same way on the same screen and holds
#     their login and finished pages to the same look (see the levels below).
#   end-to-end.sh stopped WINDOWS_BUILD HOST_BUILD
#     the same with an installer that stops half-way (the demo installer's stop-once
#     sequence, exit code 4): each wizard notices the end from its own wait and shows the
#     install failure page with the code, the two pages alike; Escape then closes each.
#   end-to-end.sh second WINDOWS_BUILD HOST_BUILD
#     starts the Windows wizard and starts it again: the second start ends with 0, the
#     first stays, and no second window ever opens. (Without a window manager Wine keeps a
#     minimised window on the screen, so the restore is not seen here; the Linux test
#     sees it under openbox.)
#   end-to-end.sh automation WINDOWS_BUILD HOST_BUILD
#     starts the wizard once as a user would (it writes its class entries for the user) and
#     closes it, then has the small automation client create "Launcher2.Application": COM
#     starts the wizard, the dialog hides instead of closing, and it ends with the object.
#   end-to-end.sh scaled WINDOWS_BUILD HOST_BUILD DPI
#     the prefix's screen density (LogPixels) at DPI: the Windows wizard at that scale,
#     clicked at the scaled places, to End; its login, filled and finished pages held to the
#     Linux wizard's at the same scale (GDK_SCALE); the density set back to 96 afterwards.
#   end-to-end.sh proxy WINDOWS_BUILD HOST_BUILD
#     the user's Internet Settings name tinyproxy with Basic authentication: the login goes
#     to the proxy's login page; a wrong proxy login brings it back with the refusal, the
#     right one goes on to the installer and End. A proxy that refuses every request (403)
#     gets its own message. The pages' screenshots stay in WINDOWS_BUILD/e2e-proxy-*.png.
#   end-to-end.sh package WINDOWS_BUILD HOST_BUILD PACKAGE.msi NEXT_VERSION
#     installs the package quietly, runs the wizard from its Start-menu shortcut's target to
#     End, upgrades it in place by a package of NEXT_VERSION (the launcher.ini the stand-in
#     edited stays), and removes it: nothing it installed is left.
# Run by run-tests.sh (which gives Wine its prefix and server and the display); each run
# has its own program folder and, for the Linux wizard, its own HOME.
set -uo pipefail
mode=$1
win=$(cd "$2" && pwd)
host=$(cd "$3" && pwd)
: "${WINEPREFIX:?run by run-tests.sh}" "${DISPLAY:?run by run-tests.sh}"

login=demo@trevan.example
password='Trevan2026!'
publisher="Pellanor Installer"
# Relative to the window: the e-mail and password fields, and End.
login_at=(450 200)
password_at=(450 230)
end_at=(463 321)
# The pages may differ in the text alone: GDI and FLTK draw the same fonts with other
# rasterisers. Share of the window's pixels allowed to differ by more than this level.
page_level=48
page_max_percent=1.2
# The two fields' areas relative to the window (X Y WIDTH HEIGHT): their text starts at the
# same place in both builds, within this many pixels.
fields=("235 190 365 20" "235 220 365 20")
ink_slack=1

world=$(mktemp -d "$win/e2e.XXXXXX")
pids=()
density_key='HKCU\Control Panel\Desktop'
set_density() { wine reg add "$density_key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 </dev/null; }
density_changed=""
cleanup() {
  [ -n "$density_changed" ] && set_density 96
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$world"
}
trap cleanup EXIT
fail() {
  echo "end-to-end: $*" >&2
  # What the stand-ins and the wizards said, for a failure seen only on another machine.
  local f
  for f in "$world"/*.standin "$world"/*.standin.err "$world"/*.out; do
    [ -s "$f" ] && { echo "end-to-end: --- the last lines of $(basename "$f"):"; tail -n 20 "$f"; } >&2
  done
  "$host/tools/screenshot/pellanor-screenshot" "$win/e2e-failure.png" 2>/dev/null &&
    echo "end-to-end: the screen is in $win/e2e-failure.png" >&2
  exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# start_standin NAME FILES [FOLDER]: a stand-in service writing the settings of program folder
# NAME (or FOLDER).
start_standin() {
  local program=${3:-$world/$1}
  mkdir -p "$program"
  cp "$2/../pki/ca.pem" "$program/ca.pem"
  "$host/tools/standin/pellanor-standin" --port 0 --write-settings "$program" --files "$2" \
    --publisher "$publisher" --trust-anchors ca.pem >"$world/$1.standin" 2>"$world/$1.standin.err" &
  pids+=($!)
  wait_for 100 grep -q '^READY' "$world/$1.standin" || fail "the stand-in did not start: $(cat "$world/$1.standin.err")"
}

# find_window CLASS: the visible top-level window of that class.
window=""
find_window() {
  window=$(xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null | head -n1)
  [ -n "$window" ]
}

# The sizes of the icons the window shows the desktop (its _NET_WM_ICON), as "WxH WxH ...".
icon_sizes() {
  xprop -id "$window" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= *//; s/,//g' |
    awk '{ i = 1; while (i < NF) { printf "%sx%s ", $i, $(i + 1); i += 2 + $i * $(i + 1) } }'
}

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# log_in SHOTS: a first guess in the e-mail field replaced through Ctrl+A (the select-all
# key of the common controls 6 fields: a field without it sends the guess on, and the
# login fails), then the account; the page filled in goes to SHOTS-filled.png.
log_in() {
  click "${login_at[@]}"
  xdotool type --delay 10 "guess"
  xdotool key ctrl+a
  xdotool type --delay 10 "$login"
  click "${password_at[@]}"
  xdotool type --delay 10 "$password"
  shot "$1-filled.png"
  xdotool key Return
}

# The window's area of the screen, as X Y WIDTH HEIGHT.
window_area() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# shot FILE: a screenshot once the window has stopped changing (two alike in a row); the
# window's area is left in $area.
area=()
shot() {
  read -r -a area <<<"$(window_area)"
  "$host/tools/screenshot/pellanor-screenshot" "$1.prev"
  for _ in $(seq 50); do
    sleep 0.1
    "$host/tools/screenshot/pellanor-screenshot" "$1"
    "$host/tools/image_compare/pellanor-image-compare" "$1" "$1.prev" "${area[@]}" 0 0 >/dev/null && return 0
    mv "$1" "$1.prev"
  done
  fail "the window kept changing"
}

# The run folders of a data folder, and the finished report among them.
finished_report() {
  grep -l '^ended=finished$' "$1"/_plntmp/*/demo-installer-report.txt 2>/dev/null | head -n1
}

# drive NAME DATA_FOLDER SHOTS COMMAND...: runs one wizard from its program folder (that of
# NAME, or $program_folder) through
# the login and the installation to End; the pages' screenshots go to SHOTS-login.png and
# SHOTS-finished.png. Leaves the wizard's exit code in $wizard_exit and its report in
# $report_text.
drive() {
  local name=$1 data=$2 shots=$3
  shift 3
  (cd "${program_folder:-$world/$name}" && PELLANOR_DEMO_PACE_MS=20 exec "$@" >"$world/$name.out" 2>&1) &
  local pid=$!
  pids+=("$pid")
  local class=pellanor-launcher
  [[ " $* " == *" wine "* ]] && class=pellanor-launcher.exe
  wait_for 600 find_window "$class" || fail "$name: the wizard did not open"
  window_icons=$(icon_sizes)
  shot "$shots-login.png"
  log_in "$shots"
  local report=""
  wait_for 900 eval 'report=$(finished_report "$data"); [ -n "$report" ]' ||
    fail "$name: no finished installer report in $data/_plntmp"
  report_text=$(cat "$report")
  shot "$shots-finished.png"
  click "${end_at[@]}"
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -0 "$pid" 2>/dev/null && fail "$name: End did not close the wizard"
  wait "$pid"
  wizard_exit=$?
}

# The stopped report of a data folder.
stopped_report() {
  grep -l '^ended=stopped$' "$1"/_plntmp/*/demo-installer-report.txt 2>/dev/null | head -n1
}

# drive_stopped NAME DATA_FOLDER SHOTS COMMAND...: one wizard whose installer stops
# half-way, to its failure page (SHOTS-stopped.png) and out with Escape.
drive_stopped() {
  local name=$1 data=$2 shots=$3
  shift 3
  (cd "$world/$name" && PELLANOR_DEMO_SEQUENCE=stop-once PELLANOR_DEMO_PACE_MS=20 exec "$@" \
    >"$world/$name.out" 2>&1) &
  local pid=$!
  pids+=("$pid")
  local class=pellanor-launcher
  [[ $1 == wine ]] && class=pellanor-launcher.exe
  wait_for 600 find_window "$class" || fail "$name: the wizard did not open"
  log_in "$shots"
  wait_for 900 eval '[ -n "$(stopped_report "$data")" ]' || fail "$name: the installer did not stop in $data/_plntmp"
  shot "$shots-stopped.png"
  xdotool windowfocus --sync "$window" key Escape
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -0 "$pid" 2>/dev/null && fail "$name: Escape did not close the wizard (still waiting for its installer?)"
  wait "$pid"
  wizard_exit=$?
}

expect_line() {
  grep -qxF -- "$1" <<<"$report_text" || fail "the installer's report lacks \"$1\": $report_text"
}

# The Windows user's application-data and temporary folders in the test run's prefix.
appdata=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming
temp=$WINEPREFIX/drive_c/users/$(id -un)/Temp
held_images() { find "$temp" -maxdepth 1 -name 'pellanor-held-*' 2>/dev/null; }
run_windows() {
  start_standin windows "$win/demo/files"
  cp "$win/pellanor-launcher.exe" "$world/windows/"
  rm -rf "$appdata/_plntmp"
  drive windows "$appdata" "$world/windows" wine pellanor-launcher.exe
}

# The package's traces in the prefix: its shortcut, its uninstall entry (under the machine's
# key in Wine, the user's in Windows), its own key.
local_appdata=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local
shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Pellanor/Installeur Pellanor.lnk"
uninstall_entry() {
  for root in HKCU HKLM; do
    wine reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null | tr -d '\r'
  done | awk '/^HK/ { if (ours) printf "%s", block; block = ""; ours = 0; next }
    { block = block $0 "\n" }
    $1 == "DisplayName" && $3 " " $4 == "Installeur Pellanor" { ours = 1 }
    END { if (ours) printf "%s", block }'
}
entry_value() { uninstall_entry | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'; }
msiexec() {
  wine msiexec "$@" /qn </dev/null >/dev/null 2>&1 || fail "msiexec $* failed"
}

# set_user_proxy FLAGS PROXY: the current user's connection settings as Internet Options
# store them (a header, the flags, then the proxy, the bypass list and the PAC script's URL,
# each as a length and its characters); flags 1: direct, 2: the fixed proxy.
set_user_proxy() {
  local blob
  blob=$(python3 -c 'import struct, sys
f, p = int(sys.argv[1]), sys.argv[2].encode()
b = struct.pack("<III", 0x46, 0, f) + struct.pack("<I", len(p)) + p + struct.pack("<II", 0, 0) + bytes(32)
print(b.hex())' "$1" "$2")
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
    /v DefaultConnectionSettings /t REG_BINARY /d "$blob" /f >/dev/null 2>&1 || fail "could not set the user's proxy"
}

# start_tinyproxy NAME CONFIG_LINES: a tinyproxy on 127.0.0.1 logging to $world/NAME.log; its
# port in $proxy_port.
start_tinyproxy() {
  proxy_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  printf 'Port %s\nListen 127.0.0.1\nAllow 127.0.0.1\nLogLevel Connect\nLogFile "%s"\n%s\n' "$proxy_port" \
    "$world/$1.log" "$2" >"$world/$1.conf"
  tinyproxy -d -c "$world/$1.conf" >/dev/null 2>&1 </dev/null &
  pids+=($!)
  wait_for 100 python3 -c "import socket; socket.create_connection(('127.0.0.1', $proxy_port), 1)" 2>/dev/null ||
    fail "tinyproxy $1 did not start"
}

# proxy_requests NAME: how many requests that proxy has seen.
proxy_requests() { grep -c 'Request (file descriptor' "$world/$1.log" 2>/dev/null; }

# type_in_fields USER PASSWORD: the page's two fields filled and sent.
type_in_fields() {
  click "${login_at[@]}"
  xdotool type --delay 10 "$1"
  click "${password_at[@]}"
  xdotool type --delay 10 "$2"
  xdotool key Return
}

case $mode in
  proxy)
    shots=$win/e2e-proxy
    rm -f "$shots"-*.png
    start_tinyproxy basic "BasicAuth anna secret"
    basic_port=$proxy_port
    : >"$world/nothing-allowed"
    start_tinyproxy refusing "Filter \"$world/nothing-allowed\"
FilterDefaultDeny Yes"
    refusing_port=$proxy_port
    trap 'set_user_proxy 1 ""; cleanup' EXIT
    # The proxy by name and the service by address: Wine takes a proxy named as the
    # server's own host for no proxy at all.
    set_user_proxy 2 "localhost:$basic_port"
    start_standin proxy "$win/demo/files"
    cp "$win/pellanor-launcher.exe" "$world/proxy/"
    rm -rf "$appdata/_plntmp"
    (cd "$world/proxy" && PELLANOR_DEMO_PACE_MS=20 exec wine pellanor-launcher.exe >"$world/proxy.out" 2>&1) &
    wizard=$!
    pids+=("$wizard")
    wait_for 600 find_window pellanor-launcher.exe || fail "the wizard did not open"
    log_in "$shots"
    wait_for 100 eval '[ "$(proxy_requests basic)" -ge 1 ]' || fail "the login did not go through the user's proxy"
    sleep 0.5
    shot "$shots-login-page.png"
    "$host/tools/image_compare/pellanor-image-compare" "$shots-login-page.png" "$shots-filled.png" "${area[@]}" 0 0 \
      >/dev/null && fail "the proxy's 407 left the login page as it was"
    [ -z "$(finished_report "$appdata")" ] || fail "the installer ran without the proxy's login"
    seen=$(proxy_requests basic)
    type_in_fields anna wrong
    wait_for 100 eval '[ "$(proxy_requests basic)" -gt $seen ]' || fail "the typed login was not tried"
    sleep 0.5
    shot "$shots-refused.png"
    "$host/tools/image_compare/pellanor-image-compare" "$shots-refused.png" "$shots-login-page.png" "${area[@]}" 0 0 \
      >/dev/null && fail "a wrong proxy login showed no refusal"
    type_in_fields anna secret
    wait_for 900 eval '[ -n "$(finished_report "$appdata")" ]' || fail "no finished installer report after the proxy's login"
    shot "$shots-finished.png"
    click "${end_at[@]}"
    wait_for 300 eval '! kill -0 $wizard 2>/dev/null' || fail "End did not close the wizard"
    wait "$wizard" || fail "the wizard ended with $?"
    # A proxy that refuses: its own message, and nothing installed.
    set_user_proxy 2 "localhost:$refusing_port"
    rm -rf "$appdata/_plntmp"
    (cd "$world/proxy" && exec wine pellanor-launcher.exe >"$world/refused.out" 2>&1) &
    wizard=$!
    pids+=("$wizard")
    wait_for 600 find_window pellanor-launcher.exe || fail "the second wizard did not open"
    log_in "$shots-403"
    wait_for 100 eval '[ "$(proxy_requests refusing)" -ge 1 ]' || fail "the login did not go to the refusing proxy"
    sleep 0.5
    shot "$shots-403.png"
    "$host/tools/image_compare/pellanor-image-compare" "$shots-403.png" "$shots-login-page.png" "${area[@]}" 0 0 \
      >/dev/null && fail "the refusing proxy was taken for one that wants a login"
    [ -z "$(finished_report "$appdata")" ] || fail "the installer ran past a refusing proxy"
    xdotool windowfocus --sync "$window" key Escape
    wait_for 300 eval '! kill -0 $wizard 2>/dev/null' || fail "Escape did not close the wizard"
    echo "end-to-end: the proxy's login page, its refusal, the login through to End; a refusing proxy's message"
    ;;
  automation)
    start_standin automation "$win/demo/files"
    cp "$win/pellanor-launcher.exe" "$world/automation/"
    (cd "$world/automation" && exec wine pellanor-launcher.exe >"$world/automation.out" 2>&1) &
    wizard=$!
    pids+=("$wizard")
    wait_for 600 find_window pellanor-launcher.exe || fail "the wizard did not open"
    classes='HKCU\Software\Classes'
    clsid=$(wine reg query "$classes\Launcher2.Application\CLSID" /ve 2>/dev/null | tr -d '\r' | grep -o '{[-0-9A-F]*}')
    [ -n "$clsid" ] || fail "no Launcher2.Application class for the user"
    server=$(wine reg query "$classes"'\CLSID\'"$clsid"'\LocalServer32' /ve 2>/dev/null | tr -d '\r' | grep -o '".*"')
    [ "$server" = "\"$(winepath -w "$world/automation/pellanor-launcher.exe")\"" ] ||
      fail "the class's local server is $server"
    xdotool key --window "$window" Escape
    wait_for 100 eval '! kill -0 $wizard 2>/dev/null' || fail "Escape did not close the wizard"
    # Wine's COM reads the classes of the machine alone, where Windows merges the user's in:
    # the user's entries are copied there as they are.
    machine='HKLM\Software\Classes'
    wine reg add "$machine"'\Launcher2.Application\CLSID' /ve /d "$clsid" /f >/dev/null 2>&1 &&
      wine reg add "$machine"'\CLSID\'"$clsid"'\LocalServer32' /ve /d "$(winepath -w "$world/automation/pellanor-launcher.exe")" \
        /f >/dev/null 2>&1 || fail "could not copy the class to the machine's classes"
    timeout 60 wine "$win/win32_automation_client.exe" >"$world/client" 2>"$world/client.err" </dev/null
    [ "$(tr -d '\r' <"$world/client" | tr '\n' ,)" = "created,no type information,no names,window,hidden,ended," ] ||
      fail "the automation client: $(cat "$world/client")"
    echo "end-to-end: $clsid served by the wizard for the user; created, hidden on close, ended on release"
    ;;
  package)
    msi=$4 next_version=$5
    msiexec /i "$(winepath -w "$msi")"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut"
    # The link's target as a full Windows path (its local-path field, or the Unicode copy).
    target=$({ strings "$shortcut"; strings -el "$shortcut"; } | grep -m1 -i '^[a-z]:\\.*\\pellanor-launcher\.exe$')
    [ -n "$target" ] || fail "the shortcut names no launcher"
    program_folder=$(realpath "$(dirname "$(winepath -u "$target" 2>/dev/null)")")
    [ -f "$program_folder/pellanor-launcher.exe" ] || fail "the shortcut points at \"$target\", no launcher there"
    [ "$program_folder" = "$(realpath "$local_appdata/Programs/Pellanor")" ] || fail "installed in $program_folder, not for the user"
    [ -f "$program_folder/settings/client.ini" ] || fail "no settings/client.ini in the program folder"
    [ "$(entry_value Publisher)" = "Pellanor" ] || fail "the uninstall entry's publisher: $(entry_value Publisher)"
    installed_version=$(entry_value DisplayVersion)
    [ -n "$installed_version" ] || fail "no uninstall entry: $(uninstall_entry)"
    icon=$(wine reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
      awk '$1 == "ProductIcon" { $1 = ""; $2 = ""; sub(/^  */, ""); print }' | head -n1)
    [ -n "$icon" ] && [ -f "$(winepath -u "$icon" 2>/dev/null)" ] || fail "the product has no icon: \"$icon\""
    # The stand-in points the installed launcher.ini at itself: an edit the upgrade must keep.
    start_standin installed "$win/demo/files" "$program_folder"
    edited=$(md5sum <"$program_folder/launcher.ini")
    rm -rf "$appdata/_plntmp"
    drive installed "$appdata" "$world/installed" wine pellanor-launcher.exe
    [ "$wizard_exit" -eq 0 ] || fail "the installed wizard ended with $wizard_exit"
    bash "$(dirname "$0")/../../cmake/make_windows_package.sh" "$win/package" "$next_version" "$world/next.msi" \
      >/dev/null 2>&1 || fail "could not make the package of $next_version"
    msiexec /i "$(winepath -w "$world/next.msi")"
    [ "$(entry_value DisplayVersion)" = "$next_version" ] || fail "after the upgrade: $(uninstall_entry)"
    [ "$(uninstall_entry | grep -c '^ *DisplayName ')" -eq 1 ] || fail "two uninstall entries: $(uninstall_entry)"
    [ "$(md5sum <"$program_folder/launcher.ini")" = "$edited" ] || fail "the upgrade replaced the edited launcher.ini"
    rm -f "$program_folder/ca.pem"  # the test's own file, not the package's
    msiexec /x "$(winepath -w "$world/next.msi")"
    [ ! -e "$program_folder" ] || fail "left behind: $(find "$program_folder")"
    [ ! -e "$(dirname "$shortcut")" ] || fail "the Start-menu folder is left"
    [ -z "$(uninstall_entry)" ] || fail "the uninstall entry is left: $(uninstall_entry)"
    wine reg query 'HKCU\Software\Pellanor' >/dev/null 2>&1 && fail "the package's key is left"
    echo "end-to-end: installed $installed_version for the user, ran to End from the shortcut, upgraded to $next_version keeping launcher.ini, removed"
    ;;
  run)
    # "PellanorReaderQuit" is heard by a Windows program of the same session.
    wine "$win/win32_quit_listener.exe" PellanorReaderQuit 120 >"$world/heard" 2>&1 </dev/null &
    listener=$!
    pids+=("$listener")
    wait_for 300 grep -q '^listening' "$world/heard" || fail "the listener did not start"
    # What a killed run leaves: its held installer image, which this start removes.
    mkdir -p "$temp/pellanor-held-00000000000e2e01"
    cp "$win/demo/files/_launcher_PellanorAutoInstall.exe" "$temp/pellanor-held-00000000000e2e01/"
    run_windows
    [ "$wizard_exit" -eq 0 ] || fail "the wizard ended with $wizard_exit"
    # The window class's icons, each drawn for its size, reach the taskbar and Alt+Tab.
    [ "$window_icons" = "32x32 16x16 " ] || fail "the window shows the icons $window_icons"
    expect_line "bshopid=2"
    expect_line "mode=pln"
    expect_line "modeid=$login"
    expect_line "modepw_length=${#password}"
    expect_line "path=$(winepath -w "$world/windows/pellanor-launcher.exe")"
    expect_line "pver=1.0"
    expect_line "saveaccount=yes"
    grep -q '^unknown=' <<<"$report_text" && fail "the installer got arguments it does not know: $report_text"
    wait "$listener"
    grep -q '^PellanorReaderQuit' "$world/heard" || fail "no \"PellanorReaderQuit\" was heard: $(cat "$world/heard")"
    # The run's temporary folder went with the wizard.
    leftover=$(ls -A "$appdata/_plntmp" 2>/dev/null)
    [ -z "$leftover" ] || fail "run folders left behind: $leftover"
    # No installer image left in the temporary folder: neither this run's nor the killed one's.
    leftover=$(held_images)
    [ -z "$leftover" ] || fail "installer images left behind: $leftover"
    echo "end-to-end: the Windows wizard installed the demo account and closed with End"
    ;;
  unicode)
    # One wizard per row, all in this prefix: the Unix locale the row runs under (which
    # gives Wine its ANSI code page: C.UTF-8 1252, pl_PL.UTF-8 1250, generated here since a
    # fresh machine has no locales; its UTF-8 keeps the Unix file names of every script),
    # the user's profile folder and the program folder.
    locales=$world/locales
    mkdir -p "$locales"
    localedef -i pl_PL -f UTF-8 "$locales/pl_PL.UTF-8" >/dev/null 2>&1 || fail "could not generate pl_PL.UTF-8"
    rows=(
      "C.UTF-8|Σοφία|程序 O'Brien"
      "C.UTF-8|王 d'Arc|Łódź"
      "pl_PL.UTF-8|Łukasz|Σοφία l'été 程序"
    )
    shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
    users=$WINEPREFIX/drive_c/users
    set_appdata() {
      for key in "User Shell Folders" "Shell Folders"; do
        wine reg add "$shell_folders\\$key" /v AppData /t REG_SZ /d "$1" /f >/dev/null 2>&1 ||
          fail "the application-data folder could not be moved"
      done
    }
    for row in "${rows[@]}"; do
      IFS='|' read -r locale profile program <<<"$row"
      # The user's application data in the profile of that name, as Windows lays it out;
      # put back afterwards.
      mkdir -p "$users/$profile/AppData/Roaming"
      set_appdata "C:\\users\\$profile\\AppData\\Roaming"
      start_standin "$program" "$win/demo/files"
      cp "$win/pellanor-launcher.exe" "$world/$program/"
      code_page=$(LOCPATH=$locales LC_ALL=$locale wine "$win/win32_code_page.exe" </dev/null 2>/dev/null | tr -d '\r')
      drive "$program" "$users/$profile/AppData/Roaming" "$world/$program" \
        env LOCPATH="$locales" LC_ALL="$locale" wine pellanor-launcher.exe
      set_appdata "C:\\users\\$(id -un)\\AppData\\Roaming"
      what="code page $code_page, profile \"$profile\", program folder \"$program\""
      [ "$wizard_exit" -eq 0 ] || fail "$what: the wizard ended with $wizard_exit"
      expect_line "modeid=$login"
      expect_line "saveaccount=yes"
      expect_line "path=$(winepath -w "$world/$program/pellanor-launcher.exe")"
      leftover=$(ls -A "$users/$profile/AppData/Roaming/_plntmp" 2>/dev/null)
      [ -z "$leftover" ] || fail "$what: run folders left behind: $leftover"
      leftover=$(held_images)
      [ -z "$leftover" ] || fail "$what: installer images left behind: $leftover"
      echo "end-to-end: $what: installed the demo account and closed with End"
      seen_pages+="$code_page "
    done
    [ "${seen_pages:-}" = "1252 1252 1250 " ] || fail "the rows ran under the code pages ${seen_pages:-none}"
    ;;
  scaled)
    dpi=$4
    percent=$(( (dpi * 100 + 48) / 96 ))
    scaled() { for v in "$@"; do echo $(( (v * percent + 50) / 100 )); done; }
    read -r -d '' -a login_at < <(scaled "${login_at[@]}")
    read -r -d '' -a password_at < <(scaled "${password_at[@]}")
    read -r -d '' -a end_at < <(scaled "${end_at[@]}")
    density_changed=yes
    set_density "$dpi" || fail "could not set LogPixels"
    run_windows
    [ "$wizard_exit" -eq 0 ] || fail "the wizard ended with $wizard_exit"
    set_density 96
    density_changed=""
    windows_area=("${area[@]}")
    [ "${area[2]} ${area[3]}" = "$(scaled 683 393 | tr '\n' ' ' | sed 's/ $//')" ] ||
      fail "at $dpi dpi the window is ${area[2]} x ${area[3]}"
    start_standin linux "$host/demo/files"
    cp "$host/pellanor-launcher" "$world/linux/"
    mkdir -p "$world/home/.local/share"
    HOME=$world/home XDG_DATA_HOME=$world/home/.local/share \
      drive linux "$world/home/.local/share" "$world/linux" env GDK_SCALE="$(awk "BEGIN { print $percent / 100 }")" \
      "$world/linux/pellanor-launcher"
    [ "${area[*]}" = "${windows_area[*]}" ] || fail "the windows stood at ${windows_area[*]} and ${area[*]}"
    status=0
    for page in login filled finished; do
      echo -n "end-to-end: the $page page at $percent %: "
      "$host/tools/image_compare/pellanor-image-compare" "$world/windows-$page.png" "$world/linux-$page.png" \
        "${area[@]}" "$page_level" "$page_max_percent" || status=1
      cp "$world/windows-$page.png" "$win/page-windows-$page-$percent.png"
      cp "$world/linux-$page.png" "$win/page-linux-$page-$percent.png"
    done
    # The texts at the scale, whole: the title (14 px bold, about 10 px of ink in the
    # design) that much taller; "Mot de passe" as wide as in the design, ending before its
    # field (which starts at 261).
    ink_box() {  # IMAGE X Y WIDTH HEIGHT, design pixels: WIDTH HEIGHT LEFT TOP of the dark ink
      read -r bx by bw bh <<<"$(scaled "$2" "$3" "$4" "$5" | tr '\n' ' ')"
      convert "$1" -crop "${bw}x${bh}+$((area[0] + bx))+$((area[1] + by))" +repage -threshold 60% -negate \
        -format '%@' info: | tr 'x+' '  '
    }
    read -r _ title_h _ _ <<<"$(ink_box "$world/windows-login.png" 175 80 400 20)"
    read -r label_w _ label_x _ <<<"$(ink_box "$world/windows-login.png" 170 218 89 16)"
    echo "end-to-end: at $percent % the title's ink is $title_h px tall, the password label's $label_w px wide"
    read -r min_h max_h min_w <<<"$(scaled 9 13 65 | tr '\n' ' ')"
    (( title_h >= min_h && title_h <= max_h )) || fail "the title's ink is $title_h px tall at $percent %"
    (( label_w >= min_w && label_x + label_w < $(scaled 89) )) || fail "the password label is cut or runs into its field"
    echo "end-to-end: at $dpi dpi the Windows wizard is ${windows_area[2]} x ${windows_area[3]} and logged in to End"
    ;;
  pages)
    run_windows
    windows_area=("${area[@]}")
    start_standin linux "$host/demo/files"
    cp "$host/pellanor-launcher" "$world/linux/"
    mkdir -p "$world/home/.local/share"
    HOME=$world/home XDG_DATA_HOME=$world/home/.local/share \
      drive linux "$world/home/.local/share" "$world/linux" "$world/linux/pellanor-launcher"
    # Both windows were centred on the same screen.
    [ "${area[*]}" = "${windows_area[*]}" ] || fail "the windows stood at ${windows_area[*]} and ${area[*]}"
    status=0
    for page in login filled finished; do
      echo -n "end-to-end: the $page page: "
      "$host/tools/image_compare/pellanor-image-compare" "$world/windows-$page.png" "$world/linux-$page.png" \
        "${area[@]}" "$page_level" "$page_max_percent" || status=1
      cp "$world/windows-$page.png" "$win/page-windows-$page.png"
      cp "$world/linux-$page.png" "$win/page-linux-$page.png"
    done
    # Where the typed text starts in each field: the box of its dark pixels.
    for field in "${fields[@]}"; do
      read -r fx fy fw fh <<<"$field"
      crop="${fw}x${fh}+$((area[0] + fx))+$((area[1] + fy))"
      ink() { convert "$1" -crop "$crop" +repage -threshold 60% -negate -format '%@' info: | sed 's/^[0-9]*x[0-9]*+//; s/+/ /'; }
      read -r wx wy <<<"$(ink "$world/windows-filled.png")"
      read -r lx ly <<<"$(ink "$world/linux-filled.png")"
      echo "end-to-end: the text of the field at $fx,$fy starts at $wx,$wy on Windows, $lx,$ly on Linux"
      (( ${wx:-99} - ${lx:-0} <= ink_slack && ${lx:-0} - ${wx:-99} <= ink_slack &&
         ${wy:-99} - ${ly:-0} <= ink_slack && ${ly:-0} - ${wy:-99} <= ink_slack )) || status=1
    done
    [ $status -eq 0 ] || fail "the Windows pages differ from the Linux ones (page-*.png in $win)"
    ;;
  stopped)
    start_standin windows "$win/demo/files"
    cp "$win/pellanor-launcher.exe" "$world/windows/"
    rm -rf "$appdata/_plntmp"
    drive_stopped windows "$appdata" "$world/windows" wine pellanor-launcher.exe
    [ "$wizard_exit" -eq 0 ] || fail "the Windows wizard ended with $wizard_exit"
    windows_area=("${area[@]}")
    start_standin linux "$host/demo/files"
    cp "$host/pellanor-launcher" "$world/linux/"
    mkdir -p "$world/home/.local/share"
    HOME=$world/home XDG_DATA_HOME=$world/home/.local/share \
      drive_stopped linux "$world/home/.local/share" "$world/linux" "$world/linux/pellanor-launcher"
    [ "${area[*]}" = "${windows_area[*]}" ] || fail "the windows stood at ${windows_area[*]} and ${area[*]}"
    echo -n "end-to-end: the stopped installer's page: "
    cp "$world/windows-stopped.png" "$win/page-windows-stopped.png"
    cp "$world/linux-stopped.png" "$win/page-linux-stopped.png"
    "$host/tools/image_compare/pellanor-image-compare" "$world/windows-stopped.png" "$world/linux-stopped.png" \
      "${area[@]}" "$page_level" "$page_max_percent" ||
      fail "the Windows page differs from the Linux one (page-*-stopped.png in $win)"
    ;;
  second)
    start_standin windows "$win/demo/files"
    cp "$win/pellanor-launcher.exe" "$world/windows/"
    (cd "$world/windows" && exec wine pellanor-launcher.exe >"$world/first.out" 2>&1) &
    first=$!
    pids+=("$first")
    wait_for 600 find_window pellanor-launcher.exe || fail "the wizard did not open"
    first_window=$window
    viewable() { xwininfo -id "$first_window" 2>/dev/null | grep -q 'Map State: IsViewable'; }
    (cd "$world/windows" && timeout 60 wine pellanor-launcher.exe >"$world/second.out" 2>&1)
    second_exit=$?
    [ "$second_exit" -eq 0 ] || fail "the second start ended with $second_exit"
    kill -0 "$first" 2>/dev/null || fail "the first wizard ended"
    viewable || fail "the first wizard left the screen"
    count=$(xdotool search --onlyvisible --classname '^pellanor-launcher.exe$' 2>/dev/null | wc -l)
    [ "$count" -eq 1 ] || fail "$count wizard windows on the screen"
    window=$first_window
    xdotool windowfocus --sync "$window" key Escape
    wait_for 300 eval '! kill -0 "$first" 2>/dev/null' || fail "Escape did not close the wizard"
    echo "end-to-end: a second start brought the first wizard back and ended"
    ;;
  *)
    echo "usage: end-to-end.sh run|unicode|pages|stopped|second|automation|package|scaled|proxy WINDOWS_BUILD HOST_BUILD ..." >&2
    exit 2
    ;;
esac
