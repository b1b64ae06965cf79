#!/usr/bin/env bash
# getid.exe's window under wine, driven as a technician would: a lookup against the fake device,
# a failed sign-in, saving into a folder with a non-ASCII name, the switch between dark and light
# and a close while a lookup waits.
#
# Devices, X server and wine all run in a network namespace of the test's own, whose loopback
# carries the devices' private addresses: nothing leaves the machine. A wine program's sockets
# belong to its wine server, and a program joins a running server of its prefix through a unix
# socket from any namespace, so the prefix is a new one and its server starts inside.
#
# Usage (as root): window_end_to_end.sh GETID_EXE FAKE_DEVICE
# GETID_E2E_ARTIFACTS: a folder that receives the screenshots and logs of failed checks.
set -euo pipefail

script=$(realpath "${BASH_SOURCE[0]}")
here=$(dirname "$script")
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# Every Windows program starts through this: it starts a program again when wine could not.
wine_start=$(realpath "$here/../../scripts/wine-start")

# Every process of a run carries GETID_E2E_RUN=<its temp folder>, so that the run can end what
# it started, and nothing else, even after its inner shell was killed.
end_run_processes() {
  local run=$1 signal=$2 entry pid found=1
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    [ "$pid" = "$$" ] && continue
    if { tr '\0' '\n' <"/proc/$pid/environ" | grep -qxF "GETID_E2E_RUN=$run"; } 2>/dev/null; then
      kill "-$signal" "$pid" 2>/dev/null || true
      found=0
    fi
  done
  return $found
}

