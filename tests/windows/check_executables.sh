#!/usr/bin/env bash
# Checks what a user's Windows machine needs of the two programs: each imports only Windows'
# own DLLs (no Qt, C++ runtime, gcc, pthread, zlib or OpenSSL DLL to ship beside it), runs in
# the right subsystem, and carries its manifest, version information and icon.
#   check_executables.sh VERSION getid.exe getid-cli.exe
set -uo pipefail
version=$1
gui=$2
cli=$3
objdump=x86_64-w64-mingw32-objdump
passed=0
failed=0
check() {  # check NAME CONDITION-COMMAND... ; prints ok/FAILED
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1)); echo "ok $name"
  else
    failed=$((failed + 1)); echo "FAILED $name"
  fi
}

# The DLLs every Windows 10 and 11 has (API sets included); anything else would have to ship.
system_dlls='^(advapi32|authz|bcrypt|comctl32|comdlg32|crypt32|d3d9|d3d11|d3d12|dwmapi|dwrite|dxgi|gdi32|imm32|iphlpapi|kernel32|msvcrt|netapi32|ole32|oleaut32|setupapi|shcore|shell32|shlwapi|user32|userenv|uxtheme|version|winmm|ws2_32|mswsock|wtsapi32|api-ms-win-[a-z0-9-]+)\.dll$'

imports_only_system() {  # imports_only_system EXE
  local dlls foreign
  dlls=$("$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$dlls" ] || { echo "  no import table read from $1"; return 1; }
  foreign=$(grep -Ev "$system_dlls" <<<"$dlls" || true)
  [ -z "$foreign" ] || { echo "  $1 imports: $(tr '\n' ' ' <<<"$foreign")"; return 1; }
}

subsystem_is() {  # subsystem_is EXE "Windows GUI"|"Windows CUI"
  local line
  line=$("$objdump" -p "$1" | grep '^Subsystem')
  grep -qF "($2)" <<<"$line" || { echo "  $1: $line"; return 1; }
}

manifest_says() {  # manifest_says EXE: DPI awareness v2, UTF-8, common controls v6, Windows 10/11
  local m
  m=$(wrestool -x --raw -t 24 "$1" 2>/dev/null)
  local want
  for want in '<dpiAwareness[^>]*>PerMonitorV2<' '<activeCodePage[^>]*>UTF-8<' \
              'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
              'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"'; do
    grep -q "$want" <<<"$m" || { echo "  $1: manifest lacks $want"; return 1; }
  done
}

version_info_says() {  # version_info_says EXE DESCRIPTION-START
  local texts
  texts=$(wrestool -x --raw -t 16 "$1" 2>/dev/null | strings -el)
  local want
  for want in ProductName getid ProductVersion "$version" FileVersion "$(basename "$1")" "$2"; do
    grep -qF -- "$want" <<<"$texts" || { echo "  $1: version information lacks '$want'"; return 1; }
  done
}

has_icon() {  # has_icon EXE: a group icon with the sizes of the .ico, 256 px among them
  local groups icons
  groups=$(wrestool -l -t 14 "$1" 2>/dev/null | grep -c group_icon)
  icons=$(wrestool -l -t 3 "$1" 2>/dev/null | grep -c 'type=icon')
  [ "$groups" -ge 1 ] && [ "$icons" -ge 4 ] || { echo "  $1: $groups icon groups, $icons icons"; return 1; }
}

check "getid.exe imports only system DLLs" imports_only_system "$gui"
check "getid-cli.exe imports only system DLLs" imports_only_system "$cli"
check "getid.exe is a GUI program" subsystem_is "$gui" "Windows GUI"
check "getid-cli.exe is a console program" subsystem_is "$cli" "Windows CUI"
check "getid.exe manifest" manifest_says "$gui"
check "getid-cli.exe manifest" manifest_says "$cli"
check "getid.exe version information" version_info_says "$gui" "getid: a device"
check "getid-cli.exe version information" version_info_says "$cli" "getid-cli: devices"
check "getid.exe icon" has_icon "$gui"
check "getid-cli.exe icon" has_icon "$cli"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
