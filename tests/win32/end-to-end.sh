#!/usr/bin/env bash
# The Windows wizard under Wine, as a customer takes it, against the native stand-in
# service and the signed Windows demo installer:
#   end-to-end.sh run   WINDOWS_BUILD HOST_BUILD
#     types the demo account, waits for the installer to play its messages to the end,
#     presses End, and checks the exit code, the installer's report (its command line,
#     "-path" in the Windows form), that a listener heard "PellanorReaderQuit", and that the
#     run's temporary folder went with the wizard.
#   end-to-end.sh unicode WINDOWS_BUILD HOST_BUILD
#     the same run from a program folder and with an application-data folder named in
#     Greek, Polish and Chinese with a blank and an apostrophe (Wine reads the Unix names in
#     UTF-8 under C.UTF-8; its Windows code page is then 1252): the installer's report,
#     End, nothing left behind.
#   end-to-end.sh pages WINDOWS_BUILD HOST_BUILD
#     drives the Windows and the Linux wizard the same way on the same screen and holds
#     their login and finished pages to the same look (see the levels below).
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
page_max_percent=1.5

world=$(mktemp -d "$win/e2e.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$world"
}
trap cleanup EXIT
fail() {
  echo "end-to-end: $*" >&2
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

# start_standin NAME FILES: a stand-in service writing the settings of program folder NAME.
start_standin() {
  local program=$world/$1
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

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

log_in() {
  click "${login_at[@]}"
  xdotool type --delay 10 "$login"
  click "${password_at[@]}"
  xdotool type --delay 10 "$password"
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

# drive NAME DATA_FOLDER SHOTS COMMAND...: runs one wizard from its program folder through
# the login and the installation to End; the pages' screenshots go to SHOTS-login.png and
# SHOTS-finished.png. Leaves the wizard's exit code in $wizard_exit and its report in
# $report_text.
drive() {
  local name=$1 data=$2 shots=$3
  shift 3
  (cd "$world/$name" && PELLANOR_DEMO_PACE_MS=20 exec "$@" >"$world/$name.out" 2>&1) &
  local pid=$!
  pids+=("$pid")
  local class=pellanor-launcher
  [[ " $* " == *" wine "* ]] && class=pellanor-launcher.exe
  wait_for 600 find_window "$class" || fail "$name: the wizard did not open"
  shot "$shots-login.png"
  log_in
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

case $mode in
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
    name="程序 Σοφία Łukasz's"
    shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
    user_home=$WINEPREFIX/drive_c/users/$(id -un)
    for locale in C.UTF-8; do
      # The user's application data moved into a folder of that name, as a profile of that
      # name has it; put back afterwards.
      data_win="C:\\users\\$(id -un)\\$name\\AppData"
      mkdir -p "$user_home/$name/AppData"
      for key in "User Shell Folders" "Shell Folders"; do
        wine reg add "$shell_folders\\$key" /v AppData /t REG_SZ /d "$data_win" /f >/dev/null 2>&1 ||
          fail "the application-data folder could not be moved"
      done
      program="$name $locale"
      start_standin "$program" "$win/demo/files"
      cp "$win/pellanor-launcher.exe" "$world/$program/"
      drive "$program" "$user_home/$name/AppData" "$world/$program" env LC_ALL="$locale" wine pellanor-launcher.exe
      for key in "User Shell Folders" "Shell Folders"; do
        wine reg add "$shell_folders\\$key" /v AppData /t REG_SZ /d "C:\\users\\$(id -un)\\AppData\\Roaming" /f \
          >/dev/null 2>&1
      done
      [ "$wizard_exit" -eq 0 ] || fail "$locale: the wizard ended with $wizard_exit"
      expect_line "modeid=$login"
      expect_line "saveaccount=yes"
      leftover=$(ls -A "$user_home/$name/AppData/_plntmp" 2>/dev/null)
      [ -z "$leftover" ] || fail "$locale: run folders left behind: $leftover"
      leftover=$(held_images)
      [ -z "$leftover" ] || fail "$locale: installer images left behind: $leftover"
      echo "end-to-end: $locale: the wizard from \"$program\" installed the demo account and closed with End"
    done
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
    for page in login finished; do
      echo -n "end-to-end: the $page page: "
      "$host/tools/image_compare/pellanor-image-compare" "$world/windows-$page.png" "$world/linux-$page.png" \
        "${area[@]}" "$page_level" "$page_max_percent" || status=1
      cp "$world/windows-$page.png" "$win/page-windows-$page.png"
      cp "$world/linux-$page.png" "$win/page-linux-$page.png"
    done
    [ $status -eq 0 ] || fail "the Windows pages differ from the Linux ones (page-*.png in $win)"
    ;;
  *)
    echo "usage: end-to-end.sh run|unicode|pages WINDOWS_BUILD HOST_BUILD" >&2
    exit 2
    ;;
esac