# ---------------------------------------------------------------------------------------------
# Outside the namespace: preconditions, the temp folder, the broadcast helper.
if [ "${1:-}" != --inside ]; then
  if [ $# -ne 2 ]; then
    echo "usage: $0 GETID_EXE FAKE_DEVICE" >&2
    exit 2
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "$0: needs root for its network namespace" >&2
    exit 2
  fi
  exe=$(realpath "$1")
  device=$(realpath "$2")
  [ -f "$exe" ] || { echo "$0: no program $exe" >&2; exit 2; }
  [ -x "$device" ] || { echo "$0: no fake device $device" >&2; exit 2; }
  missing=()
  for tool in Xvfb openbox xdotool xprop xclip zbarimg pngcheck unshare ip timeout \
              x86_64-w64-mingw32-g++-posix; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  # /usr/local/bin/convert is a stand-in, not ImageMagick.
  for file in /usr/bin/import /usr/bin/convert /usr/bin/python3 "$wine" "$wineserver"; do
    [ -x "$file" ] || missing+=("$file")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "$0: missing ${missing[*]} (Debian: xvfb openbox xdotool x11-utils xclip zbar-tools" \
         "pngcheck imagemagick python3 wine64 g++-mingw-w64-x86-64-posix)" >&2
    exit 2
  fi

  started=$(date +%s.%N)
  tmp=$(mktemp -d /tmp/getid-e2e.XXXXXX)
  cleanup_outside() {
    # The inner shell ends its own processes; this catches what a killed one left.
    if end_run_processes "$tmp" TERM; then
      sleep 1
      end_run_processes "$tmp" KILL || true
    fi
    rm -rf "$tmp"
  }
  trap cleanup_outside EXIT

  x86_64-w64-mingw32-g++-posix -static -O2 -municode -o "$tmp/broadcast.exe" \
    "$here/broadcast_setting_change.cpp"

  # Made here, filled inside: no wine program outside ever sees it.
  mkdir "$tmp/prefix"

  # In the background: a signal to this shell then ends the run at once, not after it.
  GETID_E2E_RUN=$tmp GETID_E2E_STARTED=$started \
    unshare -n bash "$script" --inside "$tmp" "$exe" "$device" &
  inner=$!
  trap 'kill -TERM "$inner" 2>/dev/null; wait "$inner"; exit 130' INT TERM
  status=0
  wait "$inner" || status=$?
  exit "$status"
fi

# ---------------------------------------------------------------------------------------------
# Inside the namespace.
tmp=$2
exe=$3
device=$4

passed=0
failed=0
summary_printed=0
cleanup_inside() {
  local status=$?
  if [ "$summary_printed" -eq 0 ]; then
    echo "FAILED setup: the test stopped early (status $status)"
    echo "$passed passed, $((failed + 1)) failed"
  fi
  if [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/wineserver" ]; then
    timeout 10 "$wineserver" -k >/dev/null 2>&1 || true
  fi
  if end_run_processes "$tmp" TERM; then
    sleep 0.5
    end_run_processes "$tmp" KILL || true
  fi
}
trap cleanup_inside EXIT
fatal() {
  echo "FAILED setup: $*"
  echo "$passed passed, $((failed + 1)) failed"
  summary_printed=1
  exit 1
}
trap 'fatal "line $LINENO: $BASH_COMMAND exited with $?"' ERR

ip link set lo up
ip addr add 10.200.0.1/24 dev lo
ip addr add 10.200.0.2/24 dev lo
ip addr add 10.200.0.3/24 dev lo
# The guard before any wine program: no way out of this namespace.
if [ -n "$(ip route show default)" ] || [ -n "$(ip -6 route show default)" ]; then
  fatal "a default route inside the namespace: $(ip route show default)"
fi
up_links=$(ip -o link show up | awk -F': ' '{print $2}' | tr '\n' ' ')
[ "$up_links" = "lo " ] || fatal "links up besides lo: $up_links"

title=$'ID \u67e5\u770b'
password=s3cret-7391
node_bind=7ac3e91b04d2f865   # answered with the Tolvane OEM: the QR code is a binding link
node_plain=5be08a41c9d37f26  # answered with another OEM: the QR code is the ID itself
bind_link="https://bind.tolvane.com/antbind?device_id=$node_bind"
folder_name=$'\u6807\u7b7e \u00c4'                       # 标签 Ä
file_name=$'\u4e8c\u7ef4\u7801 \u00d6.png'               # 二维码 Ö.png

shots=$tmp/shots
mkdir -p "$shots" "$tmp/home" "$tmp/t"
last_shot=

ok() {
  echo "ok $1"
  passed=$((passed + 1))
}

not_ok() {
  local name=$1 expected=$2 got=$3
  echo "FAILED $name: expected $expected, got $got"
  failed=$((failed + 1))
  if [ -n "${GETID_E2E_ARTIFACTS:-}" ]; then
    mkdir -p "$GETID_E2E_ARTIFACTS"
    [ -n "$last_shot" ] && [ -f "$last_shot" ] && cp "$last_shot" "$GETID_E2E_ARTIFACTS/$name.png"
    for log in "$tmp"/*.log; do
      [ -f "$log" ] && cp "$log" "$GETID_E2E_ARTIFACTS/" || true
    done
  fi
}

# check NAME EXPECTED GOT: equal strings pass.
check() {
  if [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1" "'$2'" "'$3'"; fi
}

# wait_until SECONDS COMMAND...: polls the command every 0.1 s; fails when the time is up.
wait_until() {
  local limit=$1
  shift
  local deadline=$(($(date +%s%N) + limit * 1000000000))
  until "$@"; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

count_lines() { grep -cF -- "$2" "$1" 2>/dev/null || true; }
more_lines() { [ "$(count_lines "$1" "$2")" -gt "$3" ]; }

# --- The devices ---------------------------------------------------------------------------
"$device" --listen 10.200.0.1 --node-id "$node_bind" --oem Tolvane --password "$password" \
  >"$tmp/device-bind.out" 2>"$tmp/device-bind.log" &
"$device" --listen 10.200.0.3 --node-id "$node_plain" --oem Generic --password "$password" \
  >"$tmp/device-plain.out" 2>"$tmp/device-plain.log" &
/usr/bin/python3 "$here/held_device.py" 10.200.0.2 28889 "$tmp/device-held.log" \
  >/dev/null 2>&1 &
wait_until 10 grep -q listening "$tmp/device-bind.out" || fatal "the fake device on 10.200.0.1 did not start"
wait_until 10 grep -q listening "$tmp/device-plain.out" || fatal "the fake device on 10.200.0.3 did not start"
wait_until 10 grep -q listening "$tmp/device-held.log" 2>/dev/null ||
  fatal "the held device on 10.200.0.2 did not start"

# --- X server and window manager -----------------------------------------------------------
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
wait_until 10 grep -q '[0-9]' "$tmp/display" || fatal "Xvfb did not start: $(cat "$tmp/xvfb.log")"
DISPLAY=:$(head -1 "$tmp/display")
export DISPLAY
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
# Alt+F4 is the window manager's: it must be up before the window opens.
wait_until 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
  fatal "openbox did not start"

# --- Wine ----------------------------------------------------------------------------------
cat >"$tmp/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>/usr/share/wine/fonts</dir>
</fontconfig>
EOF
# HOME: the prefix's Desktop and Documents link to it. TMPDIR: the server's socket folder.
# A UTF-8 locale: wine names the Unix files of Windows paths in it.
unset WINESERVER WINELOADER WINEDLLPATH WINEARCH
export HOME=$tmp/home TMPDIR=$tmp/t WINEPREFIX=$tmp/prefix WINEDEBUG=-all LC_ALL=C.UTF-8 \
       WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" FONTCONFIG_FILE=$tmp/fonts.conf
# The prefix records the folder of its server's socket: a record already there means a server
# was started for it, maybe outside, and wine would join that one.
[ ! -f "$WINEPREFIX/wineserver" ] || fatal "a wine server was started for the prefix before the namespace"
# Kept running: every later wine program starts in a fraction of a second.
"$wineserver" -p || fatal "the wine server did not start"
server_folder=$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)
[[ $server_folder == /* ]] || server_folder=$TMPDIR/$server_folder
compgen -G "$server_folder/server-*/socket" >/dev/null ||
  fatal "no socket of the new wine server in $TMPDIR (prefix records '$server_folder')"
timeout 120 "$wine_start" "$tmp/wineboot.log" "$tmp/wineboot.log" wineboot --init ||
  fatal "wineboot failed"

wine_reg() {
  local status=0
  timeout 30 "$wine_start" "$tmp/reg-one.log" "$tmp/reg-one.log" reg add "$@" /f || status=$?
  cat "$tmp/reg-one.log" >>"$tmp/reg.log"
  return "$status"
}
set_light_theme() {
  wine_reg 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
    /v AppsUseLightTheme /t REG_DWORD /d "$1"
}
wine_reg 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d no3d
drive_c=$WINEPREFIX/drive_c
storage=$drive_c/users/root/AppData/Roaming/dornaly/dornaly.getid
settings=$(dirname "$storage")/settings.json
mkdir -p "$storage"

# --- The window ----------------------------------------------------------------------------
win=
app_rc=
width=0
height=0
unit=0   # the height of one entry or button, found on the window itself

start_app() {
  local label=$1
  app_rc=$tmp/app-$label.rc
  rm -f "$app_rc"
  ( if "$wine_start" "$tmp/app-$label.log" "$tmp/app-$label.log" "$exe"; then echo 0; else echo $?; fi \
      >"$app_rc" ) &
  # The first window of a prefix takes a while (services, fonts): 30 s.
  win=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -1) ||
    true
  [ -n "$win" ] || return 1
  wait_until 10 has_size || true
  read_size
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
}

has_size() { [ "$(window_size)" != 0x0 ]; }

window_size() {
  local WIDTH=0 HEIGHT=0
  eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
  echo "${WIDTH}x${HEIGHT}"
}

read_size() {
  local size
  size=$(window_size)
  width=${size%x*}
  height=${size#*x}
}

shot() {
  read_size
  last_shot=$shots/$1.png
  /usr/bin/import -window "$win" "$last_shot" 2>/dev/null
}

# gray FILE X Y W H: "min max mean" luminance of a region, 0-255.
gray() {
  /usr/bin/convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray \
    -format '%[fx:round(255*minima)] %[fx:round(255*maxima)] %[fx:round(255*mean)]' info:
}

# The address entry starts 4 px below the window's top edge; the window background returns
# right below it. Every text control has the entry's height.
measure_unit() {
  local column
  column=$(/usr/bin/convert "$last_shot" -crop "1x160+$((width / 2))+0" +repage -depth 8 txt:- |
    awk -F'[,:]' '/^[0-9]/ { match($0, /#[0-9A-Fa-f]+/); print $2, substr($0, RSTART, RLENGTH) }')
  local background
  background=$(awk '$1 == 1 { print $2 }' <<<"$column")
  unit=$(awk -v bg="$background" '$1 > 6 && $2 == bg { print $1 - 4; exit }' <<<"$column")
  [ -n "$unit" ] && [ "$unit" -gt 10 ] && [ "$unit" -lt 120 ]
}

# Rows from the top: address, Get ID, console line, the 256 px QR code, Save QR Code, ID, status.
row_top() {
  local side=256
  case $1 in
    address) echo 4 ;;
    console) echo $((4 + 2 * (unit + 4))) ;;
    qr) echo $((4 + 3 * (unit + 4))) ;;
    save) echo $((4 + 3 * (unit + 4) + side + 4)) ;;
    id) echo $((4 + 4 * (unit + 4) + side + 4)) ;;
    status) echo $((4 + 5 * (unit + 4) + side + 4)) ;;
    below) echo $((4 + 6 * (unit + 4) + side + 4)) ;;
  esac
}
row_middle() { echo $(($(row_top "$1") + unit / 2)); }

