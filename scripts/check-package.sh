#!/usr/bin/env bash
# Checks a package made by scripts/package.sh as an operator meets it: the
# package is installed, the desktop entry's command starts the installed
# program on a virtual display against a fresh HOME, the first start is
# answered as a new operator answers it (English, the preselected 3-axis
# mill, no controller hardware), the main window comes up on the shipped
# mill, and SIGTERM ends the program with exit status 0.
#
# As root, with DZ_PACKAGE_INSTALL=system, the package is installed on this
# machine with apt (its dependencies and install step with it) and removed
# again at the end, which must leave the operator's files; a machine that
# has the package installed already is left alone. Otherwise the package is
# unpacked into a scratch folder (dpkg -x) and run from there.
#
# usage: check-package.sh PACKAGE.deb
# Every wait has a limit; the whole check ends after DZ_PACKAGE_CHECK_LIMIT
# seconds (default 600).
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 PACKAGE.deb" >&2
  exit 2
fi
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

# A display of its own, and a limit on the whole check.
if [ -z "${DZ_PACKAGE_CHECK_RUNNING:-}" ]; then
  export DZ_PACKAGE_CHECK_RUNNING=1
  exec timeout --kill-after=20 "${DZ_PACKAGE_CHECK_LIMIT:-600}" "$here/with-displays.py" 1 "$0" "$@"
fi

fail() {
  echo "check-package: FAILED: $*" >&2
  if [ -n "${log:-}" ] && [ -f "$log" ]; then
    echo "--- the program's log:" >&2
    tail -n 60 "$log" >&2
  fi
  exit 1
}
note() { echo "check-package: $*"; }

work=$(mktemp -d /tmp/dz-package-check.XXXXXX)
pid=""
installed=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
    kill -KILL "$pid" 2> /dev/null || true
  fi
  if [ -n "$installed" ]; then
    timeout 300 apt-get remove -y -qq dodizor2 > /dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The runtime libraries, not the development packages.
depends=$(dpkg-deb -f "$deb" Depends)
note "depends: $depends"
if grep -q -- '-dev\b' <<< "$depends"; then
  fail "the package depends on development packages"
fi
# Opened on first use, so dpkg-shlibdeps does not find them.
for library in libhidapi-hidraw0 libx11-6 libxtst6 libv4l-0; do
  grep -qE "(^|, )$library(\b|$)" <<< "$depends" || fail "the package does not depend on $library"
done

mode=scratch
if [ "${DZ_PACKAGE_INSTALL:-}" = system ] && [ "$(id -u)" -eq 0 ]; then
  if dpkg-query -W -f='${Status}' dodizor2 2> /dev/null | grep -q "install ok installed"; then
    note "dodizor2 is installed on this machine already: unpacking into a scratch folder instead"
  else
    mode=system
  fi
fi

if [ "$mode" = system ]; then
  note "installing $deb with apt"
  installed=1
  DEBIAN_FRONTEND=noninteractive timeout 300 apt-get install -y -qq "$deb" \
    || fail "apt-get install $deb"
  root=""
  # Only the raw-socket helper holds the capability, and only the group may start it.
  helper=/usr/lib/dodizor2/dodizor2-netraw
  caps=$(getcap "$helper" || true)
  grep -q cap_net_raw <<< "$caps" || fail "the install step did not grant cap_net_raw to $helper (getcap: '$caps')"
  [ -z "$(getcap /usr/bin/dodizor2 || true)" ] || fail "/usr/bin/dodizor2 has capabilities: $(getcap /usr/bin/dodizor2)"
  getent group dodizor2 > /dev/null || fail "the install step did not create the group dodizor2"
  owner=$(stat -c '%U:%G %a' "$helper")
  [ "$owner" = "root:dodizor2 750" ] || fail "$helper is $owner, not root:dodizor2 750"
  note "capability: $caps ($owner)"
else
  root="$work/root"
  note "unpacking $deb into $root"
  dpkg-deb -x "$deb" "$root"
fi

prefix="$root/usr"
for file in bin/dodizor2 lib/dodizor2/dodizor2-netraw share/applications/dodizor2.desktop share/icons/hicolor/scalable/apps/dodizor2.svg \
  lib/udev/rules.d/70-dodizor2-handwheels.rules share/dodizor2/manual/index.html share/dodizor2/lang/German.mo \
  share/dodizor2/stl/banner.png share/dodizor2/stl/logo.stl share/dodizor2/tools/default.stl \
  share/dodizor2/images/resetcam.png "share/dodizor2/defaults/Mill/Mill 3-axis.ini" lib/dodizor2/libdz_surface_spline.so; do
  [ -f "$prefix/$file" ] || fail "the package has no $file"
