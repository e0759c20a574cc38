#!/usr/bin/env bash
# Startup to the first mapped window, and resident memory 2 s after it, for
# kestrion and for the peer serial tools cutecom and gtkterm, under one Xvfb
# and in turns: every round starts each tool once. One unmeasured round warms
# the caches first. Prints one line per tool with the medians:
#   TOOL MAP_MS RSS_KIB
#
# usage: bench/startup.sh KESTRION_BINARY [ROUNDS, default 5]
# Needs Xvfb, xdotool, cutecom and gtkterm (tools/bench installs them).
set -euo pipefail
kestrion=$(realpath "$1")
rounds=${2:-5}
tools=(kestrion cutecom gtkterm)

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Every tool starts from the same empty home, without a desktop session; the
# accessibility bridge, which would wait for a session bus, is off for all.
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run NO_AT_BRIDGE=1
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.02
done
[ -s "$work/display" ] || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

command_of() {
  case $1 in
    kestrion) echo "$kestrion" ;;
    *) echo "/usr/bin/$1" ;;
  esac
}

# Starts one tool; prints the microseconds until a window of its process is
# mapped (polled every few milliseconds) and its VmRSS 2 s later, in KiB. A
# tool that ends before it maps a window is started again, twice at most (a
# Qt program aborts when its display connection fails, which a machine busy
# with other X servers can cause); its error output is shown if it never maps.
launch() {
  local start end pid rss attempt
  for attempt in 1 2 3; do
    start=${EPOCHREALTIME/./}
    "$(command_of "$1")" >/dev/null 2>"$work/stderr" &
    pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
      if ! kill -0 "$pid" 2>/dev/null || (( ${EPOCHREALTIME/./} - start > 30000000 )); then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=
        break
      fi
      sleep 0.003
    done
    [ -n "$pid" ] && break
  done
  if [ -z "$pid" ]; then
    echo "startup.sh: $1 mapped no window in 3 starts; the last said:" >&2
    cat "$work/stderr" >&2
    return 1
  fi
  end=${EPOCHREALTIME/./}
  sleep 2
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$((end - start)) $rss"
}

median() {
  sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

for tool in "${tools[@]}"; do launch "$tool" >/dev/null; done
for _ in $(seq "$rounds"); do
  for tool in "${tools[@]}"; do
    launch "$tool" >>"$work/$tool"
  done
done
for tool in "${tools[@]}"; do
  map_us=$(cut -d' ' -f1 "$work/$tool" | median)
  rss=$(cut -d' ' -f2 "$work/$tool" | median)
  awk -v t="$tool" -v us="$map_us" -v kib="$rss" 'BEGIN {printf "%s %.1f %d\n", t, us / 1000, kib}'
done