click_at() { xdotool mousemove --window "$win" "$1" "$2" click "${3:-1}"; }

# The window itself holds the focus at start: a click puts the caret into the entry.
look_up() {
  click_at $((width / 2)) 12
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Return
}

qr_in_window() { zbarimg --raw -q "$last_shot" 2>/dev/null | tr -d '\n' || true; }

# wait_for_qr EXPECTED: screenshots until the window shows it (10 s); prints what it showed.
wait_for_qr() {
  local got='' deadline=$(($(date +%s) + 10))
  while :; do
    shot qr
    got=$(qr_in_window)
    [ "$got" = "$1" ] && break
    [ "$(date +%s)" -lt "$deadline" ] || break
    sleep 0.2
  done
  echo "${got:-no QR code}"
}

background_luminance() {
  local top
  top=$(($(row_top below) + 10))
  [ $((height - 10 - top)) -ge 10 ] || { echo "no free background (window ${width}x$height)"; return; }
  gray "$last_shot" 10 "$top" $((width - 20)) $((height - 10 - top)) | awk '{print $3}'
}

# luminance_is below|above LIMIT: the background of the latest screenshot.
luminance_is() {
  local l
  l=$(background_luminance)
  [[ $l =~ ^[0-9]+$ ]] || return 1
  if [ "$1" = below ]; then [ "$l" -lt "$2" ]; else [ "$l" -gt "$2" ]; fi
}