done
desktop-file-validate "$prefix/share/applications/dodizor2.desktop" || fail "the desktop entry is not valid"

# The command the desktop menu runs, with the installed program first on PATH.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/dodizor2.desktop")
read -r -a command <<< "${exec_line// %[fFuU]/}"

home="$work/home"
mkdir -p "$home"
mkdir -m 700 "$work/run"
log="$home/.local/share/dodizor2/log.txt"
note "starting '${command[*]}' with HOME=$home on display $DISPLAY"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" XDG_RUNTIME_DIR="$work/run" \
  PATH="$prefix/bin:$PATH" LIBGL_ALWAYS_SOFTWARE=1 "${command[@]}" > "$work/output.txt" 2>&1 &
pid=$!

# The program's windows by title (name), one per line as "id name".
windows() {
  local w
  for w in $(timeout 10 xdotool search --onlyvisible --pid "$pid" --name '.' 2> /dev/null || true); do
    echo "$w $(timeout 10 xdotool getwindowname "$w" 2> /dev/null || true)"
  done
}
answer() {  # window, keys...
  local window=$1
  shift
  timeout 10 xdotool windowfocus --sync "$window" key --clearmodifiers --delay 100 "$@" 2> /dev/null || true
}

# The first start's questions, answered until the start is complete. Each
# answer is given again while its window stays (a key may come before the
# window takes the focus).
main_window=""
answered=""
deadline=$((SECONDS + ${DZ_PACKAGE_START_LIMIT:-180}))
while :; do
  kill -0 "$pid" 2> /dev/null || fail "the program ended during its start: $(cat "$work/output.txt")"
  [ $SECONDS -lt $deadline ] || fail "no main window after the start (windows: $(windows | tr '\n' ';'))"
  main_window=""
  while read -r id name; do
    case "$name" in
      "Dodizor2 Main Screen") main_window=$id ;;
      # Cancel keeps English, the texts this check knows the titles in.
      "Dodizor2 translation") answer "$id" Escape ;;
      # The preselected mill; the tree has the focus, OK comes next.
      "Predefined parameters") answer "$id" Tab Return ;;
      "Select Controller Hardware") answer "$id" Escape ;;
      "Network access") answer "$id" Return ;;
      # The start's safety notice and rights hint (OK only), left to show again.
      "Important information" | "Additional hint") answer "$id" Return ;;
      *) continue ;;
    esac
    [ "$name" = "Dodizor2 Main Screen" ] || answered+="$name; "
  done < <(windows)
  if [ -n "$main_window" ] && grep -q "start-up complete" "$log" 2> /dev/null; then
    break
  fi
  sleep 0.5
done
note "main window $main_window up; answered: ${answered:-nothing}"

# The shipped mill, copied from the installed sets into the parameter folder.
grep -q "Path: .*/defaults/Mill/Mill 3-axis.ini" "$log" || fail "the first start did not take the shipped 3-axis mill"
note "$(grep -m 1 -E "no set chosen|Path: " "$log")"
[ -f "$home/.config/dodizor2/defaults/Mill/Mill 3-axis.ini" ] || fail "the shipped sets were not copied"
grep -q "splash picture shown" "$log" || fail "the installed splash picture was not found"

kill -TERM "$pid"
status=""
for _ in $(seq 1 120); do
  if ! kill -0 "$pid" 2> /dev/null; then
    status=0
    wait "$pid" || status=$?
    break
  fi
  sleep 0.5
done
[ -n "$status" ] || fail "the program did not end within 60 s of SIGTERM"
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status on SIGTERM: $(cat "$work/output.txt")"
tail -n 1 "$log" | grep -q "end of log" || fail "\"end of log\" is not the log's last line"
note "SIGTERM: exit status 0, log closed"

if [ "$mode" = system ]; then
  DEBIAN_FRONTEND=noninteractive timeout 300 apt-get purge -y -qq dodizor2 > /dev/null || fail "apt-get purge dodizor2"
  installed=""
  [ ! -e /usr/bin/dodizor2 ] || fail "the program is still installed after the removal"
  [ -f "$home/.config/dodizor2/ParameterTable.txt" ] && [ -f "$log" ] \
    || fail "the removal took the operator's files"
  note "removed; the operator's files stay"
fi
note "passed"