# check_luminance NAME below|above LIMIT
check_luminance() {
  if luminance_is "$2" "$3"; then ok "$1"; else
    not_ok "$1" "background luminance $2 $3" "$(background_luminance)"
  fi
}

# ink ROW: how far apart the darkest and the lightest pixel inside a text row of the latest
# screenshot lie: text makes it large, an empty row leaves it near 0.
ink() {
  gray "$last_shot" 12 $(($(row_top "$1") + 4)) $((width - 24)) $((unit - 8)) |
    awk '{print $2 - $1}' || echo 0
}
status_shown() { shot status && [ "$(ink status)" -gt 80 ]; }

# look_up_and_check NAME ADDRESS DEVICE_LOG EXPECTED_QR: fails (1) when the device was never
# asked for its node information, or the status line told why not. A message left by an earlier
# lookup stays, so then only the device's log tells.
status_was_empty=1
answered_or_refused() {
  more_lines "$1" "GET /api/node/info" "$2" || { [ "$status_was_empty" -eq 1 ] && status_shown; }
}
look_up_and_check() {
  local before
  before=$(count_lines "$3" "GET /api/node/info")
  status_was_empty=1
  if status_shown; then status_was_empty=0; fi
  look_up "$2"
  if ! wait_until 20 answered_or_refused "$3" "$before"; then
    not_ok "$1" "a node-information request within 20 s" \
      "none and no message; device log: $(tr '\n' ';' <"$3")"
    return 1
  fi
  if ! more_lines "$3" "GET /api/node/info" "$before"; then
    not_ok "$1" "a node-information request" \
      "a message in the status line instead; device log: $(tr '\n' ';' <"$3")"
    return 1
  fi
  check "$1" "$4" "$(wait_for_qr "$4")"
}

# window_differs_from SHOT PERCENT / window_is_like SHOT PERCENT: whether more (or fewer) than
# PERCENT of the window's pixels differ from an earlier screenshot of it (small colour changes
# such as a focus frame's aside).
changed_pixels() {
  shot probe
  /usr/bin/compare -metric AE -fuzz 8% "$1" "$last_shot" null: 2>&1 >/dev/null | awk '{ print int($1) }'
}
window_differs_from() { [ $(( $(changed_pixels "$1") * 100 )) -gt $(( $2 * width * height )) ]; }
window_is_like() { [ $(( $(changed_pixels "$1") * 100 )) -lt $(( $2 * width * height )) ]; }
popups() { xdotool search --onlyvisible --class '^getid\.exe$' 2>/dev/null | wc -l; }
popups_above() { [ "$(popups)" -gt "$1" ]; }
popups_at_most() { [ "$(popups)" -le "$1" ]; }

clipboard() { xclip -selection clipboard -o 2>/dev/null || true; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
clipboard_is_not() { [ "$(clipboard)" != "$1" ]; }

# put_in_clipboard TEXT: xclip owns the clipboard until another program takes it. Wine asks
# the owner when the program pastes, so the text is there once X hands it out.
clip_pid=
put_in_clipboard() {
  [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null || true
  printf '%s' "$1" | xclip -quiet -selection clipboard -i 2>/dev/null &
  clip_pid=$!
  wait_until 5 clipboard_is "$1" || true
}

# entry_text ROW: the text of a read-only entry, copied through its context menu (Select All,
# then Copy; the other item is disabled each time, so Down reaches the wanted one).
entry_text() {
  local y before
  y=$(row_middle "$1")
  put_in_clipboard "nothing copied"
  for _ in 1 2; do
    before=$(popups)
    click_at $((width / 2)) "$y" 3
    wait_until 5 popups_above "$before" || { echo "no context menu"; return; }
    xdotool key Down Return
    wait_until 5 popups_at_most "$before" || true
  done
  wait_until 5 clipboard_is_not "nothing copied" || true
  clipboard
}

# close_window SECONDS: Alt+F4 through the window manager, as a user closes it; prints the exit
# status and the time to the end, or "still running".
close_window() {
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  local from
  from=$(date +%s%N)
  xdotool key alt+F4
  if wait_until "$1" test -s "$app_rc"; then
    echo "status $(cat "$app_rc") after $((($(date +%s%N) - from) / 1000000)) ms"
  else
    echo "still running after $1 s"
  fi
}

ended_with_0() { [[ $1 =~ ^status\ 0\ after ]]; }

# ============================================================================================
# 1. Dark palette at start, a lookup of each kind, save into a non-ASCII folder, light switch.
set_light_theme 0
printf '{"signinPassword":"%s"}' "$password" >"$storage/preferences.json"
mkdir -p "$drive_c/users/root/$folder_name"

if ! start_app main; then
  not_ok window-opens "a window titled '$title' within 30 s" "none"
else
  ok window-opens
  shot start
  if ! measure_unit; then
    not_ok window-layout "the address entry at the top of the window" "no entry edge found"
  fi
  check_luminance theme-dark-at-start below 80

  # The device answers the sign-in only for the password it was given; the node information
  # only with the session that sign-in opened. A QR code proves both.
  if look_up_and_check lookup-shows-binding-link 10.200.0.1 "$tmp/device-bind.log" "$bind_link"
  then
    check lookup-id-entry "$bind_link" "$(entry_text id)"
    check lookup-console-line "[web console]: http://10.200.0.1:28889  [password]:${node_bind: -6}" \
      "$(entry_text console)"
  fi
  # One sign-in, then the node information: no second try with another password.
  check lookup-signed-in-with-preferences "POST /api/signin; GET /api/node/info" \
    "$(awk '{ printf "%s%s %s", (NR > 1 ? "; " : ""), $3, $4 }' "$tmp/device-bind.log")"

  # A second device of another OEM: the ID itself replaces the link.
  if look_up_and_check lookup-shows-node-id 10.200.0.3 "$tmp/device-plain.log" "$node_plain"; then
    check lookup-id-entry-node-id "$node_plain" "$(entry_text id)"
  fi

  # Save: the dialog is a panel over the window's content, opening in the home folder
  # (C:\users\root) with the file name field focused; a name typed with a folder is taken
  # relative to it. CJK text goes in through the clipboard, which xdotool type garbles.
  saved="$drive_c/users/root/$folder_name/$file_name"
  shot before-save
  before_save=$last_shot
  click_at $((width / 2)) "$(row_middle save)"
  if ! wait_until 10 window_differs_from "$before_save" 10; then
    shot save
    not_ok save-dialog-opens "the save panel over the window within 10 s" "the window unchanged"
  else
    ok save-dialog-opens
    put_in_clipboard "$folder_name\\$file_name"
    xdotool key ctrl+a ctrl+v
    xdotool key Return
    if wait_until 10 test -f "$saved"; then
      ok save-writes-file
    else
      shot save
      written=$(cd "$drive_c" && find . -newer "$storage/preferences.json" -name '*.png' | tr '\n' ' ')
      not_ok save-writes-file "'C:\\users\\root\\$folder_name\\$file_name'" \
        "${written:-no new PNG file on drive C:}"
    fi
    if wait_until 5 window_is_like "$before_save" 2; then ok save-dialog-closes; else
      shot save-after
      not_ok save-dialog-closes "the panel gone within 5 s" "the window still differs"
    fi
  fi
  if [ -f "$saved" ]; then
    # The file appears when it is opened, before the image is written into it.
    wait_until 5 pngcheck -q "$saved" >/dev/null 2>&1 || true
    check save-png-valid "No errors" "$(pngcheck -q "$saved" >/dev/null 2>&1 && echo 'No errors' ||
                                        pngcheck "$saved" 2>&1 | tail -1)"
    check save-png-format "256x256 depth 1 colour type 3, IDAT zlib 78 9c" "$(
      /usr/bin/python3 - "$saved" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
pos, ihdr, idat = 8, None, None
while pos + 8 <= len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        ihdr = struct.unpack(">IIBB", body[:10])
    if kind == b"IDAT" and idat is None:
        idat = body[:2]
    pos += 12 + length
if not ihdr or idat is None:
    print("no IHDR or IDAT")
else:
    w, h, depth, colour = ihdr
    print(f"{w}x{h} depth {depth} colour type {colour}, IDAT zlib {idat.hex(' ')}")
EOF
    )"
    check save-png-decodes "$node_plain" "$(zbarimg --raw -q "$saved" 2>/dev/null | tr -d '\n')"
  else
    not_ok save-png-valid "a saved file" "none"
  fi

  # Theme: a broadcast alone changes nothing; the setting changed and broadcast turns it light.
  "$wine_start" "$tmp/broadcast.log" "$tmp/broadcast.log" "$tmp/broadcast.exe" || true
  sleep 2   # what should not happen gets the app's own 1 s poll and then some
  shot broadcast
  check_luminance theme-stays-dark-on-broadcast below 80
  set_light_theme 1
  "$wine_start" "$tmp/broadcast.log" "$tmp/broadcast.log" "$tmp/broadcast.exe" || true
  light_now() { shot light && luminance_is above 170; }
  if wait_until 5 light_now; then ok theme-turns-light; else
    not_ok theme-turns-light "background luminance above 170 within 5 s" "$(background_luminance)"
  fi

  closed=$(close_window 10)
  if ended_with_0 "$closed"; then ok close-when-idle; else not_ok close-when-idle "status 0" "$closed"; fi
  # Closing writes the preferences back; the password must survive it.
  check close-keeps-password "\"signinPassword\":\"$password\"" \
    "$(grep -o "\"signinPassword\":\"[^\"]*\"" "$storage/preferences.json" || echo 'no password in the file')"
fi

# ============================================================================================
# 2. The user's choice of light over a dark system; a wrong password in the preferences, which
# the device refuses at the sign-in.
set_light_theme 0
printf '{"theme":"light"}' >"$settings"
printf '{"signinPassword":"%s"}' "not-$password" >"$storage/preferences.json"
signins_before=$(count_lines "$tmp/device-bind.log" "POST /api/signin")
info_before=$(count_lines "$tmp/device-bind.log" "GET /api/node/info")
if ! start_app refused; then
  not_ok wrong-password-fails "a window within 30 s" "none"
else
  shot refused-start
  [ "$unit" -gt 0 ] || measure_unit || true
  check_luminance theme-light-choice-over-dark-system above 170
  look_up 10.200.0.1
  # The message is not read (no OCR here): that the device refused the sign-in comes from its
  # log, that the window says so from ink in the status line.
  if ! wait_until 20 more_lines "$tmp/device-bind.log" "POST /api/signin" "$signins_before"; then
    not_ok wrong-password-fails "a sign-in request within 20 s" "none"
  elif ! wait_until 10 status_shown; then
    not_ok wrong-password-fails "a message in the status line within 10 s" "an empty status line"
  else
    infos=$(($(count_lines "$tmp/device-bind.log" "GET /api/node/info") - info_before))
    shown_qr=$(qr_in_window)
    qr_range=$(gray "$last_shot" $((width / 2 - 128)) "$(row_top qr)" 256 256 |
               awk '{print $2 - $1}') || true
    got="$infos node-information requests"
    if [ -n "$shown_qr" ] || [ "${qr_range:-0}" -ge 10 ]; then
      got+=", a QR code '${shown_qr:-not decodable}'"
    else
      got+=", no QR code"
    fi
    if [ "$(ink id)" -lt 10 ]; then got+=", an empty ID entry"; else got+=", text in the ID entry"; fi
    check wrong-password-fails "0 node-information requests, no QR code, an empty ID entry" "$got"
  fi
  closed=$(close_window 10)
  if ended_with_0 "$closed"; then ok close-after-failure; else
    not_ok close-after-failure "status 0" "$closed"
  fi
fi

rm -f "$settings"

# ============================================================================================
# 3. Closed while a lookup waits: the held device answers the sign-in and never the node
# information, which the client would wait 10 s for.
printf '{"signinPassword":"%s"}' "$password" >"$storage/preferences.json"
if ! start_app held; then
  not_ok close-during-lookup "a window within 30 s" "none"
else
  look_up 10.200.0.2
  if ! wait_until 20 grep -q "holding the reply" "$tmp/device-held.log"; then
    shot held
    not_ok close-during-lookup "a held node-information request within 20 s" \
      "device log: $(tr '\n' ';' <"$tmp/device-held.log")"
  else
    shot held
    closed=$(close_window 3)
    # The held request ends with the program: the device sees the client go away.
    if wait_until 3 grep -q "closed by the client while held" "$tmp/device-held.log"; then
      closed+=", the held request dropped"
    else
      closed+=", the held request still open"
    fi
    check close-during-lookup "status 0 within 3 s, the held request dropped" \
      "$(sed -E 's/^status 0 after [0-9]+ ms/status 0 within 3 s/' <<<"$closed")"
  fi
fi

runtime=$(awk -v a="$GETID_E2E_STARTED" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "run time: $runtime s"
trap - ERR
echo "$passed passed, $failed failed"
summary_printed=1
[ "$failed" -eq 0 ]
